#include "dosfs/dos_name_rules.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "dosfs/directory_state.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"

namespace dosfs {
namespace {

constexpr std::array<std::string_view, 11> kDeviceNames = {
    "NUL", "CON", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};

std::size_t last_component_start(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// True when a part of a pattern, laid over a field of `width` positions as DOS lays
// it, leaves `?` in every position (`*` fills the rest of the field with `?`).
bool fills_with_any(std::string_view part, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    if (i >= part.size()) return false;  // a blank: only a name that short matches
    if (part[i] == '*') return true;
    if (part[i] != '?') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> dos_device(std::string_view dos_name) {
  std::string_view name = dos_name.substr(last_component_start(dos_name));
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (has_wildcard(name)) return std::nullopt;
  const std::string base = upper(name.substr(0, name.find('.')));
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), base) == kDeviceNames.end()) return std::nullopt;
  return base;
}

bool device_is_there(std::string_view dos_name, DirectoryState& directories) {
  const std::size_t start = last_component_start(dos_name);
  if (start <= 1) return true;  // the working directory, or the root
  const std::optional<std::filesystem::path> directory =
      directories.find_existing(".", dos_name.substr(0, start - 1));
  std::error_code error;
  return directory && std::filesystem::is_directory(*directory, error);
}

std::optional<std::string> cut_to_8_3(std::string_view new_name) {
  // A character DOS keeps out of names is refused wherever it stands, also where the
  // cut drops it: a name of that one character is no DOS name.
  for (char c : new_name) {
    if (c != '.' && !is_dos_name(std::string_view(&c, 1))) return std::nullopt;
  }
  const std::size_t dot = new_name.find('.');
  std::string cut(new_name.substr(0, std::min<std::size_t>(dot, 8)));
  if (dot != std::string_view::npos) {
    const std::string_view extension = new_name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return std::nullopt;
    if (!extension.empty()) {
      cut += '.';
      cut += extension.substr(0, 3);
    }
  }
  if (!is_dos_name(cut)) return std::nullopt;
  return cut;
}

bool names_every_file(std::string_view dos_pattern) {
  const std::string_view pattern = dos_pattern.substr(last_component_start(dos_pattern));
  const std::size_t dot = pattern.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = pattern.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos) return false;
  return fills_with_any(pattern.substr(0, dot), 8) && fills_with_any(extension, 3);
}

}  // namespace dosfs
