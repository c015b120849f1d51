// The wire formats the bridge shares with its DOS-side programs: the nasm includes the
// DOS side assembles with must say what the C++ definitions say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dosbox/wire/console_link_wire.h"
#include "dosbox/wire/nasm_include.h"
#include "dosbox/wire/session_wire.h"

namespace dosbox {
namespace {

std::string committed(const std::string& file) {
  // Binary mode keeps line endings as they stand, so the includes are compared byte for byte. A
  // file that cannot be opened reads as an empty string, which fails the comparison instead of
  // skipping it.
  std::ifstream in(std::string(KORVANEL_SOURCE_DIR) + "/" + file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DosboxWire, CommittedNasmIncludesSayWhatTheHeadersDo) {
  // The whole text is compared, so a constant changed, added or reordered in the C++ table fails
  // here until the include is generated again.
  EXPECT_EQ(committed("dosbox/wire/session_wire.inc"),
            wire::nasm_include("dosbox/wire/session_wire.h", session_wire::kNasmConstants))
      << "run scripts/dos-images.sh after changing dosbox/wire/session_wire.h";
  EXPECT_EQ(committed("dosbox/wire/console_link_wire.inc"),
            wire::nasm_include("dosbox/wire/console_link_wire.h", console_wire::kNasmConstants))
      << "run scripts/dos-images.sh after changing dosbox/wire/console_link_wire.h";
}

TEST(DosboxWire, NasmLinesForNumbersTextsAndDriveYFiles) {
  const wire::NasmConstant constants[] = {
      wire::nasm_number("FLAG_QUIT", 2, "end the session"),
      wire::nasm_text("LINK_SIGNATURE", "KV", ""),
      wire::nasm_y_file("REQUEST_FILE", "REQ.BIN", ""),
  };
  const std::string text = wire::nasm_include("h.h", constants);
  // The newline at each end pins a whole line, with the blanks before the semicolon included.
  EXPECT_NE(text.find("\nFLAG_QUIT equ 2                         ; end the session\n"), std::string::npos) << text;
  // An empty comment must leave no semicolon or trailing blanks after the value.
  EXPECT_NE(text.find("\n%define LINK_SIGNATURE 'KV'\n"), std::string::npos) << text;
  // The drive is put before the name: REQ.BIN becomes Y:\REQ.BIN, with one backslash once C++ has
  // read the literal.
  EXPECT_NE(text.find("\n%define REQUEST_FILE 'Y:\\REQ.BIN'\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace dosbox
