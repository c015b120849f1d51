// Keys typed at the terminal that no program has read yet, for whichever reader comes
// next, as on DOS, where typeahead waited in the keyboard buffer for the next program
// or DOS's own prompt: a DOS program's relay gives back what its program left (in the
// BIOS keyboard buffer, on its way there, or not sent yet) and takes it all first at
// the next program's begin; the driver's keyboard reads take a line of it before the
// terminal's own. One for the process, as the terminal is.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

class Typeahead {
 public:
  // Keys given back go before those still waiting: they were typed first.
  void give_back(const std::vector<console_wire::Key>& keys);
  std::vector<console_wire::Key> take_all();
  bool empty() const;
  // The next line as a terminal's line discipline would hand it to a reader, in UTF-8:
  // its text, edited by Backspace and Esc (which starts it again, as DOS's line editor
  // does), then "\n" for its Enter; the keys no text has (extended keys, Ctrl-C) left
  // out. Without an Enter, what there is, and the rest of the line comes from the
  // terminal. Empty when nothing waits.
  std::string take_line();

 private:
  std::deque<console_wire::Key> keys_;
};

// The terminal's typeahead, for the relays and the driver's keyboard reads.
Typeahead& terminal_typeahead();

}  // namespace dosbox
