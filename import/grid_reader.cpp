#include "import/grid_reader.h"

#include <algorithm>
#include <cstring>

#include "driver/free_format.h"
#include "driver/file_names.h"
#include "driver/runtime_error.h"
#include "import/grid_geometry.h"
#include "import/input_file.h"

namespace korvanel {
namespace {

constexpr int kOpenLocation = 211;
constexpr int kSecondRecordLocation = 214;
constexpr int kCodeGroupLocation = 216;
// The close (location 218) of a file that was only read cannot fail here.

// Reads past one code group. The lines are read one at a time, so a group count far
// beyond the file's size ends at the file's end with its report instead of running on.
void read_code_group(LineSource& file, std::int32_t ny, std::string& line) {
  const std::int64_t lines = code_group_lines(ny);
  std::int64_t codes_left = std::max<std::int64_t>(ny, 0);
  for (std::int64_t k = 0; k < lines; ++k) {
    const auto fields = static_cast<std::size_t>(std::min<std::int64_t>(codes_left, kCodesPerLine));
    if (const LineSource::Status status = file.next_line(line, fields); status != LineSource::Status::Line)
      throw line_read_error(status, kCodeGroupLocation, file_names::kIzvor);
    if (!code_fields_readable(line, fields))
      throw RuntimeError(kCodeGroupLocation, kBadCharacterInNumber, IoStatement::Read,
                         file_names::kIzvor);
    codes_left -= static_cast<std::int64_t>(fields);
  }
}

bool is_code(char c) { return c == ' ' || (c >= '0' && c <= '9'); }

// Whether each of the eight bytes is a digit or a blank. Every sum below stays within
// its byte (the bytes are below 0x80 by then), so each byte's top bit answers for it.
bool eight_codes(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x80 * kOnes;
  constexpr std::uint64_t kLowBits = 0x7F * kOnes;
  if (bytes & kTopBits) return false;
  // Top bit set where '0' <= byte (byte + 0x50 >= 0x80) and byte <= '9' (byte + 0x46 < 0x80).
  const std::uint64_t digit = (bytes + 0x50 * kOnes) & ~(bytes + 0x46 * kOnes);
  // Top bit set where the byte is a blank: where the byte XOR blank is zero.
  const std::uint64_t apart = bytes ^ (' ' * kOnes);
  const std::uint64_t blank = ~(((apart & kLowBits) + kLowBits) | apart);
  return ((digit | blank) & kTopBits) == kTopBits;
}

}  // namespace

std::int64_t code_group_lines(std::int32_t ny) {
  if (ny <= 0) return 1;
  return (static_cast<std::int64_t>(ny) + kCodesPerLine - 1) / kCodesPerLine;
}

bool code_fields_readable(std::string_view line, std::size_t fields) {
  const std::string_view supplied = line.substr(0, std::min(fields, line.size()));
  // A grid of a million nodes is a megabyte of codes, nearly all of them good, so they
  // are checked eight at a time.
  std::size_t i = 0;
  for (; i + 8 <= supplied.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, supplied.data() + i, 8);
    if (!eight_codes(eight)) return false;
  }
  for (; i < supplied.size(); ++i)
    if (!is_code(supplied[i])) return false;
  return true;
}

std::optional<GridDescription> read_source_grid_records(LineSource& file) {
  GridDescription grid;
  std::int32_t third_integer = 0;  // not used
  const FreeFormatTarget first[] = {&grid.nx, &grid.ny, &third_integer,
                                    &grid.xmin, &grid.xmax, &grid.ymin};
  if (read_free_format(file, first) != FreeFormatStatus::Ok) return std::nullopt;

  std::int32_t second_record = 0;  // not used
  const FreeFormatTarget second[] = {&second_record};
  const FreeFormatStatus status = read_free_format(file, second);
  if (status != FreeFormatStatus::Ok)
    throw RuntimeError(kSecondRecordLocation, error_number(status), IoStatement::Read,
                       file_names::kIzvor);

  std::string line;
  for (std::int64_t i = 1; i <= grid.nx; ++i) read_code_group(file, grid.ny, line);

  grid.dx = cell_size(grid.xmin, grid.xmax, grid.nx);
  return grid;
}

std::optional<GridDescription> read_source_grid(FileSystem& files) {
  return read_source_grid_records(*open_for_reading_or_report(files, file_names::kIzvor, kOpenLocation));
}

}  // namespace korvanel
