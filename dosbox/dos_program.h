// Telling a DOS program from a host program. The package's sibling programs may be
// the DOS executables they shipped as, or ports to this host; both kinds may stand
// side by side. A file the program search found is a host program when the host can
// load it (an ELF image, a "#!" script, a Windows program); otherwise it is a DOS
// program when DOS would run it: DOS looks at the content, not the name, so a .COM or
// .EXE file with the "MZ" (or "ZM") signature is loaded as an .EXE and any other as a
// memory image. DOS had no execute permission, so the host's execute bit plays no part.
//
// A Windows program begins with "MZ" too: its MZ part is a stub for DOS (the one that
// says it cannot be run in DOS mode), and the doubleword at 3Ch of its header (e_lfanew)
// gives where its "PE\0\0" header begins. Such a file is a host program, also where
// the host cannot load it: the emulator would only run the stub, and on Windows every
// ported sibling is one. Windows 3.x and OS/2 programs (an "NE", "LE" or "LX" header
// there) stay DOS programs: 64-bit Windows cannot start them and DOS runs their stub,
// which for an "LE" program is often the DOS extender that loads it (DOS/4GW), so the
// emulator is where they run. Only "MZ" is looked behind: Windows loads no "ZM" file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace dosbox {

// Where an MZ file's header says a newer header begins (e_lfanew); nullopt when the
// bytes are no "MZ" header long enough to hold it (64 bytes). In a DOS program whose
// header is shorter the doubleword there is code or data, so the offset may point
// anywhere, past the end too: only a "PE\0\0" found there counts.
std::optional<std::uint32_t> new_header_offset(std::string_view first_bytes);

// `file_name` is the file's name as found; `first_bytes` its first bytes (at least the
// first 64 when the file is that long); `new_header` the bytes at new_header_offset
// (at least four when the file is that long), empty when there is no such offset or the
// file ends before it. An empty file is no program of either kind.
bool is_dos_program(std::string_view file_name, std::string_view first_bytes, std::string_view new_header = {});

// The same for a file on disk; false when it cannot be read.
bool is_dos_program_file(const std::filesystem::path& file);

}  // namespace dosbox
