// Which files are DOS programs, from real files: Windows programs (PE) are the host's,
// every other MZ file is DOS's, whatever the doubleword at 3Ch says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dosbox/dos_program.h"
#include "tests/support/scratch_directory.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string file_bytes(const char* file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string little_endian(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

// An MZ file with a 64-byte header whose e_lfanew is `new_header_at`, a stub behind it,
// and `new_header` at that offset when it lies within `size` bytes.
std::string mz_image(std::uint32_t new_header_at, const std::string& new_header, std::size_t size = 0x200,
                     const std::string& signature = "MZ") {
  std::string image = signature + "\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0\xB8\0\0\0\0\0\0\0\x40\0"s;
  image.resize(0x3C, '\0');
  image += little_endian(new_header_at);
  image += "\x0E\x1F\xBA\x0E\0\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"s "This program cannot be run in DOS mode.\r\r\n$"s;
  image.resize(size, '\0');
  if (new_header_at < size) {
    const std::size_t fits = std::min(new_header.size(), size - new_header_at);
    image.replace(new_header_at, fits, new_header.substr(0, fits));
  }
  return image;
}

// The start of a PE header: the signature and an x86-64 COFF header.
const std::string kPeHeader = "PE\0\0\x64\x86\x01\0"s + std::string(12, '\0') + "\xF0\0\x22\0"s;

TEST(ProgramKind, WindowsProgramsAreHostProgramsAndOtherMzFilesDosPrograms) {
  const struct {
    const char* what;
    std::string name;
    std::string image;  // empty: not built here (no cross compiler or no nasm)
    bool dos;
  } cases[] = {
      {"a Windows program built by MinGW", "windows_hello.exe", file_bytes(KORVANEL_TEST_WINDOWS_HELLO), false},
      {"a PE header behind a DOS stub", "GORVI.EXE", mz_image(0x80, kPeHeader), false},
      {"a PE header far behind a long stub", "GORVI.EXE", mz_image(70000, kPeHeader, 70100), false},
      {"a Windows program under a .COM name", "KELB.COM", mz_image(0x80, kPeHeader), false},
      {"a DOS MZ program from nasm", "dos_standin.exe", file_bytes(KORVANEL_TEST_DOS_MZ), true},
      {"a DOS memory image from nasm", "dos_standin.com", file_bytes(KORVANEL_TEST_DOS_COM), true},
      {"e_lfanew past the end of the file", "TIVOR.EXE", mz_image(0xFFFFFFF0, kPeHeader), true},
      {"e_lfanew just before the end", "TIVOR.EXE", mz_image(0x1FE, kPeHeader), true},  // "PE" alone
      {"e_lfanew into the MZ header itself", "TIVOR.EXE", mz_image(0, ""), true},
      {"a PE signature without its zeros", "TIVOR.EXE", mz_image(0x80, "PEPE"), true},
      {"an MZ file shorter than its header", "TIVOR.EXE", mz_image(0x20, kPeHeader).substr(0, 0x30), true},
      {"a Windows 3.x program (NE)", "MELDOR.EXE", mz_image(0x80, "NE\x05\x0A"s), true},
      {"a DOS-extended program (LE)", "MELDOR.EXE", mz_image(0x80, "LE\0\0"s), true},
      {"an OS/2 program (LX)", "MELDOR.EXE", mz_image(0x80, "LX\0\0"s), true},
      {"a ZM file with a PE header", "MELDOR.EXE", mz_image(0x80, kPeHeader, 0x200, "ZM"), true},
      {"an ELF program under a DOS name", "TIVOR.EXE", "\x7F" "ELF\2\1\1"s + std::string(57, '\0'), false},
  };
  testing::ScratchFolder scratch;
  for (const auto& c : cases) {
    if (c.image.empty()) {
      std::printf("not checked here: %s (not built)\n", c.what);
      continue;
    }
    const fs::path file = scratch / c.name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.image;
    EXPECT_EQ(is_dos_program_file(file), c.dos) << c.what;
  }
}

}  // namespace
}  // namespace dosbox
