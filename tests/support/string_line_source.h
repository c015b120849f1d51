// Lines from an in-memory text, by the line rules of driver/line_source.h: the keyboard
// and the files of unit tests, fuzz targets and benchmarks.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "driver/line_source.h"

namespace korvanel {

class StringBytes : public ByteSource {
 public:
  explicit StringBytes(std::string text) : text_(std::move(text)) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min(capacity, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string text = {})
      : LineSource(std::make_unique<StringBytes>(std::move(text))) {}
};

}  // namespace korvanel
