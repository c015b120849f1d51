// Lines of a text read by the driver: the keyboard, DOMAIN.AUX, IZVOR.AUX and the
// measurement file. A line ends at a line feed; its text ends at its first carriage
// return or line feed, so CR LF and LF alone both end a line and whatever stands
// between a CR and the next LF is dropped. A last line without a line end still counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvanel {

class LineSource {
 public:
  enum class Status { Line, End, Failure };
  virtual ~LineSource() = default;
  virtual Status next_line(std::string& line) = 0;
};

// The text of one raw line (without its line feed), cut at its first carriage return.
inline std::string_view line_text(std::string_view raw) { return raw.substr(0, raw.find('\r')); }

// A fixed-length text read from a line: cut to n characters or filled with blanks.
inline std::string fixed_field(std::string_view line, std::size_t n) {
  std::string field(line.substr(0, n));
  field.resize(n, ' ');
  return field;
}
}  // namespace korvanel
