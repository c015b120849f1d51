/*
 * Decides from a file's first bytes and its extension whether it goes to DOS. The check on disk
 * reads 64 bytes, then four more where an MZ header points, and leaves the decision to
 * is_dos_program.
 */
#include "dosbox/dos_program.h"

#include <fstream>
#include <string>

#include "dosfs/dos_text.h"

namespace dosbox {

namespace {

constexpr std::size_t kMzHeaderSize = 64;  // the header that holds e_lfanew at its end
constexpr std::size_t kNewHeaderOffsetAt = 0x3C;

// Up to `count` bytes from `offset` on; fewer at the end of the file.
std::string bytes_at(std::ifstream& in, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  // A read that met the end of the file leaves the stream failed, and the seek would fail with it.
  in.clear();
  if (!in.seekg(static_cast<std::streamoff>(offset))) return "";
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  // Cut to what was really read, so that the padding zeros are not taken for content.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

std::optional<std::uint32_t> new_header_offset(std::string_view first_bytes) {
  if (!first_bytes.starts_with("MZ") || first_bytes.size() < kMzHeaderSize) return std::nullopt;
  std::uint32_t offset = 0;
  // Low byte first in the file, so it is built from the last byte down: 80 00 00 00 gives 80h.
  for (std::size_t i = 4; i-- > 0;)
    offset = offset << 8 | static_cast<unsigned char>(first_bytes[kNewHeaderOffsetAt + i]);
  return offset;
}

bool is_dos_program(std::string_view file_name, std::string_view first_bytes, std::string_view new_header) {
  using namespace std::string_view_literals;
  if (first_bytes.empty()) return false;
  if (first_bytes.starts_with("\x7F" "ELF") || first_bytes.starts_with("#!")) return false;
  // The sv suffix keeps both zero bytes in the comparison; a plain literal would end at "PE".
  if (new_header_offset(first_bytes) && new_header.starts_with("PE\0\0"sv)) return false;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  const std::string upper_extension = dosfs::upper(extension);
  return upper_extension == "EXE" || upper_extension == "COM";
}

bool is_dos_program_file(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  // "?" is not empty and matches no signature, so only the extension decides here.
  if (!is_dos_program(name, "?")) return false;  // no read for a name DOS would not run
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string head = bytes_at(in, 0, kMzHeaderSize);
  std::string new_header;
  if (const std::optional<std::uint32_t> offset = new_header_offset(head)) new_header = bytes_at(in, *offset, 4);
  return !head.empty() && is_dos_program(name, head, new_header);
}

}  // namespace dosbox
