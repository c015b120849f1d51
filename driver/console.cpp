#include "driver/console.h"

#include <unistd.h>

#include <cerrno>

#include "driver/runtime_error.h"
#include "interp/dos_names.h"

namespace korvanel {

void Console::write_record(std::string_view record, int location) {
  if (line_end_owed_) screen_ << '\n';
  // The control character is not displayed; an empty record is a single blank.
  if (record.size() > 1) screen_ << record.substr(1);
  line_end_owed_ = true;
  // Each record goes out at once, so that a screen that cannot be written (a full
  // disk behind a redirection, a closed output) is noticed at the record that failed.
  screen_.flush();
  if (!screen_) throw RuntimeError(location, kWriteFailure, IoStatement::Write, kConsoleUnit);
}

LineSource::Status Console::read_line(std::string& line) {
  screen_.flush();
  line_end_owed_ = false;
  return keyboard_.next_line(line);
}

void Console::finish() {
  if (line_end_owed_) screen_ << '\n';
  line_end_owed_ = false;
  screen_.flush();
}

LineSource::Status StandardInputLineSource::next_line(std::string& line) {
  // While the driver waits for the keyboard the user may change any file.
  struct AfterTheWait {
    ~AfterTheWait() { kcmd::note_directory_change(); }
  } after_the_wait;
  if (ended_) return Status::End;
  std::string raw;
  for (;;) {
    char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return raw.empty() ? Status::Failure : (line = line_text(raw), Status::Line);
    if (n == 0) {
      ended_ = true;
      if (raw.empty()) return Status::End;
      break;
    }
    if (c == '\n') break;
    if (c == '\x1a') {
      ended_ = true;
      if (raw.empty()) return Status::End;
      break;
    }
    raw.push_back(c);
  }
  line = line_text(raw);
  return Status::Line;
}

}  // namespace korvanel
