/*
 * Keeps unread keys in a queue, the oldest in front. They leave it either as keys, all at once, or
 * as UTF-8 text, consumed one by one up to an Enter.
 */
#include "dosbox/console/typeahead.h"

#include "dosbox/console/cp437.h"

namespace dosbox {

void Typeahead::give_back(const std::vector<console_wire::Key>& keys) {
  keys_.insert(keys_.begin(), keys.begin(), keys.end());
}

std::vector<console_wire::Key> Typeahead::take_all() {
  std::vector<console_wire::Key> keys(keys_.begin(), keys_.end());
  keys_.clear();
  return keys;
}

bool Typeahead::empty() const {
  return keys_.empty();
}

namespace {

// Takes the last character off UTF-8 `text`.
void erase_last_character(std::string& text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    text.pop_back();
    // Continuation bytes are 10xxxxxx: for C3 A9 the A9 goes, then C3, which ends the loop.
    if ((last & 0xC0) != 0x80) break;
  }
}

}  // namespace

std::string Typeahead::take_line() {
  std::string text;
  while (!keys_.empty()) {
    const console_wire::Key key = keys_.front();
    keys_.pop_front();
    // E0h with scan code 0 is a character of its own, so it is kept as text.
    const bool extended = key.ascii == 0 || (key.ascii == 0xE0 && key.scan != 0);
    if (extended || key.ascii == 0x03 || key.ascii == 0x0A) continue;
    // Keys after this Enter stay queued for the next reader.
    if (key.ascii == 0x0D) return text + "\n";
    if (key.ascii == 0x08) {
      erase_last_character(text);
    } else if (key.ascii == 0x1B) {
      text.clear();
    } else if (key.ascii >= 0x80) {
      append_utf8(text, code_page_437_character(key.ascii));
    } else {
      text += static_cast<char>(key.ascii);
    }
  }
  return text;
}

Typeahead& terminal_typeahead() {
  static Typeahead typeahead;
  return typeahead;
}

}  // namespace dosbox
