#include "interp/interpreter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interp/builtin_commands.h"
#include "interp/command_line.h"
#include "dosfs/dos_name_rules.h"
#include "dosfs/file_descriptors.h"
#include "dosfs/folder_files.h"
#include "interp/messages.h"
#include "process/process.h"
#include "interp/program_search.h"

namespace kcmd {

namespace {

// This process's environment without an offer: the one it may have been started with is
// not its own to pass on.
std::vector<std::string> environment_without_offer() {
  return dosbox::environment_with({std::string(dosbox::kOfferVariable), ""});
}

int run_program(std::string_view command, std::string_view tail, const InterpreterState& state,
                const process::CommandStreams& streams) {
  const char* path_variable = std::getenv("PATH");
  const ProgramSearch search = find_program(command, path_variable ? path_variable : "", state.directories);
  if (search.executable) {
    const std::string program = search.executable->string();
    if (streams.program_started) *streams.program_started = program;
    std::vector<std::string> argv{program};
    for (std::string& argument : program_arguments(tail)) argv.push_back(std::move(argument));
    // A host program is no interpreter the session was offered to: it never sees the
    // offer, nor can a helper it leaves running take it later.
    const std::vector<std::string> environment = environment_without_offer();
    const int status =
        process::spawn_and_wait(program, argv, process::ChildSetup{stdin, streams.out, streams.err, &environment});
    state.directories.note_change();  // the program may have changed anything
    if (status == -1) return fail(streams, messages::cannot_execute(command, std::strerror(errno)));
    return status;
  }
  if (search.dos_program) {
    if (streams.program_started) *streams.program_started = search.dos_program->string() + ", a DOS program";
    std::string not_run;
    const int status = state.dos_session.run(*search.dos_program, command, tail, streams, &not_run);
    if (streams.program_started && !not_run.empty()) *streams.program_started += ", not run: " + not_run;
    state.directories.note_change();  // the program may have changed anything
    return status;
  }
  if (search.not_executable)
    return fail(streams, messages::cannot_execute(command, std::strerror(EACCES)));
  return fail(streams, messages::naming(messages::kBadCommand, command));
}

// IF EXIST: a device name is there as DOS's devices are; a file name when it matches
// a file.
bool condition_holds(const IfExist& condition, const InterpreterState& state) {
  const bool exists = dosfs::dos_device(condition.name) ? dosfs::device_is_there(condition.name, state.directories)
                                                 : !state.directories.match_files(".", condition.name).empty();
  return exists != condition.negated;
}

int run_line(std::string_view command, std::string_view tail, const InterpreterState& state,
             const process::CommandStreams& streams) {
  // IF after IF: each condition is read once, left to right, so however deep the
  // nesting the text is read in one pass and nothing of it is copied.
  while (equals_keyword(command, "IF")) {
    const std::optional<IfExist> condition = parse_if_exist(tail);
    if (!condition) return fail(streams, messages::kSyntaxError);
    if (!condition_holds(*condition, state)) return 0;
    const CommandWord next = split_command_word(condition->command_text);
    command = next.command;
    tail = next.tail;
  }
  if (command.empty()) {
    // A blank command does nothing; a text that starts with a switch names no command.
    const std::vector<std::string> words = builtin_arguments(tail);
    return words.empty() ? 0 : fail(streams, messages::naming(messages::kBadCommand, words.front()));
  }
  if (equals_keyword(command, "DEL") || equals_keyword(command, "ERASE"))
    return delete_files(builtin_arguments(tail), state.directories, streams);
  if (equals_keyword(command, "REN") || equals_keyword(command, "RENAME"))
    return rename_file(builtin_arguments(tail), state.directories, streams);
  if (equals_keyword(command, "DIR")) return list_directory(builtin_arguments(tail), state.directories, streams);
  return run_program(command, tail, state, streams);
}

// Runs the line with its standard output going to `output`, which is closed after.
int run_line_into(std::FILE* output, bool output_is_file, const CommandLine& line,
                  const InterpreterState& state, const process::CommandStreams& streams) {
  process::CommandStreams redirected = streams;
  redirected.out = output;
  redirected.out_is_file = output_is_file;
  const int status = run_line(line.command, line.tail, state, redirected);
  std::fclose(output);
  return status;
}

// Output into a device: NUL swallows it, CON is the console the output goes to anyway;
// the printer and serial ports are not there, and DOS's write to them fails.
int run_into_device(std::string_view device, const CommandLine& line, const InterpreterState& state,
                    const process::CommandStreams& streams) {
  if (device == "CON") return run_line(line.command, line.tail, state, streams);
  if (device != "NUL") return fail(streams, messages::write_fault(device));
  std::FILE* nul = dosfs::open_null_device_for_writing();
  if (nul == nullptr) return fail(streams, messages::naming(messages::kFileCreationError, *line.output_file));
  return run_line_into(nul, /*output_is_file=*/false, line, state, streams);
}

}  // namespace

bool may_start_dos_program(std::string_view text, dosfs::DirectoryState& directories) {
  const CommandLine line = split_command_line(text.substr(0, kLongestCommandLine));
  std::string_view command = line.command;
  std::string_view tail = line.tail;
  while (equals_keyword(command, "IF")) {
    const std::optional<IfExist> condition = parse_if_exist(tail);
    if (!condition) return false;
    const CommandWord next = split_command_word(condition->command_text);
    command = next.command;
    tail = next.tail;
  }
  if (command.empty() || equals_keyword(command, "DEL") || equals_keyword(command, "ERASE") ||
      equals_keyword(command, "REN") || equals_keyword(command, "RENAME") || equals_keyword(command, "DIR"))
    return false;
  const char* path_variable = std::getenv("PATH");
  return find_program(command, path_variable ? path_variable : "", directories).dos_program.has_value();
}

std::vector<std::string> environment_for_programs(const dosbox::DosSession& dos_session) {
  if (const std::optional<dosbox::SessionOffer>& offer = dos_session.offer()) return dosbox::environment_with(*offer);
  return environment_without_offer();
}

int run_command_text(std::string_view text) { return run_command_text(text, {stdout, stderr}); }

int run_command_text(std::string_view text, const process::CommandStreams& streams) {
  dosfs::DirectoryState directories;
  dosbox::DosSession dos_session(dosbox::EmulatorSettings::from_environment());
  return run_command_text(text, InterpreterState{directories, dos_session}, streams);
}

int run_command_text(std::string_view text, const InterpreterState& state, const process::CommandStreams& streams) {
  // DOS holds a command line of at most 127 characters; what is typed beyond is lost.
  const CommandLine line = split_command_line(text.substr(0, kLongestCommandLine));
  if (!line.output_file) return run_line(line.command, line.tail, state, streams);
  if (line.output_file->empty()) return fail(streams, messages::kSyntaxError);
  if (const std::optional<std::string> device = dosfs::dos_device(*line.output_file)) {
    if (!dosfs::device_is_there(*line.output_file, state.directories))
      return fail(streams, messages::naming(messages::kFileCreationError, *line.output_file));
    return run_into_device(*device, line, state, streams);
  }

  // DOS creates (or empties) the file before the command runs, whatever it does.
  // Only into a regular file of the folder, or a new one: never through a link out of
  // the folder, never into a FIFO that would wait for a reader.
  const int fd = dosfs::open_regular_for_writing(state.directories.host_path(".", *line.output_file), line.append_output);
  state.directories.note_change();
  std::FILE* output = fd < 0 ? nullptr : dosfs::stream_for_writing(fd, line.append_output);
  if (output == nullptr) {
    if (fd >= 0) dosfs::close_file(fd);
    return fail(streams, messages::naming(messages::kFileCreationError, *line.output_file));
  }
  return run_line_into(output, /*output_is_file=*/true, line, state, streams);
}

}  // namespace kcmd
