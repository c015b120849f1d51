#include "driver/console.h"

#include <unistd.h>

#include <cerrno>

#include "driver/run_observer.h"
#include "driver/runtime_error.h"

namespace korvanel {

void Console::write_record(std::string_view record, int location) {
  if (line_end_owed_) screen_ << '\n';
  // The control character is not displayed; an empty record is a single blank.
  if (record.size() > 1) screen_ << record.substr(1);
  line_end_owed_ = true;
  // Each record goes out at once, so that a screen that cannot be written (a full
  // disk behind a redirection, a closed output) is noticed at the record that failed.
  screen_.flush();
  if (observer_) observer_->record_written(record);
  if (!screen_) throw RuntimeError(location, kWriteFailure, IoStatement::Write, kConsoleUnit);
}

LineSource::Status Console::read_line(std::string& line, std::size_t keep) {
  screen_.flush();
  line_end_owed_ = false;
  return keyboard_.next_line(line, keep);
}

void Console::finish() {
  if (line_end_owed_) screen_ << '\n';
  line_end_owed_ = false;
  screen_.flush();
}

namespace {

class StandardInputBytes : public ByteSource {
 public:
  explicit StandardInputBytes(std::function<void()> after_each_wait)
      : after_each_wait_(std::move(after_each_wait)) {}

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    struct AfterTheWait {
      const std::function<void()>& tell;
      ~AfterTheWait() {
        if (tell) tell();
      }
    } after_the_wait{after_each_wait_};
    if (ended_ || capacity == 0) return 0;
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n == 1 && *buffer == '\x1a') {
        ended_ = true;
        return 0;
      }
      return n;
    }
  }

 private:
  std::function<void()> after_each_wait_;
  bool ended_ = false;
};

}  // namespace

namespace {

std::unique_ptr<ByteSource> keyboard_bytes(RunObserver* observer, std::function<void()> after_each_wait) {
  auto bytes = std::make_unique<StandardInputBytes>(std::move(after_each_wait));
  if (!observer) return bytes;
  return std::make_unique<ObservedKeyboardBytes>(std::move(bytes), *observer);
}

}  // namespace

StandardInputLineSource::StandardInputLineSource(RunObserver* observer, std::function<void()> after_each_wait)
    : LineSource(keyboard_bytes(observer, std::move(after_each_wait)), /*block_size=*/1) {}

}  // namespace korvanel
