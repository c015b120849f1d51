#include "dosbox/emulator_settings.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "dosbox/console/picture_painter.h"
#include "process/host_conventions.h"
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
  // The host's own temporary folder: /tmp, or on Windows TEMP or TMP.
  const fs::path fallback = process::default_temporary_folder();
  const fs::path named(temporary_folder);
  if (temporary_folder.empty() || !named.is_absolute()) return fallback;
  // A drive's letter and colon and the host's own separator are plain in a mount
  // command; on POSIX that is "/" alone.
  const std::string drive = named.root_name().string();
  const bool backslash_separates = fs::path::preferred_separator == '\\';
  for (const char c : temporary_folder.substr(drive.size())) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       std::strchr("/._-+", c) || (c == '\\' && backslash_separates);
    if (!plain) return fallback;
  }
  // DOSBox copies a mount command's folder into buffers of its own: a long one makes it
  // abort ("buffer overflow detected").
  if (temporary_folder.size() > 120) return fallback;
  std::error_code error;
  const fs::path base = fs::weakly_canonical(temporary_folder, error);
  if (error) return fallback;
  const std::string inside = working_directory.generic_string() + "/";
  if ((base.generic_string() + "/").starts_with(inside)) return fallback;
  return base;
}

}  // namespace dosbox
