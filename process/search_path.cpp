#include "process/search_path.h"

#include "process/process.h"

namespace process {
namespace fs = std::filesystem;

std::vector<fs::path> path_folders(std::string_view path_variable) {
  std::vector<fs::path> folders;
  std::size_t pos = 0;
  while (!path_variable.empty()) {
    const std::size_t colon = path_variable.find(':', pos);
    const std::string_view entry = path_variable.substr(pos, colon - pos);
    folders.emplace_back(entry.empty() ? fs::path(".") : fs::path(entry));
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  return folders;
}

std::optional<std::string> find_in_path(std::string_view name, std::string_view path_variable) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (is_executable_file(std::string(name))) return std::string(name);
    return std::nullopt;
  }
  // An empty PATH leaves the working directory, as the shells take it.
  std::vector<fs::path> folders = path_folders(path_variable);
  if (folders.empty()) folders.emplace_back(".");
  for (const fs::path& folder : folders) {
    const std::string candidate = (folder / name).string();
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace process
