#include "dosbox/dos_program.h"

#include "dosbox/session/session_files.h"
#include "dosfs/dos_text.h"

namespace dosbox {

bool is_dos_program(std::string_view file_name, std::string_view first_bytes) {
  if (first_bytes.empty()) return false;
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
  const std::string head = first_bytes_of(file, 4);
  return !head.empty() && is_dos_program(name, head);
}

}  // namespace dosbox
