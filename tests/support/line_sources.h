// Line sources for unit tests: a text whose reading fails where it ends, as when the
// operating system refuses a read, and a text that counts the bytes taken from it.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "driver/line_source.h"

namespace korvanel::testing {

class TestBytes : public ByteSource {
 public:
  TestBytes(std::string text, bool fail_at_end, std::size_t* taken)
      : text_(std::move(text)), fail_at_end_(fail_at_end), taken_(taken) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, text_.size() - position_);
    if (n == 0) return fail_at_end_ ? -1 : 0;
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    if (taken_) *taken_ = position_;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  std::size_t position_ = 0;
  bool fail_at_end_;
  std::size_t* taken_;
};

// The lines of `text`, then a read failure in place of the end of the input.
class FailingAfterText : public LineSource {
 public:
  explicit FailingAfterText(std::string text)
      : LineSource(std::make_unique<TestBytes>(std::move(text), true, nullptr)) {}
};

// The lines of `text`, read a byte at a time; `taken` is how many bytes were read.
class CountingBytes : public LineSource {
 public:
  explicit CountingBytes(std::string text)
      : LineSource(std::make_unique<TestBytes>(std::move(text), false, &taken), 1) {}
  std::size_t taken = 0;
};

inline std::string repeated_lines(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line + "\n";
  return text;
}

}  // namespace korvanel::testing
