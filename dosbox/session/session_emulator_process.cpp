#include "dosbox/session/session_emulator_process.h"

#include <string>

namespace dosbox {

bool started_for_session(std::string_view arguments, const std::filesystem::path& folder) {
  const std::string wanted = std::string("-conf") + '\0' + (folder / "dosbox.conf").string() + '\0';
  // Each argument ends with a zero byte: the option is looked for at an argument's start.
  for (std::size_t at = 0; at < arguments.size();) {
    if (arguments.substr(at, wanted.size()) == wanted) return true;
    const std::size_t end = arguments.find('\0', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace dosbox
