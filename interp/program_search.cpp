#include "interp/program_search.h"

#include <system_error>

#include "interp/command_line.h"
#include "dosbox/dos_program.h"
#include "process/process.h"
#include "process/search_path.h"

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

std::vector<fs::path> program_directories(std::string_view path_variable) {
  std::vector<fs::path> folders{fs::path(".")};
  for (fs::path& folder : process::path_folders(path_variable)) folders.push_back(std::move(folder));
  return folders;
}

namespace {

// Looks for the names in each directory in turn; true when a program that can run was
// found. The first file found that cannot run is kept for the message.
bool search_directories(const std::vector<fs::path>& folders, const std::vector<std::string>& names,
                        dosfs::DirectoryState& directories, ProgramSearch& search) {
  for (const fs::path& folder : folders) {
    for (const std::string& name : names) {
      std::optional<fs::path> found = directories.find_existing(folder, name);
      if (!found) continue;
      if (dosbox::is_dos_program_file(*found)) {
        search.dos_program = std::move(found);
        return true;
      }
      if (process::is_executable_file(found->string())) {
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

ProgramSearch find_program(std::string_view command_word, std::string_view path_variable,
                           dosfs::DirectoryState& directories) {
  ProgramSearch search;
  const ProgramNames names = program_names(command_word);
  if (names.dos_names.empty()) return search;
  std::vector<fs::path> folders;
  if (const std::size_t separator = command_word.rfind('\\'); separator == 0) {
    folders = {fs::path("/")};
  } else if (separator != std::string_view::npos) {
    // A command word with a folder part is looked for there alone.
    auto folder = directories.find_existing(".", command_word.substr(0, separator));
    if (!folder) return search;
    folders = {*folder};
  } else {
    folders = program_directories(path_variable);
  }
  if (search_directories(folders, names.dos_names, directories, search)) return search;
  search_directories(folders, {names.host_name}, directories, search);
  return search;
}

}  // namespace kcmd
