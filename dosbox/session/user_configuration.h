// The user's DOSBox configuration (KORVANEL_DOSBOX_CONF) read as DOSBox 0.74 reads it,
// for the one thing the bridge must know of it: whether its [autoexec] takes a drive the
// bridge keeps for itself (C: the working directory, D: the programs, Y: the bridge's
// own). The file is taken a line at a time, whatever its length, so that no mount hides
// past what was read; nothing here touches a file.
//
// What DOSBox does, and so what is followed here:
// - The file: each line trimmed of blanks (space, tab, CR, LF, FF); empty lines and those
//   that begin with '#' or '%' are comments, in every section. A line that begins with
//   '[' and holds a ']' names a section, case-insensitively, by what stands between the
//   two (what follows ']' is ignored); a name DOSBox does not know leaves the section as
//   it was; a '[' line without ']' is dropped. Lines before any section are ignored.
//   Every [autoexec] section's lines, in order, make the batch file it runs first.
// - The batch file's lines: characters below 32 but tab, ESC and backspace dropped; a
//   line is cut at 4094 characters; a line that begins with ':' is a label. Then '%'
//   is expanded: "%%" is '%', %0 the batch file's name, %1..%9 nothing (the batch file
//   has no arguments), %NAME% the variable's value or nothing, a lone '%' dropped. The
//   variables are those DOSBox starts with (PATH, COMSPEC) and what SET gives them, in
//   the order of the lines (a SET under a condition is taken as done).
// - The shell: a leading '@' is dropped; redirections (<, >, >>) are taken out and a
//   '|' ends the line, outside double quotes. The command word ends at a blank, '/', '='
//   or tab, or at '.' or '\' after an internal command's name ("call\mount"); CALL,
//   LH and LOADHIGH run the rest of the line as a command line, IF [NOT] ERRORLEVEL n,
//   IF [NOT] EXIST name and IF [NOT] a==b the command after the condition, SUBST X: path
//   mounts X:. A command word whose last part (after its path and drive) is MOUNT or
//   IMGMOUNT, with .COM, .EXE, .BAT or no extension, starts DOSBox's program of that name
//   (`z:mount`, `\mount.com`, `Z:\IMGMOUNT`).
// - MOUNT and IMGMOUNT: their words split at spaces, a double-quoted word whole ("c");
//   -u X unmounts X: (no mount); MOUNT's -z X moves DOSBox's drive Z: to X:; MOUNT's
//   -cd lists the CD drives; -pr, and -t, -size, -freesize and -fs with their values, are
//   taken out; the first word left is the drive ("c" or "c:", any case), and a mount
//   needs a word after it (IMGMOUNT's "-fs none" takes a BIOS disk number instead).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dosbox {

class UserConfigurationCheck {
 public:
  UserConfigurationCheck();

  // The file's next line, its LF taken off (a CR before it may stay).
  void take(std::string_view line);

  // The first line found that takes a drive of the bridge's: the message naming it, as
  // "line 2 (mount c /tmp) mounts C:, which the bridge keeps for the working directory".
  const std::optional<std::string>& conflict() const { return conflict_; }

 private:
  void autoexec_line(std::string_view line);
  void command_line(std::string line, int depth);
  void command(std::string line, int depth);
  void found(char drive, std::string_view what);

  int number_ = 0;
  std::string raw_;  // the line being read, as the file has it
  bool in_autoexec_ = false;
  std::map<std::string, std::string> variables_;  // upper-case names
  std::optional<std::string> conflict_;
};

// The whole of a configuration's text checked at once.
std::optional<std::string> configuration_conflict(std::string_view user_configuration);

}  // namespace dosbox
