// What the bridge takes from the environment, read once: which emulator, the user's
// own configuration, whether a window is wanted, where the private folder goes and
// what a window needs to reach the display.
//
//   KORVANEL_DOSBOX        the emulator: a path, or a name looked up along PATH
//                          (default `dosbox`)
//   KORVANEL_DOSBOX_CONF   a DOSBox configuration file of the user's, loaded after the
//                          bridge's own
//   KORVANEL_DOSBOX_WINDOW set (and not 0): the emulator's window shows the programs
//   KORVANEL_PICTURES      kitty: graphics screens go to the terminal as images (the kitty
//                          graphics protocol); blocks: as half blocks; unset: as the
//                          terminal says (TERM, KITTY_WINDOW_ID; picture_painter.h)
//   KORVANEL_TRACE         the run trace's file: a program's last graphics screen shown
//                          in the terminal is saved beside it, as FILE.picture-PROGRAM-TOKEN.png
//   TMPDIR                 the folder the private folder is made in (else /tmp; on Windows TEMP or TMP)
//   DISPLAY, XAUTHORITY, HOME   for the window
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dosbox {

struct EmulatorSettings {
  std::string configured_emulator;  // KORVANEL_DOSBOX as set, empty when unset
  std::optional<std::string> emulator;  // the program found; nullopt when none
  std::string user_configuration;       // empty: none
  bool window = false;
  std::string pictures_beside;  // KORVANEL_TRACE as set, empty when unset
  bool kitty_pictures = false;  // graphics screens as kitty images in a terminal
  std::string temporary_folder;  // TMPDIR as set
  std::string display;
  std::string xauthority;  // XAUTHORITY, or the user's ~/.Xauthority for a window
  std::string path_variable;

  static EmulatorSettings from_environment();
};

// The folder the private folder goes in: TMPDIR, unless the emulator could not take its
// name in a mount command or it lies inside the working directory; else the host's
// own (/tmp; on Windows TEMP or TMP: process/host_conventions.h).
std::filesystem::path private_folder_base(const std::string& temporary_folder,
                                          const std::filesystem::path& working_directory);

}  // namespace dosbox
