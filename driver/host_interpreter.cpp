#include "driver/host_interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "interp/interpreter.h"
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

}  // namespace

std::optional<std::string> find_interpreter_program() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) {
    if (process::is_executable_file(comspec)) return std::string(comspec);
  }
  // The working directory, then PATH: the folders a program is looked for in.
  std::error_code ignored;
  const std::filesystem::path here = std::filesystem::current_path(ignored);
  const char* path = std::getenv("PATH");
  for (const std::filesystem::path& dir : kcmd::program_directories(path ? path : "")) {
    if (auto found = executable_command_com(dir == "." ? here : dir)) return found;
  }
  return std::nullopt;
}

std::int32_t HostInterpreter::run(std::string_view command_text) {
  // What the driver wrote must stand on the screen before anything the command shows.
  std::cout.flush();
  std::fflush(nullptr);
  if (!chosen_) {
    program_ = find_interpreter_program();
    chosen_ = true;
  }
  if (program_) {
    // An interpreter program that runs a DOS program finds the driver's emulator offered.
    if (kcmd::may_start_dos_program(command_text, directories_)) dos_session_.make_ready();
    const int status = process::spawn_and_wait(*program_, {*program_, "/c", std::string(command_text)});
    directories_.note_change();  // the interpreter and its programs may have changed anything
    return status;
  }
  process::CommandStreams streams{stdout, stderr};
  program_started_.clear();
  streams.program_started = &program_started_;
  const int status = kcmd::run_command_text(command_text, kcmd::InterpreterState{directories_, dos_session_}, streams);
  std::fflush(nullptr);
  return status;
}

std::string HostInterpreter::name() const {
  if (!chosen_) return "the interpreter not yet chosen";
  if (program_) return *program_;
  if (program_started_.empty()) return "the built-in interpreter";
  return "the built-in interpreter (" + program_started_ + ")";
}

}  // namespace korvanel
