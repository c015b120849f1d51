#include "driver/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "driver/runtime_error.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

TEST(Console, LineEndsAreOwedUntilTheNextRecordAndAReadClosesTheLine) {
  std::ostringstream screen;
  StringLineSource keyboard("2\n");
  Console console(screen, keyboard);
  console.write_record("", 59);
  console.write_record("", 59);
  console.write_record(" Enter 1,2,3, or 0: ", 60);
  EXPECT_EQ(screen.str(), "\n\nEnter 1,2,3, or 0: ");
  std::string line;
  ASSERT_EQ(console.read_line(line, 80), LineSource::Status::Line);
  EXPECT_EQ(line, "2");
  // The user's Enter moved the cursor: no line end before the next record.
  console.write_record(" The number of data cannot exceed:  100", 176);
  EXPECT_EQ(screen.str(), "\n\nEnter 1,2,3, or 0: The number of data cannot exceed:  100");
  console.finish();
  EXPECT_EQ(screen.str(), "\n\nEnter 1,2,3, or 0: The number of data cannot exceed:  100\n");
  console.finish();  // nothing owed any more
  EXPECT_EQ(screen.str().back(), '\n');
  EXPECT_NE(screen.str().substr(screen.str().size() - 2), "\n\n");
}

TEST(Console, AFailedWriteIsARunTimeErrorOfTheConsole) {
  std::ostringstream screen;
  screen.setstate(std::ios::badbit);
  StringLineSource keyboard("");
  Console console(screen, keyboard);
  try {
    console.write_record(" Do you wish to continue the processing? (Y/N): ", 129);
    FAIL() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.report(), "\nKORVANEL(129) : run-time error F6502: WRITE(CON)\n\n");
  }
}

TEST(RuntimeErrorReport, NamesLocationNumberStatementAndUnit) {
  EXPECT_EQ(RuntimeError(61, 6101, IoStatement::Read, "CON").report(),
            "\nKORVANEL(61) : run-time error F6101: READ(CON)\n\n");
  EXPECT_EQ(RuntimeError(149, 6416, IoStatement::Open, "DOMAIN.AUX").report(),
            "\nKORVANEL(149) : run-time error F6416: OPEN(DOMAIN.AUX)\n\n");
  EXPECT_EQ(RuntimeError(47, 6502, IoStatement::Close, "PACKAGE.AUX").report(),
            "\nKORVANEL(47) : run-time error F6502: CLOSE(PACKAGE.AUX)\n\n");
}

}  // namespace
}  // namespace korvanel
