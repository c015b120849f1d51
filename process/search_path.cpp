#include "process/search_path.h"

#include "process/host_conventions.h"
#include "process/process.h"

namespace process {
namespace fs = std::filesystem;

std::vector<fs::path> path_folders(std::string_view path_variable) {
  return path_folders(path_variable, path_list_separator());
}

std::vector<fs::path> path_folders(std::string_view path_variable, char separator) {
  std::vector<fs::path> folders;
  std::size_t pos = 0;
  while (!path_variable.empty()) {
    const std::size_t colon = path_variable.find(separator, pos);
    const std::string_view entry = path_variable.substr(pos, colon - pos);
    folders.emplace_back(entry.empty() ? fs::path(".") : host_path(entry));
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  return folders;
}

std::optional<std::string> find_in_path(std::string_view name, std::string_view path_variable) {
  if (name.empty()) return std::nullopt;
  // A name that has an ending is tried as it stands; one without, with each of the host's.
  const bool has_ending = host_path(name).has_extension();
  const std::vector<std::string> endings = has_ending ? std::vector<std::string>{""} : program_name_endings();
  if (host_path(name).has_parent_path()) {
    for (const std::string& ending : endings) {
      if (const std::string candidate = std::string(name) + ending; is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
  }
  // An empty PATH leaves the working directory, as the shells take it.
  std::vector<fs::path> folders = path_folders(path_variable);
  if (folders.empty()) folders.emplace_back(".");
  for (const fs::path& folder : folders) {
    for (const std::string& ending : endings) {
      const std::string candidate = (folder / host_path(std::string(name) + ending)).string();
      if (is_executable_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace process
