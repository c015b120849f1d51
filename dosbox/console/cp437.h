// Code page 437, the PC's characters, as Unicode and back: what the DOS screen shows
// and a terminal's UTF-8 keys.
#pragma once

#include <optional>
#include <string>

namespace dosbox {

// The character the PC shows for `dos` (0 and 20h a blank).
char16_t code_page_437_character(unsigned char dos);

// The byte of code page 437's upper half (80h-FFh) that shows `character`; nullopt when
// none does.
std::optional<unsigned char> code_page_437_byte(char16_t character);

// What an ASCII terminal shows for `dos`: itself from 20h to 7Eh (0 and FFh a blank),
// the box drawing characters as + - |, the shades and blocks as #, any other as ?.
char code_page_437_ascii(unsigned char dos);

// Whether the locale the environment names (the first of LC_ALL, LC_CTYPE, LANG that is
// set and not empty; none is the C locale, ASCII) writes UTF-8. Null for a variable unset.
bool locale_writes_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// `character` in UTF-8 at the end of `out`.
void append_utf8(std::string& out, char16_t character);

}  // namespace dosbox
