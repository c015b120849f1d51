// Console records and keyboard lines.
//
// The first character of every record is a control character and is not displayed;
// the driver's records begin with a blank or are empty. A record's line end is owed
// and written just before the next record; a keyboard read closes the console line,
// since the user's Enter key moved the cursor, so nothing is owed after it. A line end
// still owed when the driver ends is written then. On POSIX hosts the line end is "\n".
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "dosbox/console/typeahead.h"
#include "driver/free_format.h"
#include "driver/line_source.h"

namespace korvanel {

class RunObserver;

class Console {
 public:
  Console(std::ostream& screen, LineSource& keyboard) : screen_(screen), keyboard_(keyboard) {}

  // Writes one record; a failed write ends the driver with the run-time error report
  // for the console at `location`. A prompt needs no mark of its own: the line end is
  // owed until the next record, so the answer is typed behind the prompt.
  void write_record(std::string_view record, int location);

  // A keyboard read takes whole lines, as on DOS, where the line was read to its Enter
  // before its answer was looked at: whatever the answer, nothing typed on its line is
  // left for the program that reads the keyboard after the driver, and nothing of the
  // lines after it is taken.

  // Reads one keyboard line: the first `keep` characters of its text; the rest of the
  // line is read past.
  LineSource::Status read_line(std::string& line, std::size_t keep);
  // Reads one free-format record from the keyboard (it may go on over several lines);
  // its last line is read to its end even when a value on it cannot be read (to the end
  // of the longest line a terminal hands over, past which a line is not typed).
  FreeFormatStatus read_record(std::span<const FreeFormatTarget> targets);

  // Makes what was written visible before another program writes to the screen.
  void flush() { screen_.flush(); }
  // At the driver's end: the owed line end, if any.
  void finish();

  // The run trace is told every record written; nothing else changes.
  void set_observer(RunObserver* observer) { observer_ = observer; }

 private:
  std::ostream& screen_;
  LineSource& keyboard_;
  bool line_end_owed_ = false;
  RunObserver* observer_ = nullptr;
};

// Keyboard lines from standard input, read a byte at a time so that nothing beyond
// the line is taken from programs that read the keyboard after the driver. A Ctrl-Z
// ends the input, as on the DOS console: the text before it is the last line, and the
// rest of the line it stands on (as far as a typed line goes) is read past.
// With an observer, the run trace is told each line read. Keys typed at the terminal
// while a DOS program ran that it did not read (`typeahead`) are read first, a line at a
// time, as DOS's prompt took what waited in the keyboard buffer.
class StandardInputLineSource : public LineSource {
 public:
  // While the driver waits for the keyboard the user may change any file:
  // `after_each_wait` is called whenever a read returns.
  explicit StandardInputLineSource(RunObserver* observer = nullptr, std::function<void()> after_each_wait = {},
                                   dosbox::Typeahead* typeahead = &dosbox::terminal_typeahead());
};

}  // namespace korvanel
