#include "interp/program_search.h"

#include <system_error>

#include "interp/command_line.h"
#include "interp/dos_names.h"
#include "interp/dos_program.h"
#include "interp/process.h"

namespace kcmd {
namespace fs = std::filesystem;

ProgramNames program_names(std::string_view command_word) {
  const std::size_t separator = command_word.rfind('\\');
  const std::string_view name =
      separator == std::string_view::npos ? command_word : command_word.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  const std::string base(name.substr(0, dot));
  if (base.empty()) return {};
  if (dot == std::string_view::npos || dot + 1 == name.size())
    return {{base + ".COM", base + ".EXE"}, base};
  const std::string_view extension = name.substr(dot + 1);
  if (!equals_keyword(extension, "EXE") && !equals_keyword(extension, "COM")) return {};
  return {{std::string(name)}, base};
}

std::vector<fs::path> program_directories(std::string_view command_word,
                                          std::string_view path_variable) {
  const std::size_t separator = command_word.rfind('\\');
  if (separator != std::string_view::npos) {
    if (separator == 0) return {fs::path("/")};
    auto directory = find_existing(".", command_word.substr(0, separator));
    if (!directory) return {};
    return {*directory};
  }
  std::vector<fs::path> directories{fs::path(".")};
  std::size_t pos = 0;
  while (!path_variable.empty()) {
    const std::size_t colon = path_variable.find(':', pos);
    const std::string_view entry = path_variable.substr(pos, colon - pos);
    directories.emplace_back(entry.empty() ? fs::path(".") : fs::path(entry));
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
  }
  return directories;
}

namespace {

// Looks for the names in each directory in turn; true when a program that can run was
// found. The first file found that cannot run is kept for the message.
bool search_directories(const std::vector<fs::path>& directories,
                        const std::vector<std::string>& names, ProgramSearch& search) {
  for (const fs::path& directory : directories) {
    for (const std::string& name : names) {
      std::optional<fs::path> found = find_existing(directory, name);
      if (!found) continue;
      if (is_dos_program_file(*found)) {
        search.dos_program = std::move(found);
        return true;
      }
      if (is_executable_file(found->string())) {
        search.executable = std::move(found);
        return true;
      }
      std::error_code error;
      if (!search.not_executable && fs::is_regular_file(*found, error))
        search.not_executable = std::move(found);
    }
  }
  return false;
}

}  // namespace

ProgramSearch find_program(std::string_view command_word, std::string_view path_variable) {
  ProgramSearch search;
  const ProgramNames names = program_names(command_word);
  if (names.dos_names.empty()) return search;
  const std::vector<fs::path> directories = program_directories(command_word, path_variable);
  if (search_directories(directories, names.dos_names, search)) return search;
  search_directories(directories, {names.host_name}, search);
  return search;
}

}  // namespace kcmd
