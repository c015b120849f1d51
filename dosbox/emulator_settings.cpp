#include "dosbox/emulator_settings.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "dosbox/console/picture_painter.h"
#include "process/search_path.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

EmulatorSettings EmulatorSettings::from_environment() {
  EmulatorSettings settings;
  settings.configured_emulator = variable("KORVANEL_DOSBOX");
  settings.path_variable = variable("PATH");
  settings.emulator = process::find_in_path(
      settings.configured_emulator.empty() ? "dosbox" : settings.configured_emulator, settings.path_variable);
  settings.user_configuration = variable("KORVANEL_DOSBOX_CONF");
  const std::string window = variable("KORVANEL_DOSBOX_WINDOW");
  settings.window = !window.empty() && window != "0";
  settings.pictures_beside = variable("KORVANEL_TRACE");
  settings.kitty_pictures =
      picture_kind(variable("KORVANEL_PICTURES"), variable("TERM"), variable("KITTY_WINDOW_ID")) == PictureKind::kitty;
  settings.temporary_folder = variable("TMPDIR");
  settings.display = variable("DISPLAY");
  settings.xauthority = variable("XAUTHORITY");
  // The X server's key stays where it was found, once HOME points elsewhere.
  if (settings.xauthority.empty() && !variable("HOME").empty())
    settings.xauthority = variable("HOME") + "/.Xauthority";
  return settings;
}

fs::path private_folder_base(const std::string& temporary_folder, const fs::path& working_directory) {
  if (temporary_folder.empty() || temporary_folder[0] != '/') return "/tmp";
  for (const char c : temporary_folder) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::strchr("/._-+", c);
    if (!plain) return "/tmp";
  }
  // DOSBox copies a mount command's folder into buffers of its own: a long one makes it
  // abort ("buffer overflow detected").
  if (temporary_folder.size() > 120) return "/tmp";
  std::error_code error;
  const fs::path base = fs::weakly_canonical(temporary_folder, error);
  if (error) return "/tmp";
  const std::string inside = working_directory.string() + "/";
  if ((base.string() + "/").starts_with(inside)) return "/tmp";
  return base;
}

}  // namespace dosbox
