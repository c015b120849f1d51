// The settings that the run would otherwise pass over without a word: one line each.
#include "driver/settings_warnings.h"

#include <gtest/gtest.h>

#include "process/host_conventions.h"

namespace korvanel {
namespace {

// Fills a SettingsSeen by hand for each case and compares the warnings it yields, so neither the
// environment nor the disk is consulted. An interpreter setting is warned of when it is set but
// its file is missing or not executable, a wanted window when there is no display. The two checks
// are independent, and when both apply the interpreter's line comes first.
TEST(SettingsWarnings, OneLineForEachSettingPassedOver) {
  // COMSPEC on POSIX, KORVANEL_COMSPEC on Windows.
  const std::string variable = process::interpreter_variable();
  const std::string comspec_missing =
      "korvanel: " + variable + " names /opt/dos/cmd, which does not exist; the commands go to command.com or the "
      "built-in interpreter instead\n";
  const std::string comspec_not_executable =
      "korvanel: " + variable + " names /opt/dos/cmd, which is not an executable file; the commands go to command.com or "
      "the built-in interpreter instead\n";
  const std::string no_display =
      "korvanel: KORVANEL_DOSBOX_WINDOW asks for a window, but DISPLAY is not set; the DOS programs run in the "
      "terminal instead\n";
  // The unset cases also carry ProgramFile::Missing and expect no interpreter warning: the file's
  // state counts only once a name is set.
  const struct {
    const char* what;
    const char* comspec;  // "" for unset
    ProgramFile comspec_file;
    bool window_wanted;
    bool display;
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing set", "", ProgramFile::Missing, false, false, {}},
      {"COMSPEC a program", "/bin/kcmd", ProgramFile::Executable, false, false, {}},
      {"COMSPEC naming nothing", "/opt/dos/cmd", ProgramFile::Missing, false, false, {comspec_missing}},
      {"COMSPEC not executable", "/opt/dos/cmd", ProgramFile::NotExecutable, false, false, {comspec_not_executable}},
      {"a window with a display", "", ProgramFile::Missing, true, true, {}},
      {"a window without a display", "", ProgramFile::Missing, true, false, {no_display}},
      {"both", "/opt/dos/cmd", ProgramFile::Missing, true, false, {comspec_missing, no_display}},
  };
  for (const auto& c : cases) {
    SettingsSeen seen;
    // An empty string leaves comspec at its default, so the unset case is really unset and not a
    // name of no characters.
    if (*c.comspec) seen.comspec = c.comspec;
    seen.comspec_file = c.comspec_file;
    seen.window_wanted = c.window_wanted;
    seen.display = c.display;
    EXPECT_EQ(settings_warnings(seen), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace korvanel
