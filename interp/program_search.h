// Finding the program a command word names, as DOS does: in the working directory
// first, then in each directory of PATH, case-insensitively. DOS runs only .COM and
// .EXE programs here (batch files are not run). A host program usually has no
// extension, so a DOS name also finds a host file without one; but DOS itself never
// ran such a file, so that convenience never wins over a real match: the DOS names
// are looked for in every directory first, and the host name only when none of them
// is there to be run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/directory_state.h"

namespace kcmd {

// The names to look for: "GORVI.EXE" gives the DOS name "GORVI.EXE" and the host name
// "GORVI"; "KELB" gives "KELB.COM", "KELB.EXE" (DOS tries .COM before .EXE) and "KELB".
// Both empty for any other extension, which DOS does not run.
struct ProgramNames {
  std::vector<std::string> dos_names;  // in each directory in turn, in this order
  std::string host_name;               // then in each directory in turn
  bool operator==(const ProgramNames&) const = default;
};
ProgramNames program_names(std::string_view command_word);

// The directories to search: the working directory, then the PATH entries (`:`
// between them; an empty entry is the working directory, as the shells take it).
std::vector<std::filesystem::path> program_directories(std::string_view path_variable);

struct ProgramSearch {
  std::optional<std::filesystem::path> executable;  // the first one this host can run
  // Or the first DOS program found (dos_program.h), run under the DOS emulator.
  std::optional<std::filesystem::path> dos_program;
  // The first file found by name when none could be run (a file without
  // execute permission): named in the message that it cannot be run.
  std::optional<std::filesystem::path> not_executable;
};

// A command word with a directory part (`\`) is looked for there alone.
ProgramSearch find_program(std::string_view command_word, std::string_view path_variable,
                           dosfs::DirectoryState& directories);

}  // namespace kcmd
