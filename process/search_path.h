// The host's PATH, as its shells read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// The folders of a PATH value in order (`separator` between them, by default the
// host's: host_conventions.h; an empty entry is the working directory, "."). An empty
// value names no folder.
std::vector<std::filesystem::path> path_folders(std::string_view path_variable, char separator);
std::vector<std::filesystem::path> path_folders(std::string_view path_variable);

// A program as the host's shells find it: a name with a folder part (`/`, on Windows
// also `\`) as it stands, any other in the first folder of `path_variable` that holds
// an executable file of that name (on Windows: of that name with one of PATHEXT's
// endings, when it has none). nullopt when there is none.
std::optional<std::string> find_in_path(std::string_view name, std::string_view path_variable);

}  // namespace process
