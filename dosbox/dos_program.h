// Telling a DOS program from a host program. The package's sibling programs may be
// the DOS executables they shipped as, or ports to this host; both kinds may stand
// side by side. A file the program search found is a host program when the host can
// load it (an ELF image, a "#!" script); otherwise it is a DOS program when DOS would
// run it: DOS looks at the content, not the name, so a .COM or .EXE file with the
// "MZ" (or "ZM") signature is loaded as an .EXE and any other as a memory image.
// DOS had no execute permission, so the host's execute bit plays no part.
#pragma once

#include <filesystem>
#include <string_view>

namespace dosbox {

// `file_name` is the file's name as found; `first_bytes` its first bytes (at least the
// first four when the file is that long). An empty file is no program of either kind.
bool is_dos_program(std::string_view file_name, std::string_view first_bytes);

// The same for a file on disk; false when it cannot be read.
bool is_dos_program_file(const std::filesystem::path& file);

}  // namespace dosbox
