// What DOS makes of a name before it touches a file: the device names it keeps for
// itself, the 8.3 form REN cuts a new name to, and the patterns that name every file
// of a directory (for which DEL asks first).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dosfs {

class DirectoryState;

// The device a DOS name stands for, upper-cased ("NUL", "COM1"): NUL, CON, PRN, AUX,
// COM1 to COM4 or LPT1 to LPT3 as the name before the extension, with any extension,
// in any directory, in any case, a colon behind it allowed ("nul.aux", "DOC\NUL",
// "PRN:"). DOS never takes such a name for a file. nullopt for any other name and for
// a wildcard pattern.
std::optional<std::string> dos_device(std::string_view dos_name);

// True when a device name stands where DOS would find it: in the working directory or
// in a directory that is there ("DOC\NUL" tells whether DOC is a directory, as DOS
// batch files use it).
bool device_is_there(std::string_view dos_name, DirectoryState& directories);

// The name REN gives a file, from the new name typed: the name before the dot cut to
// 8 characters and the extension to 3, as DOS reads a name into its directory entry
// ("LONGNAME99.AUX" becomes "LONGNAME.AUX", "A." becomes "A"). nullopt when the name
// holds a character DOS keeps out of names (a second dot among them) or is empty
// before the dot, so that every name REN gives is one the wipe's `*.AUX` reaches.
std::optional<std::string> cut_to_8_3(std::string_view new_name);

// True when a pattern (its last component) matches every name of its directory:
// "*.*", "????????.???", "*.???", "DOC\*.*". "*" alone names only the files without
// an extension.
bool names_every_file(std::string_view dos_pattern);

}  // namespace dosfs
