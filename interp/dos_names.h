// DOS names on a POSIX file system. DOS names are case-insensitive, `\` separates
// directories, and a wildcard (`*` fills the rest of the 8-character name or the
// 3-character extension, `?` stands for one character) matches only host names that
// DOS could hold (8.3), so a wildcard never reaches a file DOS could not name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kcmd {

// A stretch in which nothing changes the directories looked at except what is reported
// with note_directory_change(), so a directory read once is not read again until the
// next reported change. One command of the interpreter is such a stretch (it reports
// its own deletions, renames, created files and the programs it starts); so is a whole
// run of the driver, where nothing but the driver and the one program it waits for
// touches the working directory, as long as the driver also reports its own files,
// the end of every program and every wait for the keyboard. Scopes nest.
class ListingScope {
 public:
  ListingScope();
  ~ListingScope();
  ListingScope(const ListingScope&) = delete;
  ListingScope& operator=(const ListingScope&) = delete;
};
void note_directory_change();

// The host path of an existing entry (file or directory) named by a DOS name relative
// to `dir` (`\` or `/` between components; a leading one starts at the root): each
// component matched case-insensitively, the exact spelling first; among several other
// spellings the first in byte order. nullopt when absent.
std::optional<std::filesystem::path> find_existing(const std::filesystem::path& dir,
                                                   std::string_view dos_name);

// The host path for a DOS name: the existing entry when there is one, else the name as
// spelled (with `\` turned into `/`), for creating it.
std::filesystem::path host_path(const std::filesystem::path& dir, std::string_view dos_name);

// True when DOS could hold `host_name` as it stands: a name of 1 to 8 characters, then
// optionally a dot and an extension of 1 to 3, with no blank, no second dot and none
// of the characters DOS keeps out of names (`"*+,/:;<=>?[\]|`, control characters and
// codes above 126).
bool is_dos_name(std::string_view host_name);

// True when the text holds `*` or `?`.
bool has_wildcard(std::string_view dos_name);

// True when `host_name` is a valid 8.3 name that the DOS pattern (no directory part)
// matches, case-insensitively. As in DOS, the pattern is laid over the blank-padded
// 8-character name and 3-character extension: `*` fills the rest of its part with `?`
// (characters after it in that part are ignored), `?` matches any character in its
// position, the padding blank included, so "LOSE?.AUX" also matches "LOSE.AUX" and
// "*" alone matches only names without an extension.
bool matches_dos_pattern(std::string_view pattern, std::string_view host_name);

// The regular files of the directory part of a DOS pattern (relative to `dir`) that
// the pattern's last component matches, sorted by name. Directories never match. A
// last component without wildcards is an exact name: found as find_existing finds it
// (so it may name a file DOS could not hold), at most one file.
std::vector<std::filesystem::path> match_files(const std::filesystem::path& dir,
                                               std::string_view dos_pattern);

}  // namespace kcmd
