// The command interpreter of a POSIX host. Each command text goes to the program named
// by COMSPEC, started with exactly the two arguments "/c" and the text. When COMSPEC is
// unset, or names no executable file, a program named command.com is looked for in
// the working directory and then along PATH; when there is none either, the built-in interpreter
// carries the text out in-process. The choice is made at the first command and kept
// for the run: the environment does not change while the driver runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/command_execution.h"
#include "dosfs/directory_state.h"
#include "dosbox/dos_session.h"

namespace korvanel {

class HostInterpreter : public CommandInterpreter {
 public:
  // The built-in interpreter looks at the folders through `directories`, the driver's
  // own view of them, kept for the whole run.
  explicit HostInterpreter(dosfs::DirectoryState& directories)
      : directories_(directories), dos_session_(dosbox::EmulatorSettings::from_environment(), /*offered=*/true) {}
  std::int32_t run(std::string_view command_text) override;
  // The program chosen at the first command (its path), or the built-in interpreter
  // with the program file it started for the last command.
  std::string name() const override;

 private:
  dosfs::DirectoryState& directories_;
  bool chosen_ = false;
  std::optional<std::string> program_;  // nullopt: the built-in interpreter
  bool start_failure_told_ = false;     // the program could not be started, and it was said
  // The program file the built-in interpreter started for the last command, if any.
  std::string program_started_;
  // The last command text, to say why it started no program when it named one.
  std::string last_command_;
  // The DOS programs share one emulator for the whole run: the built-in interpreter's,
  // and those of an interpreter program that takes the session offered to it.
  dosbox::DosSession dos_session_;
};

// The interpreter program that would run a command now; nullopt for the built-in one.
// A DOS program found as COMSPEC or command.com is passed over (and named in
// `dos_interpreters` when given).
std::optional<std::string> find_interpreter_program(std::vector<std::string>* dos_interpreters = nullptr);

}  // namespace korvanel
