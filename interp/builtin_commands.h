// The built-in commands DEL (ERASE), REN (RENAME) and DIR, on DOS names relative to
// the working directory. Each takes its arguments as the command line split them and
// returns 0 when it did its work, 1 after a message.
#pragma once

#include <string>
#include <vector>

#include "interp/interpreter.h"

namespace kcmd {

// DEL name: removes every file the name (wildcards allowed) matches: whatever entry
// is not a folder, a link itself or a FIFO too (is_file_entry). A name
// for every file of a directory ("*.*") asks on the console first; a device name is
// refused.
int delete_files(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                 const process::CommandStreams& streams);

// REN old new: gives one file a new name in its own directory, cut to 8.3 as DOS
// does; the new name must hold only characters DOS allows in names, be no device
// name, and not be taken by any entry, in any spelling.
int rename_file(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                const process::CommandStreams& streams);

// DIR [pattern]: lists the matching files that DOS could name (layout in
// dir_listing.h). No pattern lists every file; a directory lists its files; a pattern
// without an extension lists that name with any extension, as DOS's DIR does.
// Switches (/W, /P) are accepted and ignored.
int list_directory(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                   const process::CommandStreams& streams);

}  // namespace kcmd
