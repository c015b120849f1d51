// Lines of a text read by the driver: the keyboard, DOMAIN.AUX, IZVOR.AUX and the
// measurement file. A line ends at a line feed; its text ends at its first carriage
// return or line feed, so CR LF and LF alone both end a line and whatever stands
// between a CR and the next LF is dropped. A last line without a line end still counts.
//
// Memory stays flat whatever the input: a reader takes a line's text a character at a
// time, or keeps only the columns it reads (80 of a measurement line, 30 of the name
// line), and the rest of the line streams by unkept, however long it is.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel {

// Where the bytes come from: a file, the keyboard, a text in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `capacity` bytes into `buffer`: how many were read, 0 at the end of the
  // input, -1 when the read failed.
  virtual std::ptrdiff_t read(char* buffer, std::size_t capacity) = 0;
};

class LineSource {
 public:
  enum class Status { Line, End, Failure };
  // What comes next in the text: a character of the current line, the end of the
  // current line, the end of the input (no further line), or a failed read.
  enum class Next { Character, LineEnd, End, Failure };

  // Reads `bytes` in blocks of `block_size` (1 for the keyboard, which must leave
  // whatever follows the line to the programs that read it next).
  explicit LineSource(std::unique_ptr<ByteSource> bytes, std::size_t block_size = 65536);
  virtual ~LineSource() = default;

  // One line: the first `keep` characters of its text go to `line`, the rest of the
  // line is read past.
  Status next_line(std::string& line, std::size_t keep);

  // The next character of the current line's text, or what ends it.
  Next next_character(char& c);

  // Reads past the rest of the current line, its line end included. Nothing is read
  // when no line has been begun (after a line end, or at the start).
  Status skip_rest_of_line();
  // The same, but reads past no more than `at_most` bytes: the line goes on unread
  // beyond them.
  Status skip_rest_of_line(std::size_t at_most);

 private:
  static constexpr int kEnd = -1;
  static constexpr int kFailure = -2;
  // The next byte, kEnd or kFailure.
  int next_byte();
  bool refill();
  // Reads up to and including the next line feed, or to the end of the input.
  Status skip_to_line_feed();

  std::unique_ptr<ByteSource> bytes_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool within_line_ = false;  // characters of a line taken, its end not yet
};

// A fixed-length text read from a line: cut to n characters or filled with blanks.
inline std::string fixed_field(std::string_view line, std::size_t n) {
  std::string field(line.substr(0, n));
  field.resize(n, ' ');
  return field;
}
}  // namespace korvanel
