/*
 * Decides from a file's extension and leading bytes whether DOS should run it; the on-disk check
 * applies the same test twice, before and after reading.
 */
#include "dosbox/dos_program.h"

#include <fcntl.h>
#include <unistd.h>

#include "dosfs/dos_text.h"

namespace dosbox {

bool is_dos_program(std::string_view file_name, std::string_view first_bytes) {
  if (first_bytes.empty()) return false;
  // The literal is split because \x would take the E as another hex digit.
  if (first_bytes.starts_with("\x7F" "ELF") || first_bytes.starts_with("#!")) return false;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  const std::string upper_extension = dosfs::upper(extension);
  return upper_extension == "EXE" || upper_extension == "COM";
}

bool is_dos_program_file(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // "?" is non-empty and matches no host signature, so only the extension decides here.
  if (!is_dos_program(name, "?")) return false;  // no read for a name DOS would not run
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char bytes[4];
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  // A failed read's -1 must not reach the unsigned cast.
  return got > 0 && is_dos_program(name, std::string_view(bytes, static_cast<std::size_t>(got)));
}

}  // namespace dosbox
