// The console link's host side without an emulator: the screen the link's messages
// make, the terminal text of a row, the painter seen through a small terminal, the keys
// of a terminal as PC keys, and the listener.
#include "dosbox/console/console_channel.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <fstream>
#include <iterator>

#include "dosbox/console/console_screen.h"
#include "dosbox/dos_side/dos_console_image.h"
#include "dosbox/console/terminal_painter.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
namespace wire = console_wire;

std::vector<ConsoleCell> cells(std::string_view text, unsigned char attribute = 0x07) {
  std::vector<ConsoleCell> out;
  for (char c : text) out.push_back({static_cast<unsigned char>(c), attribute});
  return out;
}

TEST(ConsoleScreen, RowsFillWithTheirLastAttributeAndAScrollKeepsTheCursor) {
  ConsoleScreen screen;
  screen.reset(3, 80, 25);
  screen.apply(wire::RowCells{24, cells("last"), 0x1F});
  screen.apply(wire::CursorAt{24, 4, true});
  EXPECT_EQ(screen.at(24, 3), (ConsoleCell{'t', 0x07}));
  EXPECT_EQ(screen.at(24, 79), (ConsoleCell{' ', 0x1F}));
  EXPECT_EQ(screen.last_used_row(), 24);

  screen.apply(wire::Scrolled{2});
  EXPECT_EQ(screen.at(22, 0).character, 'l');
  EXPECT_EQ(screen.at(24, 0), ConsoleCell{});
  EXPECT_EQ(screen.cursor_row, 24) << "the link moves the cursor itself";
  EXPECT_FALSE((ConsoleScreen{0x13}).text());
}

TEST(TerminalRow, DosCharactersAndColoursAsTerminalText) {
  const struct {
    std::vector<ConsoleCell> row;
    int width;
    std::string text;
  } cases[] = {
      {cells("Hello   "), 80, "Hello"},                         // the default attribute: no SGR
      {cells("\xC9\xCD\xBB"), 80, "\u2554\u2550\u2557"},       // box drawing, code page 437
      {cells("\x01\x80\xE1"), 80, "\u263A\u00C7\u00DF"},
      {cells("ab", 0x1E), 80, "\x1b[0;93;44mab\x1b[0m"},       // yellow on blue
      {cells("x", 0x70), 80, "\x1b[0;30;47mx\x1b[0m"},         // black on grey
      {cells("r", 0x84), 80, "\x1b[0;31;5mr\x1b[0m"},          // blinking red
      {cells("  ", 0x10), 80, "\x1b[0;30;44m  \x1b[0m"},       // blanks on blue show
      {cells("  ", 0x0F), 80, ""},                             // blanks on black do not
      {cells("abcdef"), 4, "abcd"},                            // a narrow terminal
  };
  for (const auto& c : cases) {
    ConsoleScreen screen;
    screen.reset(3, 80, 25);
    std::copy(c.row.begin(), c.row.end(), screen.cells.begin());
    EXPECT_EQ(terminal_row(screen, 0, c.width), c.text);
  }
}

// A terminal that knows what the painter writes: CR, LF (scrolling at the bottom),
// CUU, CUF, EL; SGR and cursor visibility are taken and dropped. `lines` holds the
// history and the screen, the screen being the last `rows`.
class SmallTerminal {
 public:
  explicit SmallTerminal(int rows) : rows_(rows) {}
  void write(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        if (++line_ == static_cast<int>(lines.size())) lines.emplace_back();
      } else if (c == '\x1b') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        const std::string parameters(bytes.substr(i + 2, end - i - 2));
        const int n = parameters.empty() || parameters[0] == '?' ? 1 : std::stoi(parameters);
        switch (bytes[end]) {
          case 'A': line_ = std::max(top(), line_ - n); break;
          case 'C': column_ += n; break;
          case 'K': if (static_cast<int>(lines[line_].size()) > column_) lines[line_].resize(column_); break;
          default: break;
        }
        i = end;
      } else {
        std::string& line = lines[line_];
        if (static_cast<int>(line.size()) < column_) line.resize(column_, ' ');
        if (static_cast<int>(line.size()) == column_) line += c;
        else line[column_] = c;
        ++column_;
      }
    }
  }
  int top() const { return std::max(0, static_cast<int>(lines.size()) - rows_); }
  int line() const { return line_; }
  int column() const { return column_; }

  std::vector<std::string> lines{"$ run"};  // the shell's line, then the program below

 private:
  int rows_;
  int line_ = 0;
  int column_ = 5;
};

// A program's screen as the link gives it, painted into a SmallTerminal.
struct PaintedRun {
  explicit PaintedRun(int terminal_rows) : terminal(terminal_rows), painter(terminal_rows, 80) {
    terminal.write("\r\n");
    screen.reset(3, 80, 25);
    terminal.write(painter.begin());
  }
  void row(int row, std::string_view text) { screen.apply(wire::RowCells{row, cells(text)}); }
  void cursor(int row, int column) { screen.apply(wire::CursorAt{row, column, true}); }
  void scroll(int rows) {
    screen.scroll(rows);
    painter.scrolled(rows);
  }
  void frame() { terminal.write(painter.frame(screen)); }
  void end() { terminal.write(painter.end(screen)); }

  SmallTerminal terminal;
  TerminalPainter painter;
  ConsoleScreen screen;
};

TEST(TerminalPainter, LinesScrollIntoTheTerminalsHistoryAsANativeProgramsDo) {
  PaintedRun run(10);
  // 30 lines, a frame after each: the DOS screen scrolls from the 25th on.
  for (int i = 1; i <= 30; ++i) {
    if (i > 24) run.scroll(1);
    const int row = std::min(i - 1, 23);
    run.row(row, std::string("line ") += std::to_string(i));
    run.cursor(row + 1, 0);
    run.frame();
  }
  run.end();
  std::vector<std::string> expected{"$ run"};
  for (int i = 1; i <= 30; ++i) expected.push_back(std::string("line ") += std::to_string(i));
  expected.emplace_back();  // where the cursor was: the driver's next line
  EXPECT_EQ(run.terminal.lines, expected);
  EXPECT_EQ(run.terminal.line(), 31);
}

TEST(TerminalPainter, AProgramOfTheWholeScreenIsRedrawnInPlaceAndLeftBelow) {
  PaintedRun run(30);
  run.row(0, "TITLE");
  run.row(24, "status: 1");
  run.row(12, "menu");
  run.cursor(0, 0);
  run.frame();
  run.row(24, "status: 2");
  run.row(12, "");
  run.cursor(12, 3);
  run.frame();
  EXPECT_EQ(run.terminal.line(), 1 + 12);
  EXPECT_EQ(run.terminal.column(), 3);
  run.cursor(0, 0);
  run.end();
  ASSERT_EQ(run.terminal.lines.size(), 1u + 25 + 1);
  EXPECT_EQ(run.terminal.lines[1], "TITLE");
  EXPECT_EQ(run.terminal.lines[13], "");
  EXPECT_EQ(run.terminal.lines[25], "status: 2");
  EXPECT_EQ(run.terminal.line(), 26) << "the driver goes on below the last screen";
  EXPECT_EQ(run.terminal.column(), 0);
}

TEST(TerminalPainter, RowsGoneAboveTheTerminalAreNotRedrawn) {
  PaintedRun run(5);
  for (int row = 0; row < 25; ++row) run.row(row, std::string(1, 'r') += std::to_string(row));
  run.cursor(24, 0);
  run.frame();
  run.row(0, "changed");  // far above a terminal of five rows
  run.row(22, "near");
  run.frame();
  EXPECT_EQ(run.terminal.lines[1], "r0");
  EXPECT_EQ(run.terminal.lines[23], "near");
}

TEST(TerminalPainter, AProgramStartsBelowALineTheDriverLeftOpen) {
  SmallTerminal terminal(25);
  TerminalPainter painter(25, 80);
  ConsoleScreen screen;
  screen.reset(3, 80, 25);
  terminal.write(painter.begin(true));
  screen.apply(wire::RowCells{0, cells("from DOS")});
  screen.apply(wire::CursorAt{1, 0, true});
  terminal.write(painter.frame(screen));
  terminal.write(painter.end(screen));
  EXPECT_EQ(terminal.lines, (std::vector<std::string>{"$ run", "from DOS", ""}));
}

TEST(TerminalPainter, AGraphicsModeIsToldOnceInALine) {
  PaintedRun run(25);
  run.row(0, "text first");
  run.cursor(1, 0);
  run.frame();
  run.screen.apply(wire::ModeChanged{0x13, 40, 25});
  run.frame();
  run.frame();
  run.end();
  ASSERT_EQ(run.terminal.lines.size(), 4u);
  EXPECT_EQ(run.terminal.lines[1], "text first");
  EXPECT_EQ(run.terminal.lines[2], graphics_mode_line(0x13));
  EXPECT_NE(run.terminal.lines[2].find("KORVANEL_DOSBOX_WINDOW=1"), std::string::npos);
}

// Scrolls of more than a screen between two frames (a program's own messages: the
// resident side sends at most one a frame) cost the terminal at most a screen of lines.
TEST(TerminalPainter, ScrollsBetweenFramesMoveAtMostAScreenDown) {
  PaintedRun run(25);
  run.row(0, "first");
  run.frame();
  for (int i = 0; i < 1000; ++i) run.scroll(255);
  run.row(0, "after");
  const std::string bytes = run.painter.frame(run.screen);
  EXPECT_LE(std::count(bytes.begin(), bytes.end(), '\n'), wire::kMostRows + 1);
  run.terminal.write(bytes);
  EXPECT_EQ(run.terminal.lines[1], "first");
  EXPECT_EQ(run.terminal.lines.back(), "after");
}

// After a stop (the shell's lines) or a resize, the whole screen is painted again below.
TEST(TerminalPainter, ARedrawPaintsTheWholeScreenAgainBelow) {
  PaintedRun run(30);
  run.row(0, "TITLE");
  run.row(2, "menu");
  run.cursor(2, 4);
  run.frame();
  run.terminal.write("\r\n[1]+ Stopped\r\n$ fg");
  const std::size_t before = run.terminal.lines.size();
  run.terminal.write(run.painter.redraw(run.screen));
  ASSERT_EQ(run.terminal.lines.size(), before + 3);
  EXPECT_EQ(run.terminal.lines[before], "TITLE");
  EXPECT_EQ(run.terminal.lines[before + 2], "menu");
  EXPECT_EQ(run.terminal.line(), static_cast<int>(before) + 2);
  EXPECT_EQ(run.terminal.column(), 4);
}

// Bytes a program wrote, for a terminal: what DOS's console does with a few controls,
// every other byte as the PC shows it.
TEST(DosConsoleText, ControlsAsDosShowsThemAndNoSequenceReachesTheTerminal) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"line\r\n", "line\r\n"},
      {"a\tb\bc\a", "a\tb\bc\a"},
      {"\x1b]52;c;SGk=\x07", "\u2190]52;c;SGk=\a"},  // OSC 52: the BEL that ends it still rings
      {"\x1b[6n\x9b" "2J", "\u2190[6n\u00a2" "2J"},  // CSI, and C1's CSI, as characters
      {std::string("\x00\x1a\x7f\xff", 4), "\u0020\u2192\u2302\u00a0"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_console_text(c.bytes), c.shown) << testing::PrintToString(c.bytes);
}

TEST(ConsoleLineEnds, CrLfIsANewLineAlsoAcrossPieces) {
  const struct {
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {{"a\r\nb\r\n"}, "a\nb\n"},
      {{"a\r", "\nb"}, "a\nb"},
      {{"50%\r", "60%\r"}, "50%\r60%\r"},  // a CR alone stays
      {{"\n\n"}, "\n\n"},
  };
  for (const auto& c : cases) {
    ConsoleLineEnds line_ends;
    std::string text;
    for (const std::string& piece : c.pieces) text += line_ends.convert(piece);
    text += line_ends.finish();
    EXPECT_EQ(text, c.text);
  }
}

// The user's configuration takes COM1 from the link only with a serial1 in [serial], as
// DOSBox reads it: sections and names in any case, blanks around, comments skipped.
TEST(SerialPortTaken, ASerial1InTheSerialSectionOnly) {
  const struct {
    const char* configuration;
    std::optional<std::string> taken;
  } cases[] = {
      {"[serial]\nserial1=dummy\n", "KORVANEL_DOSBOX_CONF sets serial1 (line 2)"},
      {"[cpu]\ncycles=max\n\n [ SERIAL ] \r\n\tSerial1 = disabled\r\n", "KORVANEL_DOSBOX_CONF sets serial1 (line 5)"},
      {"[serial]\n# serial1=dummy\nserial2=dummy\n", std::nullopt},
      {"[dosbox]\nserial1=dummy\n", std::nullopt},  // no setting of that section
      {"[serial]\nserial1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    std::istringstream configuration(c.configuration);
    EXPECT_EQ(serial_port_taken(configuration), c.taken) << c.configuration;
  }
}

TEST(ConsoleChannel, ListensOnTheLoopbackAddressOnly) {
  std::optional<ConsoleChannel> channel = ConsoleChannel::listen();
  ASSERT_TRUE(channel);
  EXPECT_GT(channel->port(), 0);
  EXPECT_EQ(console_serial_line(channel->port()),
            "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(channel->port()) + " transparent:1 txdelay:0");
  EXPECT_FALSE(channel->accept(std::chrono::milliseconds(1), ::getpid()));
}

TEST(ConsoleChannel, CarriedLinkIsWhatItsSourceAssemblesTo) {
  if (!*KCMD_TEST_DOS_CONSOLE_BUILT) GTEST_SKIP() << "nasm was not found when the tests were built: nothing to compare";
  std::ifstream in(KCMD_TEST_DOS_CONSOLE_BUILT, std::ios::binary);
  const std::string assembled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(assembled, std::string(reinterpret_cast<const char*>(kDosConsoleImage), sizeof kDosConsoleImage))
      << "run scripts/dos-images.sh after changing dosbox/dos_side/dos_console.asm";
}

}  // namespace
}  // namespace dosbox
