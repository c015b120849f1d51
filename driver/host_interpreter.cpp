#include "driver/host_interpreter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "dosbox/dos_program.h"
#include "driver/settings_warnings.h"
#include "interp/command_line.h"
#include "interp/interpreter.h"
#include "process/host_conventions.h"
#include "process/process.h"
#include "interp/program_search.h"

namespace korvanel {
namespace {

// The host program is named command.com as spelled: a host file, not a DOS name
// (a DOS COMMAND.COM would not run here anyway), so no folder along PATH is read.
std::optional<std::string> executable_command_com(const std::filesystem::path& dir) {
  const std::string candidate = (dir / "command.com").string();
  if (process::is_executable_file(candidate)) return candidate;
  return std::nullopt;
}

// A DOS COMMAND.COM cannot be started here, and the bridge runs programs, not
// interpreters: it is passed over, with a word, for the built-in interpreter.
bool passed_over(const std::string& program, std::vector<std::string>* dos_interpreters) {
  if (!dosbox::is_dos_program_file(program)) return false;
  if (dos_interpreters) dos_interpreters->push_back(program);
  return true;
}

// Why the built-in interpreter started no program for a command text that names one:
// "TIVOR.EXE not found", "./TIVOR.EXE not executable"; nullopt for its own commands.
std::optional<std::string> program_not_started(std::string_view command_text, dosfs::DirectoryState& directories) {
  const kcmd::CommandLine line = kcmd::split_command_line(command_text);
  if (line.command.empty() || line.output_file) return std::nullopt;
  for (std::string_view keyword : {"IF", "DEL", "ERASE", "REN", "RENAME", "DIR"})
    if (kcmd::equals_keyword(line.command, keyword)) return std::nullopt;
  const char* path = std::getenv("PATH");
  const kcmd::ProgramSearch search = kcmd::find_program(line.command, path ? path : "", directories);
  if (search.executable || search.dos_program) return std::nullopt;
  if (search.not_executable) return search.not_executable->string() + " not executable";
  return line.command + " not found";
}

}  // namespace

std::optional<std::string> find_interpreter_program(std::vector<std::string>* dos_interpreters) {
  // COMSPEC on POSIX; on Windows, where COMSPEC always names cmd.exe, KORVANEL_COMSPEC.
  if (const char* comspec = std::getenv(process::interpreter_variable()); comspec && *comspec) {
    if (process::is_executable_file(comspec) && !passed_over(comspec, dos_interpreters)) return std::string(comspec);
  }
  if (!process::looks_for_command_com()) return std::nullopt;
  // The working directory, then PATH: the folders a program is looked for in.
  std::error_code ignored;
  const std::filesystem::path here = std::filesystem::current_path(ignored);
  const char* path = std::getenv("PATH");
  for (const std::filesystem::path& dir : kcmd::program_directories(path ? path : "")) {
    if (auto found = executable_command_com(dir == "." ? here : dir); found && !passed_over(*found, dos_interpreters))
      return found;
  }
  return std::nullopt;
}

std::int32_t HostInterpreter::run(std::string_view command_text) {
  // What the driver wrote must stand on the screen before anything the command shows.
  std::cout.flush();
  std::fflush(nullptr);
  if (!chosen_) {
    std::vector<std::string> dos_interpreters;
    program_ = find_interpreter_program(&dos_interpreters);
    for (const std::string& program : dos_interpreters)
      std::fprintf(stderr, "korvanel: %s is a DOS program, which cannot carry out commands here; %s\n",
                   program.c_str(), program_ ? ("using " + *program_ + " instead").c_str()
                                             : "the built-in interpreter carries them out");
    chosen_ = true;
  }
  if (program_) {
    // An interpreter program that runs a DOS program finds the driver's emulator offered.
    if (kcmd::may_start_dos_program(command_text, directories_)) dos_session_.make_ready();
    const std::vector<std::string> environment = kcmd::environment_for_programs(dos_session_);
    const int status = process::spawn_and_wait(*program_, {*program_, "/c", std::string(command_text)},
                                               process::ChildSetup{stdin, stdout, stderr, &environment});
    if (status == -1 && !start_failure_told_) {
      start_failure_told_ = true;
      std::fputs(interpreter_not_started_warning(*program_, std::strerror(errno)).c_str(), stderr);
    }
    directories_.note_change();  // the interpreter and its programs may have changed anything
    return status;
  }
  process::CommandStreams streams{stdout, stderr};
  program_started_.clear();
  last_command_ = command_text;
  streams.program_started = &program_started_;
  const int status = kcmd::run_command_text(command_text, kcmd::InterpreterState{directories_, dos_session_}, streams);
  std::fflush(nullptr);
  return status;
}

std::string HostInterpreter::name() const {
  if (!chosen_) return "the interpreter not yet chosen";
  if (program_) return *program_;
  if (program_started_.empty()) {
    const auto why = program_not_started(last_command_, directories_);
    return why ? "the built-in interpreter (" + *why + ")" : "the built-in interpreter";
  }
  return "the built-in interpreter (" + program_started_ + ")";
}

}  // namespace korvanel
