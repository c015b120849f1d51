// Code page 437, the PC's characters, as Unicode and back: what the DOS screen shows
// and a terminal's UTF-8 keys.
#pragma once

#include <optional>
#include <cstddef>
#include <string>
#include <string_view>

namespace dosbox {

// The character the PC shows for `dos` (0 and 20h a blank).
char16_t code_page_437_character(unsigned char dos);

// The byte of code page 437's upper half (80h-FFh) that shows `character`; nullopt when
// none does.
std::optional<unsigned char> code_page_437_byte(char16_t character);

// The character at the start of `text` (which starts with a byte of 80h or above), as
// a key gives it in code page 437: UTF-8, the user's text; a byte that starts no UTF-8
// character, or one cut short at the end (`more_may_come` false), is Latin-1, so that
// no byte of a terminal or a file in another locale swallows the keys after it.
// `length` is the bytes taken (0: the character's rest may come next); `dos` none when
// code page 437 has no such character.
struct CodePage437Key {
  std::size_t length = 0;
  std::optional<unsigned char> dos;
};
CodePage437Key code_page_437_key(std::string_view text, bool more_may_come);

// Bytes of the user's text, one at a time, as code page 437 (code_page_437_key): what a
// program reads from piped input is what the same text typed gives it.
class CodePage437Text {
 public:
  // The characters complete with `byte` (none while a UTF-8 character goes on).
  std::string take(char byte);
  // At the end of the input: a character cut short, as Latin-1.
  std::string finish();
  bool waiting() const { return !pending_.empty(); }

 private:
  std::string convert(bool more_may_come);
  std::string pending_;
};

// `character` in UTF-8 at the end of `out`.
void append_utf8(std::string& out, char16_t character);

}  // namespace dosbox
