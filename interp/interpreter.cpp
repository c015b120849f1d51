#include "interp/interpreter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interp/builtin_commands.h"
#include "interp/command_line.h"
#include "interp/dos_names.h"
#include "interp/messages.h"
#include "interp/process.h"
#include "interp/program_search.h"

namespace kcmd {

int fail(const Console& console, std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), console.err);
  return 1;
}

namespace {

int run_program(const CommandLine& line, const Console& console) {
  const char* path_variable = std::getenv("PATH");
  const ProgramSearch search = find_program(line.command, path_variable ? path_variable : "");
  if (search.executable) {
    const std::string program = search.executable->string();
    std::vector<std::string> argv{program};
    for (std::string& argument : program_arguments(line.tail)) argv.push_back(std::move(argument));
    const int status = spawn_and_wait(program, argv, console.out, console.err);
    if (status == -1) return fail(console, messages::cannot_execute(line.command, std::strerror(errno)));
    return status;
  }
  if (search.not_executable)
    return fail(console, messages::cannot_execute(line.command, std::strerror(EACCES)));
  return fail(console, messages::naming(messages::kBadCommand, line.command));
}

int run_line(const CommandLine& line, const Console& console) {
  if (line.command.empty()) {
    // A blank command does nothing; a text that starts with a switch names no command.
    const std::vector<std::string> words = builtin_arguments(line.tail);
    return words.empty() ? 0 : fail(console, messages::naming(messages::kBadCommand, words.front()));
  }
  if (equals_keyword(line.command, "IF")) {
    const std::optional<IfExist> condition = parse_if_exist(line.tail);
    if (!condition) return fail(console, messages::kSyntaxError);
    const bool exists = !match_files(".", condition->name).empty();
    if (exists == condition->negated) return 0;
    return run_line(split_command_line(condition->command_text), console);
  }
  if (equals_keyword(line.command, "DEL") || equals_keyword(line.command, "ERASE"))
    return delete_files(builtin_arguments(line.tail), console);
  if (equals_keyword(line.command, "REN") || equals_keyword(line.command, "RENAME"))
    return rename_file(builtin_arguments(line.tail), console);
  if (equals_keyword(line.command, "DIR")) return list_directory(builtin_arguments(line.tail), console);
  return run_program(line, console);
}

}  // namespace

int run_command_text(std::string_view text) { return run_command_text(text, {stdout, stderr}); }

int run_command_text(std::string_view text, const Console& console) {
  const ListingScope scope;
  const CommandLine line = split_command_line(text);
  if (!line.output_file) return run_line(line, console);
  if (line.output_file->empty()) return fail(console, messages::kSyntaxError);

  // DOS creates (or empties) the file before the command runs, whatever it does.
  const std::filesystem::path target = host_path(".", *line.output_file);
  std::FILE* output = std::fopen(target.c_str(), line.append_output ? "ab" : "wb");
  note_directory_change();
  if (output == nullptr) return fail(console, messages::naming(messages::kFileCreationError, *line.output_file));
  const int status = run_line(line, {output, console.err});
  std::fclose(output);
  return status;
}

}  // namespace kcmd
