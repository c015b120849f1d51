// DOS names and wildcards, as pure functions of the text. DOS names are
// case-insensitive, and a wildcard (`*` fills the rest of the 8-character name or the
// 3-character extension, `?` stands for one character) matches only host names of
// DOS's 8.3 shape, so a wildcard never reaches a long name that DOS could not show.
// Within that shape it also reaches a name with a character DOS keeps out of names
// (A+B.AUX, Q?.AUX): DOS's own check is in its name parsing, which a DOS program in the
// emulator can pass by, and DOS's wildcard match, laid over the directory entry, then
// matches that name as any other; so the wipe (DEL *.AUX) takes it too.
// Looking names up in folders is directory_state.h's work.
#pragma once

#include <array>
#include <string_view>

namespace dosfs {

// True when `host_name` is a valid 8.3 name as it stands: a name of 1 to 8 characters,
// then optionally a dot and an extension of 1 to 3, with no blank, no second dot and
// none of the characters DOS keeps out of names (`"*+,/:;<=>?[\]|`, control
// characters and codes above 126).
bool is_dos_name(std::string_view host_name);

// True when `host_name` has the shape of an 8.3 name: 1 to 8 characters, then
// optionally a dot and 1 to 3 more, all printable ASCII but the blank, one dot at
// most. The names a DOS program can leave in a folder, whatever characters it used.
bool has_dos_shape(std::string_view host_name);

// True when the text holds `*` or `?`.
bool has_wildcard(std::string_view dos_name);

// Equal when upper-cased, as DOS compares names.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// A DOS pattern (no folder part), laid once over the blank-padded 8-character name
// and 3-character extension as DOS does: `*` fills the rest of its part with `?`
// (characters after it in that part are ignored), `?` matches any character in its
// position, the padding blank included, so "LOSE?.AUX" also matches "LOSE.AUX" and
// "*" alone matches only names without an extension.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  // True when `host_name` has DOS's 8.3 shape (has_dos_shape) and the pattern matches
  // it, case-insensitively. An empty pattern, or one with two dots, matches nothing.
  bool matches(std::string_view host_name) const;

 private:
  bool valid_ = false;
  bool fixed_extension_ = false;  // no `?` in the extension: compared first, cheaply
  std::array<char, 11> mask_{};
};

bool matches_dos_pattern(std::string_view pattern, std::string_view host_name);

}  // namespace dosfs
