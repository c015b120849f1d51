#include "import/measurement_file.h"

#include <array>
#include <cstdio>

#include "driver/runtime_error.h"
#include "import/row_tokenizer.h"

namespace korvanel {
namespace {

constexpr int kLimitMessageLocation = 176;
constexpr int kRowErrorLocation = 284;
// The close (location 198) of a file that was only read cannot fail here.

constexpr std::string_view kLimitMessage = " The number of data cannot exceed: ";
constexpr std::string_view kRowErrorMessage = " Incorrect data in the row: ";
constexpr std::string_view kFileNameQuestion = " File name missing or blank - please enter file name";
constexpr std::string_view kFileNameUnitPrompt = " UNIT 13? ";
// The keyboard answer to the file name question is read into 81 characters.
constexpr std::size_t kFileNameAnswerLength = 81;
// The question is no statement of the driver, so a failed write is never reported.
constexpr int kNoLocation = 0;

// An integer right-aligned in 4 columns.
std::string in_four_columns(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  return text;
}

std::string_view without_surrounding_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

MeasurementReadResult row_error(Console& console, int line_number) {
  console.write_record("", kRowErrorLocation);
  console.write_record("", kRowErrorLocation);
  console.write_record(std::string(kRowErrorMessage) + in_four_columns(line_number) + ".",
                       kRowErrorLocation);
  return MeasurementReadResult::RowError;
}

// The question the run-time library asks when a file to be opened has a blank name.
// It is the library's own prompt, not a record of the driver: it has no location of
// its own, and a screen that cannot be written does not stop it, since only the
// keyboard answer matters. It is given to the console as two records so that a line
// end still owed by the driver's last record comes first, the two lines of the
// question are "File name missing or blank - please enter file name" and "UNIT 13? ",
// and the second stays open for the answer typed behind it.
void ask_for_file_name(Console& console) {
  try {
    console.write_record(kFileNameQuestion, kNoLocation);
    console.write_record(kFileNameUnitPrompt, kNoLocation);
  } catch (const RuntimeError&) {
  }
}

}  // namespace

RowClassification classify_row(std::string_view line_buffer) {
  const auto column = [&](std::size_t n) { return n <= line_buffer.size() ? line_buffer[n - 1] : ' '; };
  switch (column(1)) {
    case 'S':
      if (column(2) == ',') return {RowClass::PointRow, 2};
      if (column(2) == 'W' && column(3) == ',') return {RowClass::Skipped, 0};
      return {RowClass::Incorrect, 0};
    case 'B':
      if (column(2) == 'C') return {RowClass::Skipped, 0};
      if (column(3) == ',') return {RowClass::PointRow, 3};
      return {RowClass::Incorrect, 0};
    default:
      return {RowClass::Skipped, 0};
  }
}

std::string remove_row_tag(std::string_view line_buffer, std::size_t tag_length) {
  std::string shifted(line_buffer.substr(std::min(tag_length, line_buffer.size())));
  shifted.resize(line_buffer.size(), ' ');
  return shifted;
}

MeasurementReadResult read_measurement_points(LineSource& file, Console& console,
                                              MeasurementPointTable& table) {
  table.points.clear();
  std::string line;
  // The heading, ignored; an empty file simply has no points.
  switch (file.next_line(line, 0)) {
    case LineSource::Status::Line:
      break;
    case LineSource::Status::End:
      return MeasurementReadResult::Complete;
    case LineSource::Status::Failure:
      return row_error(console, 1);
  }

  int line_number = 1;
  for (int pass = 1; pass <= kMeasurementPasses; ++pass) {
    const LineSource::Status status = file.next_line(line, kLineBufferLength);
    if (status == LineSource::Status::End) break;
    if (status == LineSource::Status::Failure) return row_error(console, line_number + 1);
    ++line_number;

    const std::string line_buffer = fixed_field(line, kLineBufferLength);
    const RowClassification row = classify_row(line_buffer);
    if (row.row_class == RowClass::Skipped) continue;
    if (row.row_class == RowClass::Incorrect) return row_error(console, line_number);

    std::array<float, 3> values{};
    if (tokenize_row(remove_row_tag(line_buffer, row.tag_length), kLineBufferLength, 3, values) != 0)
      return row_error(console, line_number);
    // Only a readable point row beyond the capacity reaches the limit; the rest of the
    // file is then not read.
    if (table.points.size() == kMeasurementPointCapacity) {
      console.write_record(std::string(kLimitMessage) +
                               in_four_columns(static_cast<int>(kMeasurementPointCapacity)),
                           kLimitMessageLocation);
      break;
    }
    table.points.push_back({values[0], values[1], values[2]});
  }
  return MeasurementReadResult::Complete;
}

std::optional<std::string> measurement_file_name(const DomainDescription& domain,
                                                 const std::optional<std::string>& first_argument,
                                                 Console& console) {
  const std::string_view name = without_surrounding_blanks(domain.measurement_file_name);
  if (!name.empty()) return std::string(name);
  if (first_argument) return std::string(without_surrounding_blanks(*first_argument));
  for (;;) {
    ask_for_file_name(console);
    std::string answer;
    // The end of the keyboard input leaves the file unnamed, so it cannot be opened.
    if (console.read_line(answer, kFileNameAnswerLength) != LineSource::Status::Line) return std::nullopt;
    const std::string_view given = without_surrounding_blanks(answer);
    if (!given.empty()) return std::string(given);
  }
}

std::optional<ImportOutcome> read_measurement_file(ImportContext& context,
                                                   const DomainDescription& domain,
                                                   MeasurementPointTable& table) {
  table.points.clear();
  const std::optional<std::string> name =
      measurement_file_name(domain, context.first_argument, context.console);
  if (!name) return ImportOutcome::ImmediateStop;
  FileSystem::OpenError error = FileSystem::OpenError::None;
  // Whatever keeps the file from being opened (no such file, a directory, no access),
  // the driver stops at once, silently, and leaves every file in place.
  std::unique_ptr<LineSource> file = context.files.open_for_reading(*name, error);
  if (!file) return ImportOutcome::ImmediateStop;
  if (read_measurement_points(*file, context.console, table) == MeasurementReadResult::RowError)
    return ImportOutcome::WipeAndStop;
  return std::nullopt;
}

}  // namespace korvanel
