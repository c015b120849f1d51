// Lines from an in-memory text, by the line rules of driver/line_source.h: the keyboard
// and the files of unit tests, fuzz targets and benchmarks.
#pragma once

#include <string>
#include <string_view>

#include "driver/line_source.h"

namespace korvanel {

class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string text) : text_(std::move(text)) {}
  Status next_line(std::string& line) override {
    if (position_ >= text_.size()) return Status::End;
    std::size_t end = text_.find('\n', position_);
    if (end == std::string::npos) end = text_.size();
    line = line_text(std::string_view(text_).substr(position_, end - position_));
    position_ = end + 1;
    return Status::Line;
  }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace korvanel
