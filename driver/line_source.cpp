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

// The same as taking next_character() until the line ends, a block at a time: the
// import reads a million code characters of IZVOR.AUX this way.
LineSource::Status LineSource::next_line(std::string& line, std::size_t keep) {
  line.clear();
  for (;;) {
    if (position_ == filled_ && !refill()) {
      if (failed_) return Status::Failure;
      if (!within_line_) return Status::End;
      within_line_ = false;  // a last line without a line end
      return Status::Line;
    }
    const char* const start = buffer_.data() + position_;
    const std::size_t room = keep - line.size();
    // Only the kept columns and one more need looking at: past them the line is
    // read past to its line feed anyway.
    const std::size_t looked_at = std::min(filled_ - position_, room + 1);
    const char* const line_feed = static_cast<const char*>(std::memchr(start, '\n', looked_at));
    const char* const before_line_feed = line_feed ? line_feed : start + looked_at;
    const char* const carriage_return =
        static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(before_line_feed - start)));
    const char* const text_end = carriage_return ? carriage_return : before_line_feed;
    const bool line_ends_here = carriage_return || line_feed;
    const std::size_t characters = static_cast<std::size_t>(text_end - start);
    if (characters > room) {
      // More than the reader keeps: the rest of the line streams by unkept.
      line.append(start, room);
      position_ += room;
      within_line_ = false;
      return skip_to_line_feed();
    }
    line.append(start, characters);
    position_ += characters;
    if (!line_ends_here) {  // the block ends within the line
      within_line_ = within_line_ || characters > 0;
      continue;
    }
    ++position_;  // the CR or LF that ends the line's text
    within_line_ = false;
    if (*text_end == '\r' && skip_to_line_feed() == Status::Failure) return Status::Failure;
    return Status::Line;
  }
}

LineSource::Status LineSource::skip_rest_of_line() {
  if (!within_line_) return Status::Line;
  within_line_ = false;
  return skip_to_line_feed();
}

LineSource::Status LineSource::skip_rest_of_line(std::size_t at_most) {
  for (std::size_t taken = 0; within_line_ && taken < at_most; ++taken) {
    const int byte = next_byte();
    if (byte == kFailure) return Status::Failure;
    if (byte == kEnd || byte == '\n') within_line_ = false;
  }
  return Status::Line;
}

}  // namespace korvanel
