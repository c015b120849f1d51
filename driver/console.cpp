#include "driver/console.h"

#include <cstdio>

#include "dosfs/file_descriptors.h"
#include "driver/driver.h"
#include "driver/keyboard_wait.h"
#include "driver/run_observer.h"
#include "driver/runtime_error.h"

namespace korvanel {
namespace {

// A terminal hands over a typed line of at most a few thousand bytes (Linux's line
// buffer holds 4095 and the line end; DOS took 127 characters), so reading this far
// past a wrong answer takes the rest of any typed line, while input without line ends
// (a device such as /dev/zero) still ends the driver at once.
constexpr std::size_t kLongestTypedLine = 65536;

}  // namespace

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

FreeFormatStatus Console::read_record(std::span<const FreeFormatTarget> targets) {
  screen_.flush();
  line_end_owed_ = false;
  const FreeFormatStatus status = read_free_format(keyboard_, targets);
  if (status != FreeFormatStatus::BadCharacter && status != FreeFormatStatus::IntegerTooLarge) return status;
  // A line that cannot be read to its end is a failed read before it is a bad answer.
  if (keyboard_.skip_rest_of_line(kLongestTypedLine) == LineSource::Status::Failure)
    return FreeFormatStatus::ReadFailure;
  return status;
}

void Console::finish() {
  if (line_end_owed_) screen_ << '\n';
  line_end_owed_ = false;
  screen_.flush();
}

namespace {

class StandardInputBytes : public ByteSource {
 public:
  StandardInputBytes(std::function<void()> after_each_wait, dosbox::Typeahead* typeahead)
      : after_each_wait_(std::move(after_each_wait)), typeahead_(typeahead) {}

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    struct AfterTheWait {
      const std::function<void()>& tell;
      ~AfterTheWait() {
        if (tell) tell();
      }
    } after_the_wait{after_each_wait_};
    if (ended_ || capacity == 0) return 0;
    // Ctrl-C at a prompt stops the run there (driver.h). Keys typed ahead are there
    // already: no wait for them.
    if (!typed_ahead() && wait_for_keyboard(dosfs::descriptor_of(stdin)) == KeyboardWait::Interrupted)
      throw StoppedByCtrlC{.at_prompt = true};
    const std::ptrdiff_t n = read_byte(*buffer);
    if (n == 1 && *buffer == '\x1a') {
      // The line was typed whole before the Ctrl-Z in it was seen: what follows on it
      // goes with the driver's input, not to the next program.
      ended_ = true;
      char rest = 0;
      for (std::size_t taken = 0; taken < kLongestTypedLine && rest != '\n' && read_byte(rest) == 1; ++taken) {
      }
      return 0;
    }
    return n;
  }

 private:
  // What was typed while a DOS program ran and it did not read comes first, as it
  // waited in DOS's keyboard buffer for the next reader; the terminal never echoed it,
  // and the driver writes nothing for a keyboard read.
  bool typed_ahead() {
    if (typed_ahead_.empty() && typeahead_) typed_ahead_ = typeahead_->take_line();
    return !typed_ahead_.empty();
  }
  std::ptrdiff_t read_byte(char& byte) {
    if (typed_ahead()) {
      byte = typed_ahead_.front();
      typed_ahead_.erase(0, 1);
      return 1;
    }
    return dosfs::read_some(dosfs::descriptor_of(stdin), &byte, 1);
  }

  std::function<void()> after_each_wait_;
  dosbox::Typeahead* typeahead_;
  std::string typed_ahead_;  // a line taken from the typeahead, not read yet
  bool ended_ = false;
};

}  // namespace

namespace {

std::unique_ptr<ByteSource> keyboard_bytes(RunObserver* observer, std::function<void()> after_each_wait,
                                           dosbox::Typeahead* typeahead) {
  auto bytes = std::make_unique<StandardInputBytes>(std::move(after_each_wait), typeahead);
  if (!observer) return bytes;
  return std::make_unique<ObservedKeyboardBytes>(std::move(bytes), *observer);
}

}  // namespace

StandardInputLineSource::StandardInputLineSource(RunObserver* observer, std::function<void()> after_each_wait,
                                                 dosbox::Typeahead* typeahead)
    : LineSource(keyboard_bytes(observer, std::move(after_each_wait), typeahead), /*block_size=*/1) {}

}  // namespace korvanel
