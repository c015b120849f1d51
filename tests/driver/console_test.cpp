#include "driver/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <sstream>

#include "driver/runtime_error.h"
#include "tests/support/line_sources.h"
#include "tests/support/string_line_source.h"
#include "tests/support/visible.h"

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

// The route prompt's line is read to its line feed whatever its answer, as DOS read the
// line whole before looking at it, and not one byte of the next line is taken.
TEST(Console, AnAnswerLineIsReadToItsEndAndNoFurther) {
  using Status = FreeFormatStatus;
  struct Case {
    std::string line;  // the answer's line(s), up to the line feed that ends the read
    Status status;
    std::int32_t route;
  };
  const Case cases[] = {
      {"abc\n", Status::BadCharacter, 0},
      {"1rm x\n", Status::BadCharacter, 0},
      {"3.0\r\n", Status::BadCharacter, 0},
      {"\n\n  x" + std::string(4000, 'y') + "\n", Status::BadCharacter, 0},  // as long as a terminal takes
      {"+\n", Status::BadCharacter, 0},  // found bad at its line end: nothing more to read
      {"99999999999 rm x\n", Status::IntegerTooLarge, 0},
      {"2 rm x\n", Status::Ok, 2},
      {"3,rm\n", Status::Ok, 3},
      {"/rm x\n", Status::Ok, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::visible(c.line.substr(0, 20)));
    std::ostringstream screen;
    testing::CountingBytes keyboard(c.line + "next\n");
    Console console(screen, keyboard);
    std::int32_t route = 0;
    const std::array<FreeFormatTarget, 1> targets{&route};
    EXPECT_EQ(console.read_record(targets), c.status);
    EXPECT_EQ(route, c.route);
    EXPECT_EQ(keyboard.taken, c.line.size());
    std::string next;
    ASSERT_EQ(console.read_line(next, 80), LineSource::Status::Line);
    EXPECT_EQ(next, "next");
  }
  // A line that cannot be read to its end fails as a read, before its answer is judged.
  std::ostringstream screen;
  testing::FailingAfterText broken("abc");
  Console console(screen, broken);
  std::int32_t route = 0;
  const std::array<FreeFormatTarget, 1> targets{&route};
  EXPECT_EQ(console.read_record(targets), FreeFormatStatus::ReadFailure);
}

// Standard input as the keyboard, here a pipe: each line is read to its line feed and
// the next line stays in the pipe for whoever reads it after the driver; a Ctrl-Z ends
// the input, and the rest of its line goes with it.
TEST(StandardInputKeyboard, TakesWholeLinesAndNothingOfTheLinesAfter) {
  struct Case {
    std::string typed;
    std::vector<std::string> lines;  // read by the driver
    std::string left;                // for the next program
  };
  const Case cases[] = {
      {"1\nY\nfor the next\n", {"1", "Y"}, "for the next\n"},
      {"1\nab\x1arm x\nfor the next\n", {"1", "ab"}, "for the next\n"},
      {"\x1a\nfor the next\n", {}, "for the next\n"},
  };
  const int saved_stdin = ::dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::visible(c.typed));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(::write(pipe_ends[1], c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    ::close(pipe_ends[1]);
    ASSERT_EQ(::dup2(pipe_ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(pipe_ends[0]);
    {
      StandardInputLineSource keyboard;
      std::vector<std::string> lines;
      for (std::size_t k = 0; k < c.lines.size(); ++k) {
        std::string line;
        ASSERT_EQ(keyboard.next_line(line, 80), LineSource::Status::Line);
        lines.push_back(line);
      }
      EXPECT_EQ(lines, c.lines);
      if (c.typed.find('\x1a') != std::string::npos) {
        std::string line;
        EXPECT_EQ(keyboard.next_line(line, 80), LineSource::Status::End);
      }
    }
    std::string left(256, '\0');
    const ssize_t n = ::read(STDIN_FILENO, left.data(), left.size());
    left.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(left, c.left);
  }
  ::dup2(saved_stdin, STDIN_FILENO);
  ::close(saved_stdin);
}

// Keys typed at the terminal while a DOS program ran, which it did not read, are the
// next reader's, as they were in DOS's keyboard buffer: the driver's lines come from them
// first, a line at a time, then from the input, where the line they begin goes on;
// nothing is read twice, and what follows stays for the next program.
TEST(StandardInputKeyboard, KeysTypedAheadComeFirst) {
  dosbox::Typeahead typeahead;
  typeahead.give_back({{0x15, 'Y', dosbox::console_wire::kShift}, {0x1C, 0x0D}, {0x1E, 'a'}, {0x30, 'b'}});
  const std::string typed = "c\nfor the next\n";
  const int saved_stdin = ::dup(STDIN_FILENO);
  ASSERT_GE(saved_stdin, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::write(pipe_ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ::close(pipe_ends[1]);
  ASSERT_EQ(::dup2(pipe_ends[0], STDIN_FILENO), STDIN_FILENO);
  ::close(pipe_ends[0]);
  {
    StandardInputLineSource keyboard(nullptr, {}, &typeahead);
    std::ostringstream screen;
    Console console(screen, keyboard);
    std::string line;
    ASSERT_EQ(console.read_line(line, 80), LineSource::Status::Line);
    EXPECT_EQ(line, "Y");
    EXPECT_FALSE(typeahead.empty());  // a line at a time: "ab" still waits
    ASSERT_EQ(console.read_line(line, 80), LineSource::Status::Line);
    EXPECT_EQ(line, "abc");
    EXPECT_TRUE(typeahead.empty());
    EXPECT_EQ(screen.str(), "");  // the driver writes nothing for a keyboard read
  }
  std::string left(256, '\0');
  const ssize_t n = ::read(STDIN_FILENO, left.data(), left.size());
  left.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(left, "for the next\n");
  ::dup2(saved_stdin, STDIN_FILENO);
  ::close(saved_stdin);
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
