#include "import/domain_description.h"

#include <gtest/gtest.h>

#include "driver/runtime_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/line_sources.h"
#include "tests/support/run_time_report.h"

namespace korvanel {
namespace {

using testing::FakeFileSystem;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

DomainDescription read_from(const std::string& contents) {
  FakeFileSystem files;
  files.put("DOMAIN.AUX", contents);
  return read_domain_description(files);
}

TEST(DomainDescription, ReadsTheThreeRecords) {
  const DomainDescription domain = read_from("points.dat\n7 8 0.6 0.8 2.5\n100. 55 -20.5\nrest\n");
  EXPECT_EQ(domain.measurement_file_name, "points.dat" + std::string(20, ' '));
  EXPECT_EQ(domain.first_domain_integer, 7);
  EXPECT_EQ(domain.second_domain_integer, 8);
  EXPECT_EQ(domain.rotation_cosine, 0.6f);
  EXPECT_EQ(domain.rotation_sine, 0.8f);
  EXPECT_EQ(domain.scale_factor, 2.5f);
  EXPECT_EQ(domain.pivot_x, 100.0f);
  EXPECT_EQ(domain.middle_pivot_value, 55.0f);
  EXPECT_EQ(domain.pivot_y, -20.5f);
}

TEST(DomainDescription, NameIsTheFirstThirtyCharacters) {
  struct Case {
    std::string line;
    std::string name;
  };
  const Case cases[] = {
      {"C:\\DATA\\MEASURED\\SPRING\\POINTS.DAT", "C:\\DATA\\MEASURED\\SPRING\\POINTS"},
      {"  pts.dat\r", "  pts.dat" + std::string(21, ' ')},
      {"", std::string(30, ' ')},
  };
  for (const Case& c : cases) {
    const DomainDescription domain = read_from(c.line + "\n1 2 1 0 1\n0 0 0\n");
    EXPECT_EQ(quoted(domain.measurement_file_name), quoted(c.name)) << "line " << quoted(c.line);
  }
}

TEST(DomainDescription, RecordsSpreadOverLinesAndSurplusValuesSkipped) {
  // Record 2 takes two lines; record 3 starts on the line after F, whose surplus value
  // is skipped with the rest of its line.
  const DomainDescription domain = read_from("p\n1 2\n\n0.5 0.25 3 99\n4 5 6 7\n");
  EXPECT_EQ(domain.scale_factor, 3.0f);
  EXPECT_EQ(domain.pivot_x, 4.0f);
  EXPECT_EQ(domain.pivot_y, 6.0f);
}

TEST(DomainDescription, NullValuesAndSlashLeaveZero) {
  const DomainDescription domain = read_from("p\n1,,0.5/\n,2/\n");
  EXPECT_EQ(domain.first_domain_integer, 1);
  EXPECT_EQ(domain.second_domain_integer, 0);
  EXPECT_EQ(domain.rotation_cosine, 0.5f);
  EXPECT_EQ(domain.rotation_sine, 0.0f);
  EXPECT_EQ(domain.scale_factor, 0.0f);
  EXPECT_EQ(domain.pivot_x, 0.0f);
  EXPECT_EQ(domain.middle_pivot_value, 2.0f);
  EXPECT_EQ(domain.pivot_y, 0.0f);
}

std::string report_of(FakeFileSystem& files) {
  return testing::report_of([&] { read_domain_description(files); });
}

TEST(DomainDescription, FailuresEndWithTheRunTimeErrorReport) {
  struct Case {
    const char* what;
    std::optional<std::string> contents;  // nullopt: no DOMAIN.AUX
    std::string report;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "\nKORVANEL(149) : run-time error F6416: OPEN(DOMAIN.AUX)\n\n"},
      {"empty", "", "\nKORVANEL(150) : run-time error F6501: READ(DOMAIN.AUX)\n\n"},
      {"name only", "p\n", "\nKORVANEL(151) : run-time error F6501: READ(DOMAIN.AUX)\n\n"},
      {"four of five", "p\n1 2 3 4\n", "\nKORVANEL(151) : run-time error F6501: READ(DOMAIN.AUX)\n\n"},
      {"real as integer", "p\n1.5 2 3 4 5\n0 0 0\n",
       "\nKORVANEL(151) : run-time error F6101: READ(DOMAIN.AUX)\n\n"},
      {"letter in a real", "p\n1 2 x 4 5\n0 0 0\n",
       "\nKORVANEL(151) : run-time error F6101: READ(DOMAIN.AUX)\n\n"},
      {"integer too large", "p\n99999999999 2 3 4 5\n0 0 0\n",
       "\nKORVANEL(151) : run-time error F6100: READ(DOMAIN.AUX)\n\n"},
      {"record 3 short", "p\n1 2 3 4 5\n1 2\n",
       "\nKORVANEL(152) : run-time error F6501: READ(DOMAIN.AUX)\n\n"},
      {"record 3 bad", "p\n1 2 3 4 5\n1 2 ?\n",
       "\nKORVANEL(152) : run-time error F6101: READ(DOMAIN.AUX)\n\n"},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    if (c.contents) files.put("DOMAIN.AUX", *c.contents);
    EXPECT_EQ(report_of(files), c.report) << c.what;
  }

  FakeFileSystem files;
  files.put("DOMAIN.AUX", "p\n1 2 3 4 5\n0 0 0\n");
  files.unreadable.insert("DOMAIN.AUX");
  EXPECT_EQ(report_of(files), "\nKORVANEL(149) : run-time error F6500: OPEN(DOMAIN.AUX)\n\n");

  for (int lines : {0, 1, 2}) {
    testing::FailingAfterText failing(testing::repeated_lines("1 2 3 4 5", lines));
    try {
      read_domain_records(failing);
      ADD_FAILURE() << "no report after " << lines << " lines";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.report(), "\nKORVANEL(" + std::to_string(150 + lines) +
                                    ") : run-time error F6500: READ(DOMAIN.AUX)\n\n");
    }
  }
}

}  // namespace
}  // namespace korvanel
