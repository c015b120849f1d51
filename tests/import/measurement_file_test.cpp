#include "import/measurement_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/fake_file_system.h"
#include "tests/support/line_sources.h"
#include "tests/support/visible.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

using testing::visible;
using testing::repeated;

using testing::FakeFileSystem;

// The console as route 2 leaves it: the route prompt was answered, so its line is
// closed and no line end is owed.
struct ConsoleAfterRoutePrompt {
  explicit ConsoleAfterRoutePrompt(std::string keyboard_text = "")
      : keyboard("2\n" + keyboard_text), console(screen, keyboard) {
    console.write_record(" Enter 1,2,3, or 0: ", 59);
    std::string answer;
    console.read_line(answer, 80);
    prompt_length = screen.str().size();
  }
  std::string since_prompt() const { return screen.str().substr(prompt_length); }

  std::ostringstream screen;
  StringLineSource keyboard;
  Console console;
  std::size_t prompt_length = 0;
};

TEST(MeasurementFile, ClassifiesRowsByTheirTag) {
  struct Case {
    std::string line;
    RowClass row_class;
    std::size_t tag_length;
  };
  const Case cases[] = {
      {"S,1,2,3", RowClass::PointRow, 2},   {"S,", RowClass::PointRow, 2},
      {"SW,1,2,3", RowClass::Skipped, 0},   {"SW", RowClass::Incorrect, 0},
      {"SX,1,2,3", RowClass::Incorrect, 0}, {"S 1 2 3", RowClass::Incorrect, 0},
      {"S", RowClass::Incorrect, 0},        {"BC,1,2,3", RowClass::Skipped, 0},
      {"BCX", RowClass::Skipped, 0},        {"BW,1,2,3", RowClass::PointRow, 3},
      {"B1,1,2,3", RowClass::PointRow, 3},  {"B,,1,2,3", RowClass::PointRow, 3},
      {"B,1,2,3", RowClass::Incorrect, 0},  {"BW 1 2 3", RowClass::Incorrect, 0},
      {"B", RowClass::Incorrect, 0},        {"s,1,2,3", RowClass::Skipped, 0},
      {"b1,1,2,3", RowClass::Skipped, 0},   {" S,1,2,3", RowClass::Skipped, 0},
      {"X,1,2,3", RowClass::Skipped, 0},    {"", RowClass::Skipped, 0},
  };
  for (const Case& c : cases) {
    const RowClassification row = classify_row(fixed_field(c.line, kLineBufferLength));
    EXPECT_EQ(row.row_class, c.row_class) << visible(c.line);
    EXPECT_EQ(row.tag_length, c.tag_length) << visible(c.line);
  }
}

TEST(MeasurementFile, TagRemovalShiftsLeftAndBlanksTheFreedPositions) {
  const std::string full = "S," + std::string(77, '7') + "9";  // 80 characters
  EXPECT_EQ(visible(remove_row_tag(full, 2)), visible(std::string(77, '7') + "9  "));
  EXPECT_EQ(visible(remove_row_tag(fixed_field("B1,4,5,6", 80), 3)),
            visible(fixed_field("4,5,6", 80)));
}

struct ReadResult {
  MeasurementReadResult result;
  std::vector<MeasurementPoint> points;
  std::string screen;
};

ReadResult read_points(const std::string& contents) {
  ConsoleAfterRoutePrompt console;
  StringLineSource file(contents);
  MeasurementPointTable table;
  const MeasurementReadResult result = read_measurement_points(file, console.console, table);
  return {result, table.points, console.since_prompt()};
}

std::string shown(const std::vector<MeasurementPoint>& points) {
  std::ostringstream text;
  for (const MeasurementPoint& p : points) text << "(" << p.x << " " << p.y << " " << p.concentration << ")";
  return text.str();
}

TEST(MeasurementFile, ReadsPointRows) {
  // Commas as padding: the value text of a value starts behind the last comma.
  const std::string commas_to_column_77 = "S,1,2" + std::string(72, ',');
  struct Case {
    const char* what;
    std::string contents;
    std::string points;
  };
  const Case cases[] = {
      {"commas", "heading\nS,1.5,2.5,3.5\n", "(1.5 2.5 3.5)"},
      {"blanks, fourth value not read", "heading\nS, 10 20 30 40\n", "(10 20 30)"},
      {"three-character tags", "heading\nBW,1,2,3\nB1,4 5 6\n", "(1 2 3)(4 5 6)"},
      {"skipped rows", "heading\nSW,1,2,3\nBC,1,2,3\nBCX\ns,1,2,3\n S,1,2,3\n\n# 1 2 3\n", ""},
      {"first line is the heading", "S,1,2,3\nS,4,5,6", "(4 5 6)"},
      {"CR LF, last line without line end", "heading\r\nS,1,2,3\r\nS,4,5,6", "(1 2 3)(4 5 6)"},
      {"empty file", "", ""},
      {"heading only", "heading\n", ""},
      {"80 characters, last value in 78 to 80", "heading\n" + commas_to_column_77 + "345\n",
       "(1 2 345)"},
      {"81 characters, cut at column 80", "heading\n" + commas_to_column_77 + ",345\n",
       "(1 2 34)"},
  };
  for (const Case& c : cases) {
    const ReadResult read = read_points(c.contents);
    EXPECT_EQ(read.result, MeasurementReadResult::Complete) << c.what;
    EXPECT_EQ(shown(read.points), c.points) << c.what;
    EXPECT_EQ(read.screen, "") << c.what;
  }
}

TEST(MeasurementFile, RowErrorNamesTheLine) {
  struct Case {
    std::string contents;
    std::string screen;
  };
  const Case cases[] = {
      {"heading\nSX,1,2,3\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nS 1 2 3\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nS\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nB,1,2,3\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nS,1,2\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nS,1,x,3\n", "\n\nIncorrect data in the row:    2."},
      {"heading\nS,1,2,3\nSW\n", "\n\nIncorrect data in the row:    3."},
      {"heading\n" + repeated("skipped\n", 5) + "SX\n", "\n\nIncorrect data in the row:    7."},
      // Only a readable 101st point row reaches the limit.
      {"heading\n" + repeated("S,1,2,3\n", 100) + "S,1,2\n",
       "\n\nIncorrect data in the row:  102."},
      {"heading\n" + repeated("skipped\n", 999) + "S,,\n", "\n\nIncorrect data in the row: 1001."},
  };
  for (const Case& c : cases) {
    const ReadResult read = read_points(c.contents);
    EXPECT_EQ(read.result, MeasurementReadResult::RowError) << visible(c.contents.substr(0, 40));
    EXPECT_EQ(visible(read.screen), visible(c.screen)) << visible(c.contents.substr(0, 40));
  }
}

TEST(MeasurementFile, ReadFailureIsARowErrorForTheLineThatFailed) {
  for (int good_lines : {0, 1, 4}) {
    ConsoleAfterRoutePrompt console;
    testing::FailingAfterText file(testing::repeated_lines("S,1,2,3", good_lines));
    MeasurementPointTable table;
    EXPECT_EQ(read_measurement_points(file, console.console, table), MeasurementReadResult::RowError);
    EXPECT_EQ(console.since_prompt(),
              "\n\nIncorrect data in the row:    " + std::to_string(good_lines + 1) + ".");
  }
}


TEST(MeasurementFile, AtMostAThousandLinesAfterTheHeading) {
  // Line 1001 is the last one examined; line 1002 would be a second point, and the
  // incorrect lines after it are never reached.
  ConsoleAfterRoutePrompt console;
  const std::string examined = "heading\n" + repeated("skipped\n", 999) + "S,1,2,3\n";
  testing::CountingBytes file(examined + "S,4,5,6\n" + repeated("SX\n", 498));
  MeasurementPointTable table;
  EXPECT_EQ(read_measurement_points(file, console.console, table), MeasurementReadResult::Complete);
  EXPECT_EQ(shown(table.points), "(1 2 3)");
  EXPECT_EQ(file.taken, examined.size());
  EXPECT_EQ(console.since_prompt(), "");
}

TEST(MeasurementFile, TheHundredAndFirstPointRowEndsTheReading) {
  std::string contents = "heading\n";
  for (int i = 1; i <= 100; ++i) contents += "B1," + std::to_string(i) + " 0 0\n";
  contents += "S,101,0,0\nSX\nS,102,0,0\n";
  const ReadResult read = read_points(contents);
  EXPECT_EQ(read.result, MeasurementReadResult::Complete);
  ASSERT_EQ(read.points.size(), 100u);
  EXPECT_EQ(read.points.back().x, 100.0f);
  // Where the cursor stands, no line end before it.
  EXPECT_EQ(visible(read.screen), visible("The number of data cannot exceed:  100"));
}

const std::string kQuestion = "File name missing or blank - please enter file name\nUNIT 13? ";

TEST(MeasurementFile, BlankNameIsTakenFromTheArgumentOrAskedFor) {
  DomainDescription named;
  named.measurement_file_name = fixed_field("  pts.dat", 30);
  DomainDescription blank;  // 30 blanks
  struct Case {
    const char* what;
    const DomainDescription& domain;
    std::optional<std::string> argument;
    std::string keyboard;
    std::optional<std::string> name;
    std::string screen;
  };
  const Case cases[] = {
      {"named", named, "other.dat", "", "pts.dat", ""},
      {"argument", blank, "arg.dat", "typed.dat\n", "arg.dat", ""},
      {"asked", blank, std::nullopt, "  typed.dat  \n", "typed.dat", kQuestion},
      {"asked again after an empty answer", blank, std::nullopt, "\n   \ntyped.dat\n", "typed.dat",
       kQuestion + kQuestion + kQuestion},
      {"answer cut at 81", blank, std::nullopt, std::string(74, ' ') + "typed.dat\n", "typed.d",
       kQuestion},
      {"end of input", blank, std::nullopt, "", std::nullopt, kQuestion},
      {"end of input after an empty answer", blank, std::nullopt, "\n", std::nullopt,
       kQuestion + kQuestion},
  };
  for (const Case& c : cases) {
    ConsoleAfterRoutePrompt console(c.keyboard);
    EXPECT_EQ(measurement_file_name(c.domain, c.argument, console.console), c.name) << c.what;
    EXPECT_EQ(visible(console.since_prompt()), visible(c.screen)) << c.what;
  }
}

TEST(MeasurementFile, QuestionComesAfterAnOwedLineEnd) {
  std::ostringstream screen;
  StringLineSource keyboard("typed.dat\n");
  Console console(screen, keyboard);
  console.write_record(" earlier record", 1);
  EXPECT_EQ(measurement_file_name(DomainDescription{}, std::nullopt, console), "typed.dat");
  EXPECT_EQ(screen.str(), "earlier record\n" + kQuestion);
}

TEST(MeasurementFile, EndingsOfTheStep) {
  const std::string points = "heading\nS,1,2,3\n";
  DomainDescription domain;
  domain.measurement_file_name = fixed_field(" Data\\Points.DAT", 30);
  struct Case {
    const char* what;
    bool present;
    bool unreadable;
    std::string contents;
    std::optional<ImportOutcome> outcome;
    std::size_t points;
  };
  const Case cases[] = {
      {"read", true, false, points, std::nullopt, 1},
      {"missing", false, false, points, ImportOutcome::ImmediateStop, 0},
      {"cannot be opened", true, true, points, ImportOutcome::ImmediateStop, 0},
      {"row error", true, false, "heading\nSX\n", ImportOutcome::WipeAndStop, 0},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    if (c.present) files.put("data\\points.dat", c.contents);
    if (c.unreadable) files.unreadable.insert("DATA\\POINTS.DAT");
    const auto before = files.files;
    ConsoleAfterRoutePrompt console;
    ImportContext context{files, console.console, std::nullopt};
    MeasurementPointTable table;
    EXPECT_EQ(read_measurement_file(context, domain, table), c.outcome) << c.what;
    EXPECT_EQ(table.points.size(), c.points) << c.what;
    EXPECT_EQ(files.files, before) << c.what;
    if (c.outcome == ImportOutcome::ImmediateStop) {
      EXPECT_EQ(console.since_prompt(), "") << c.what;
    }
  }
}

}  // namespace
}  // namespace korvanel
