#include "dosbox/dos_program.h"

#include <cstdint>

#include "dosbox/session/session_files.h"
#include "dosfs/dos_text.h"

namespace dosbox {

namespace {

// A Windows program begins with "MZ" too, its DOS header's e_lfanew (at 3Ch) pointing
// to the "PE\0\0" signature of its own header: such a file is a host program.
bool is_windows_program(std::string_view first_bytes) {
  if (!first_bytes.starts_with("MZ") || first_bytes.size() < 0x40) return false;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(first_bytes[i])); };
  const std::uint32_t header = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
  return header <= first_bytes.size() - 4 && first_bytes.substr(header, 4) == std::string_view("PE\0\0", 4);
}

}  // namespace

bool is_dos_program(std::string_view file_name, std::string_view first_bytes) {
  if (first_bytes.empty()) return false;
  if (is_windows_program(first_bytes)) return false;
  if (first_bytes.starts_with("\x7F" "ELF") || first_bytes.starts_with("#!")) return false;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  const std::string upper_extension = dosfs::upper(extension);
  return upper_extension == "EXE" || upper_extension == "COM";
}

bool is_dos_program_file(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  if (!is_dos_program(name, "?")) return false;  // no read for a name DOS would not run
  // Enough for a Windows program's header signature, wherever e_lfanew puts it.
  const std::string head = first_bytes_of(file, 1024);
  return !head.empty() && is_dos_program(name, head);
}

}  // namespace dosbox
