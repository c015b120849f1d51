// Settings that would otherwise be passed over without a word: one line each on
// standard error at the start, the console dialogue left as it is.
//  - COMSPEC naming no file, or one that cannot be executed: the commands go to
//    command.com or the built-in interpreter, as if COMSPEC were unset.
//  - KORVANEL_DOSBOX_WINDOW asked for without a DISPLAY: no window can open, and the
//    DOS programs run in the terminal as without it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvanel {

enum class ProgramFile { Missing, NotExecutable, Executable };

struct SettingsSeen {
  std::optional<std::string> comspec;  // when set and not empty
  ProgramFile comspec_file = ProgramFile::Missing;
  bool window_wanted = false;          // KORVANEL_DOSBOX_WINDOW set and not 0
  bool display = false;                // DISPLAY set and not empty
};

// The lines, each with its line end.
std::vector<std::string> settings_warnings(const SettingsSeen& seen);

// What this process's environment and file system say.
SettingsSeen settings_from_environment();

// The line for an interpreter program that cannot be started at all (an empty file, a
// program for another machine): every command then does nothing, with no word from the
// interpreter; told once.
std::string interpreter_not_started_warning(const std::string& program, const std::string& reason);

}  // namespace korvanel
