#include "driver/settings_warnings.h"

#include <cstdlib>
#include <filesystem>

#include "dosbox/emulator_settings.h"
#include "process/host_conventions.h"
#include "process/process.h"

namespace korvanel {

std::vector<std::string> settings_warnings(const SettingsSeen& seen) {
  std::vector<std::string> lines;
  if (seen.comspec && seen.comspec_file != ProgramFile::Executable) {
    std::string line = "korvanel: " + std::string(process::interpreter_variable()) + " names ";
    line += *seen.comspec;
    line += seen.comspec_file == ProgramFile::Missing ? ", which does not exist" : ", which is not an executable file";
    line += "; the commands go to command.com or the built-in interpreter instead\n";
    lines.push_back(std::move(line));
  }
  if (seen.window_wanted && !seen.display)
    lines.push_back(
        "korvanel: KORVANEL_DOSBOX_WINDOW asks for a window, but DISPLAY is not set; the DOS programs run in "
        "the terminal instead\n");
  return lines;
}

SettingsSeen settings_from_environment() {
  SettingsSeen seen;
  if (const char* comspec = std::getenv(process::interpreter_variable()); comspec && *comspec) {
    seen.comspec = comspec;
    std::error_code error;
    seen.comspec_file = process::is_executable_file(comspec) ? ProgramFile::Executable
                        : std::filesystem::exists(comspec, error) ? ProgramFile::NotExecutable
                                                                  : ProgramFile::Missing;
  }
  // The emulator's own reading of its settings, so that both agree on what asks for a window.
  const dosbox::EmulatorSettings emulator = dosbox::EmulatorSettings::from_environment();
  seen.window_wanted = emulator.window;
  seen.display = !emulator.display.empty();
  return seen;
}

std::string interpreter_not_started_warning(const std::string& program, const std::string& reason) {
  return "korvanel: the command interpreter " + program + " cannot be started (" + reason +
         "); no command is carried out\n";
}

}  // namespace korvanel
