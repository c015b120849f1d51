// A command interpreter for unit tests that acts on a FakeFileSystem instead of a
// folder: it records every command text, in order, and carries it out in memory.
//  - The built-in commands the driver uses, read by the interpreter's own parser:
//    IF [NOT] EXIST, DEL, REN and the output redirection of DIR (the file is created
//    empty; no listing is written into it).
//  - Any other command word is a sibling program: it does what the stand-in's scenario
//    (testtools/scenario.h) says for that program and that call, so the end-to-end
//    tables drive it unchanged: "GORVI.EXE * touch LOSE.AUX" leaves LOSE.AUX.
// Names are DOS names of the working directory itself; a wildcard matches the 8.3
// names there as the interpreter matches them.
#pragma once

#include <csignal>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_execution.h"
#include "interp/command_line.h"
#include "dosfs/dos_names.h"
#include "tests/support/fake_file_system.h"
#include "testtools/scenario.h"

namespace korvanel::testing {

class FakeInterpreter : public CommandInterpreter {
 public:
  FakeInterpreter(FakeFileSystem& files, std::string_view scenario)
      : files_(files), scenario_(standin::parse_scenario(scenario)) {}

  std::vector<std::string> texts;     // every command text handed over, in order
  std::vector<std::string> programs;  // the sibling programs started, upper case
  std::string printed;                // what the programs' print actions wrote

  std::int32_t run(std::string_view command_text) override {
    texts.emplace_back(command_text);
    const kcmd::CommandLine line = kcmd::split_command_line(command_text);
    // DOS creates (or empties) the file before the command runs.
    if (line.output_file && !line.output_file->empty() && !line.append_output) files_.put(*line.output_file, "");
    return run_line(line);
  }

 private:
  std::vector<std::string> matching(std::string_view name) const {
    std::vector<std::string> found;
    if (!dosfs::has_wildcard(name)) {
      if (files_.has(name)) found.push_back(dos_key(name));
      return found;
    }
    for (const auto& [key, contents] : files_.files)
      if (dosfs::matches_dos_pattern(name, key)) found.push_back(key);
    return found;
  }

  std::int32_t run_line(const kcmd::CommandLine& line) {
    using kcmd::equals_keyword;
    if (equals_keyword(line.command, "IF")) {
      const auto condition = kcmd::parse_if_exist(line.tail);
      if (!condition) return 1;
      if (matching(condition->name).empty() == condition->negated)
        return run_line(kcmd::split_command_line(condition->command_text));
      return 0;
    }
    const std::vector<std::string> arguments = kcmd::builtin_arguments(line.tail);
    if (equals_keyword(line.command, "DEL") || equals_keyword(line.command, "ERASE")) {
      if (arguments.size() != 1) return 1;
      const std::vector<std::string> found = matching(arguments[0]);
      for (const std::string& key : found) files_.files.erase(key);
      return found.empty() ? 1 : 0;
    }
    if (equals_keyword(line.command, "REN") || equals_keyword(line.command, "RENAME")) {
      if (arguments.size() != 2 || !files_.has(arguments[0]) || files_.has(arguments[1])) return 1;
      move(arguments[0], arguments[1]);
      return 0;
    }
    if (equals_keyword(line.command, "DIR")) return 0;
    return run_program(standin::upper(line.command));
  }

  std::int32_t run_program(const std::string& program) {
    programs.push_back(program);
    const long call = ++calls_[program];
    for (const standin::Action& action : scenario_) {
      if (!standin::applies(action, program, call)) continue;
      const auto& f = action.fields;
      if (action.verb == "touch") {
        if (!files_.has(f[0])) files_.put(f[0], "");
      } else if (action.verb == "write") {
        files_.put(f[0], action.text + "\r\n");
      } else if (action.verb == "append") {
        files_.files[dos_key(f[0])] += action.text + "\r\n";
      } else if (action.verb == "remove") {
        files_.files.erase(dos_key(f[0]));
      } else if (action.verb == "copy") {
        files_.put(f[1], existing(f[0]));
      } else if (action.verb == "rename") {
        move(f[0], f[1]);
      } else if (action.verb == "print") {
        printed += action.text + "\n";
      } else if (action.verb == "exit") {
        // The number is the whole exit word here: "exit 256" is a DOS program ended by
        // its break (exit type 1 in the high byte), which no host program can give.
        return static_cast<std::int32_t>(*standin::parse_number(f[0]));
      } else if (action.verb == "signal") {
        // The exit word of a program ended by the signal: SIGINT as by Ctrl-C. The
        // numbers are POSIX's (SIGKILL is 9 on every POSIX system), where the scenarios
        // come from; Windows has no SIGKILL of its own.
        constexpr int kKill = 9;
        const int sig = f[0] == "INT" ? SIGINT : f[0] == "TERM" ? SIGTERM : f[0] == "KILL" ? kKill : 0;
        if (sig == 0) throw std::logic_error("the in-memory interpreter knows no signal " + f[0]);
        return (sig == SIGINT ? 0x100 : 0x200) | sig;
      } else if (action.verb != "sleep") {
        throw std::logic_error("the in-memory interpreter cannot " + action.verb);
      }
    }
    return 0;
  }

  std::string existing(std::string_view name) const {
    if (!files_.has(name)) throw std::logic_error("scenario names a missing file: " + std::string(name));
    return files_.contents(name);
  }

  void move(std::string_view from, std::string_view to) {
    std::string contents = existing(from);
    files_.files.erase(dos_key(from));
    files_.put(to, std::move(contents));
  }

  FakeFileSystem& files_;
  std::vector<standin::Action> scenario_;
  std::map<std::string, long> calls_;
};

}  // namespace korvanel::testing
