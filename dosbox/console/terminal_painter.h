// A DOS program's text screen shown in a terminal. A program that writes lines scrolls
// them into the terminal as a native program does (a line that leaves the top of the
// DOS screen stays in the terminal's history); a program that draws the whole screen
// is shown as one, redrawing the rows that changed, in colour; its last screen stays;
// a graphics mode is told in one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dosbox/console/console_screen.h"

namespace dosbox {

// A row as terminal text: UTF-8 for the DOS characters (code page 437), SGR for the
// attributes (7, light grey on black, is the terminal's own default), at most `width`
// cells, trailing blanks on black left out.
std::string terminal_row(const ConsoleScreen& screen, int row, int width);

// Paints a program's screen in a terminal, below the line the terminal's cursor was on
// when the program began (at its start). The painted rows are a region of the terminal,
// one line per DOS row in use; the terminal's cursor is moved with relative moves only
// (CUU, LF, CR, CUF), so a region taller than the terminal scrolls its top rows into the
// history, where they are no longer redrawn.
class TerminalPainter {
 public:
  TerminalPainter(int terminal_rows, int terminal_columns);
  // `line_open`: the terminal's line holds text already (the driver's), so that the
  // program's screen starts on the next line.
  std::string begin(bool line_open = false);
  void scrolled(int rows);                           // the DOS screen scrolled
  std::string redraw(const ConsoleScreen& screen);   // the whole screen again, below
  std::string frame(const ConsoleScreen& screen);    // shows the screen as it is now
  std::string end(const ConsoleScreen& screen);      // the program ended: below its screen
  void resize(int terminal_rows, int terminal_columns);

 private:
  std::string move_to(int line);

  int terminal_rows_;
  int terminal_columns_;
  std::vector<std::string> lines_;  // what each region line shows
  int cursor_line_ = 0;             // the terminal cursor's line, from the region's top
  int cursor_column_ = 0;
  bool cursor_hidden_ = false;
  bool told_graphics_ = false;
};

// Bytes a program wrote to the console as DOS's console shows them, for a terminal:
// BEL, BS, TAB, LF and CR as they are, every other byte its character in code page 437
// (ESC a left arrow), so that nothing a program writes is a control sequence there.
std::string dos_console_text(std::string_view bytes);

// The one line a graphics mode gets.
std::string graphics_mode_line(int mode);

}  // namespace dosbox
