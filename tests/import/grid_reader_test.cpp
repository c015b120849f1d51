#include "import/grid_reader.h"

#include <gtest/gtest.h>

#include <climits>

#include "driver/runtime_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/line_sources.h"
#include "tests/support/visible.h"
#include "tests/support/run_time_report.h"

namespace korvanel {
namespace {

using testing::visible;
using testing::repeated;
using testing::report_of;

using testing::FakeFileSystem;

std::optional<GridDescription> read_grid(const std::string& contents) {
  FakeFileSystem files;
  files.put("IZVOR.AUX", contents);
  return read_source_grid(files);
}

TEST(GridReader, LinesOfACodeGroup) {
  const std::pair<std::int32_t, std::int64_t> cases[] = {
      {INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {80, 1}, {81, 2}, {160, 2}, {161, 3},
      {INT_MAX, 26843546},
  };
  for (auto [ny, lines] : cases) EXPECT_EQ(code_group_lines(ny), lines) << "NY " << ny;
}

TEST(GridReader, CodeFields) {
  struct Case {
    std::string line;
    std::size_t fields;
    bool readable;
  };
  const Case cases[] = {
      {"0123456789", 10, true}, {"1 3", 3, true},  {"", 80, true},    {"12", 80, true},
      {"12a", 2, true},         {"12a", 3, false}, {"1+3", 3, false}, {"1-", 2, false},
      {"1.", 2, false},         {"1\t", 2, false}, {"A", 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_fields_readable(c.line, c.fields), c.readable) << visible(c.line) << " " << c.fields;

  // Every byte value in every field of a full line: only digits and blanks are codes.
  for (int byte = 0; byte < 256; ++byte) {
    const bool code = byte == ' ' || (byte >= '0' && byte <= '9');
    for (std::size_t field = 0; field < kCodesPerLine; ++field) {
      std::string line(kCodesPerLine, '5');
      line[field] = static_cast<char>(byte);
      ASSERT_EQ(code_fields_readable(line, kCodesPerLine), code) << "byte " << byte << " field " << field;
      ASSERT_TRUE(code_fields_readable(line, field)) << "byte " << byte << " field " << field;
    }
  }
}

TEST(GridReader, ReadsSizePositionAndCellSize) {
  // NY = 81: two lines a group, the second supplying one code; what follows a line's
  // last field and the last group is not looked at.
  const std::string group = std::string(80, '1') + "x\n" + "2x\n";
  const auto grid = read_grid("3 81 9 0. 10. 5.\n7\n" + repeated(group, 3) + "junk\n");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->nx, 3);
  EXPECT_EQ(grid->ny, 81);
  EXPECT_EQ(grid->xmin, 0.0f);
  EXPECT_EQ(grid->xmax, 10.0f);
  EXPECT_EQ(grid->ymin, 5.0f);
  EXPECT_EQ(grid->dx, 5.0f);
}

TEST(GridReader, GroupShapes) {
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {"NY = 80, one line a group", "2 80 0 0 1 0\n0\n" + repeated(std::string(80, '9') + "\n", 2) + "?"},
      {"NY = 5, 80-character lines", "2 5 0 0 1 0\n0\n" + repeated("12345abc\n", 2)},
      {"short and empty lines give 0", "2 30 0 0 1 0\n0\n12\n\n"},
      {"NY <= 0, one line read past", "2 -3 0 0 1 0\n0\nabc\nxyz\n"},
      {"NX = 0, no group", "0 5 0 0 1 0\n0\nabc\n"},
      {"NX < 0, no group", "-4 5 0 0 1 0\n0\n"},
      {"record 2 on the line after record 1, groups after it", "1 3\n0 0 1 0\n\n5 junk\n123\n"},
  };
  for (const Case& c : cases) EXPECT_NO_THROW(EXPECT_TRUE(read_grid(c.contents)) << c.what) << c.what;
}

TEST(GridReader, NullValuesLeaveZero) {
  const auto grid = read_grid("3,,1,2.,4./\n0\n\n\n\n");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->ny, 0);
  EXPECT_EQ(grid->xmin, 2.0f);
  EXPECT_EQ(grid->ymin, 0.0f);
  EXPECT_EQ(grid->dx, 1.0f);
}

TEST(GridReader, NoGroupGivesANegativeCellSize) {
  const auto grid = read_grid("0 5 0 0. 10. 0.\n0\n");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->dx, -10.0f);
}

TEST(GridReader, UnreadableFirstRecordWipesWithoutAReport) {
  const std::string cases[] = {"", "3 5 0 0. 10.\n", "3 5 0 0. 10.", "3 x 0 0 1 0\n0\n",
                               "3.5 5 0 0 1 0\n0\n", "99999999999 5 0 0 1 0\n0\n"};
  for (const std::string& contents : cases)
    EXPECT_NO_THROW(EXPECT_FALSE(read_grid(contents)) << visible(contents)) << visible(contents);
}

TEST(GridReader, OtherFailuresEndWithTheRunTimeErrorReport) {
  struct Case {
    const char* what;
    std::optional<std::string> contents;  // nullopt: no IZVOR.AUX
    std::string report;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "\nKORVANEL(211) : run-time error F6416: OPEN(IZVOR.AUX)\n\n"},
      {"record 2 missing", "2 5 0 0 1 0\n", "\nKORVANEL(214) : run-time error F6501: READ(IZVOR.AUX)\n\n"},
      {"record 2 a letter", "2 5 0 0 1 0\nx\n",
       "\nKORVANEL(214) : run-time error F6101: READ(IZVOR.AUX)\n\n"},
      {"record 2 a real", "2 5 0 0 1 0\n1.5\n",
       "\nKORVANEL(214) : run-time error F6101: READ(IZVOR.AUX)\n\n"},
      {"record 2 too large", "2 5 0 0 1 0\n3000000000\n",
       "\nKORVANEL(214) : run-time error F6100: READ(IZVOR.AUX)\n\n"},
      {"group missing", "2 5 0 0 1 0\n0\n12345\n",
       "\nKORVANEL(216) : run-time error F6501: READ(IZVOR.AUX)\n\n"},
      {"second line of a group missing", "1 81 0 0 1 0\n0\n1\n",
       "\nKORVANEL(216) : run-time error F6501: READ(IZVOR.AUX)\n\n"},
      {"a letter", "2 5 0 0 1 0\n0\n12345\n12a45\n",
       "\nKORVANEL(216) : run-time error F6101: READ(IZVOR.AUX)\n\n"},
      {"a sign", "2 5 0 0 1 0\n0\n-1\n", "\nKORVANEL(216) : run-time error F6101: READ(IZVOR.AUX)\n\n"},
      {"NX far beyond the file", "2147483647 5 0 0 1 0\n0\n1\n2\n3\n",
       "\nKORVANEL(216) : run-time error F6501: READ(IZVOR.AUX)\n\n"},
      {"NY far beyond the file", "2 2147483647 0 0 1 0\n0\n1\n2\n3\n",
       "\nKORVANEL(216) : run-time error F6501: READ(IZVOR.AUX)\n\n"},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    if (c.contents) files.put("IZVOR.AUX", *c.contents);
    EXPECT_EQ(report_of([&] { read_source_grid(files); }), c.report) << c.what;
  }

  FakeFileSystem files;
  files.put("IZVOR.AUX", "1 1 0 0 1 0\n0\n1\n");
  files.unreadable.insert("IZVOR.AUX");
  EXPECT_EQ(report_of([&] { read_source_grid(files); }),
            "\nKORVANEL(211) : run-time error F6500: OPEN(IZVOR.AUX)\n\n");

  testing::FailingAfterText failing_record_2(testing::repeated_lines("2 5 0 0 1 0", 1));
  EXPECT_EQ(report_of([&] { read_source_grid_records(failing_record_2); }),
            "\nKORVANEL(214) : run-time error F6500: READ(IZVOR.AUX)\n\n");
  testing::FailingAfterText failing_group_2(testing::repeated_lines("2 5 0 0 1 0", 3));
  EXPECT_EQ(report_of([&] { read_source_grid_records(failing_group_2); }),
            "\nKORVANEL(216) : run-time error F6500: READ(IZVOR.AUX)\n\n");
}

}  // namespace
}  // namespace korvanel
