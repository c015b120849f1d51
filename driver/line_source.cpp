#include "driver/line_source.h"

#include <algorithm>
#include <cstring>

namespace korvanel {

LineSource::LineSource(std::unique_ptr<ByteSource> bytes, std::size_t block_size)
    : bytes_(std::move(bytes)), buffer_(std::max<std::size_t>(block_size, 1)) {}

bool LineSource::refill() {
  if (at_end_ || failed_) return false;
  const std::ptrdiff_t n = bytes_->read(buffer_.data(), buffer_.size());
  if (n < 0) {
    failed_ = true;
    return false;
  }
  if (n == 0) {
    at_end_ = true;
    return false;
  }
  position_ = 0;
  filled_ = static_cast<std::size_t>(n);
  return true;
}

int LineSource::next_byte() {
  if (position_ == filled_ && !refill()) return failed_ ? kFailure : kEnd;
  return static_cast<unsigned char>(buffer_[position_++]);
}

LineSource::Status LineSource::skip_to_line_feed() {
  for (;;) {
    if (position_ == filled_ && !refill()) break;
    const char* start = buffer_.data() + position_;
    const std::size_t left = filled_ - position_;
    if (const void* line_feed = std::memchr(start, '\n', left)) {
      position_ += static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) + 1;
      return Status::Line;
    }
    position_ = filled_;
  }
  // A failure while reading past a line fails that line; the end of the input simply
  // ends it.
  return failed_ ? Status::Failure : Status::Line;
}

LineSource::Next LineSource::next_character(char& c) {
  const int byte = next_byte();
  if (byte == kFailure) return Next::Failure;
  if (byte == kEnd) {
    if (!within_line_) return Next::End;
    within_line_ = false;  // a last line without a line end
    return Next::LineEnd;
  }
  if (byte == '\n' || byte == '\r') {
    within_line_ = false;
    if (byte == '\r' && skip_to_line_feed() == Status::Failure) return Next::Failure;
    return Next::LineEnd;
  }
  within_line_ = true;
  c = static_cast<char>(byte);
  return Next::Character;
}

LineSource::Status LineSource::next_line(std::string& line, std::size_t keep) {
  line.clear();
  char c;
  Next next = next_character(c);
  if (next == Next::End) return Status::End;
  while (next == Next::Character) {
    if (line.size() == keep) return skip_rest_of_line();
    line.push_back(c);
    next = next_character(c);
  }
  return next == Next::Failure ? Status::Failure : Status::Line;
}

LineSource::Status LineSource::skip_rest_of_line() {
  if (!within_line_) return Status::Line;
  within_line_ = false;
  return skip_to_line_feed();
}

}  // namespace korvanel
