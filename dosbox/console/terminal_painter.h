// A DOS program's text screen shown in a terminal. A program that writes lines scrolls
// them into the terminal as a native program does (a line that leaves the top of the
// DOS screen stays in the terminal's history); a program that draws the whole screen
// is shown as one, redrawing the rows that changed, in the colours the PC showed; its
// last screen stays; a graphics mode is told in one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dosbox/console/console_screen.h"

namespace dosbox {

// How a terminal shows the PC's characters: code page 437 as UTF-8, or, where the locale
// is no UTF-8 one, as plain ASCII (box lines + - |, shades #, the others ?).
enum class TerminalText { utf8, ascii };

// A row as terminal text: the DOS characters as `text` says, SGR for the attributes
// (every cell's colours given, light grey on black too, so that a light terminal shows
// the screen as the PC did; attribute bit 7 a bright background or a blink as the
// screen says), at most `width` cells, trailing blanks on black left out.
std::string terminal_row(const ConsoleScreen& screen, int row, int width, TerminalText text = TerminalText::utf8);

// Paints a program's screen in a terminal, below the line the terminal's cursor was on
// when the program began (at its start). The painted rows are a region of the terminal,
// one line per DOS row in use; the terminal's cursor is moved with relative moves only
// (CUU, LF, CR, CUF), so a region taller than the terminal scrolls its top rows into the
// history, where they are no longer redrawn: a change there, or text past the
// terminal's last column, is told once, below the program's screen at its end.
class TerminalPainter {
 public:
  TerminalPainter(int terminal_rows, int terminal_columns, TerminalText text = TerminalText::utf8);
  // `line_open`: the terminal's line holds text already (the driver's), so that the
  // program's screen starts on the next line.
  std::string begin(bool line_open = false);
  // The same where it is not known whether the terminal's line holds text: a line of
  // blanks as wide as the terminal, then CR. From the line's start they fill it and the
  // terminal waits to wrap, which the CR forgets; from further on they wrap, and the
  // CR is at the start of the next line. Either way the program's screen starts on a
  // line of its own, and no line is left blank.
  std::string begin_on_a_line_of_its_own();
  // The DOS screen scrolled up `rows` rows: the region's top rows are history now.
  void scrolled(int rows);
  std::string redraw(const ConsoleScreen& screen);   // the whole screen again, below
  std::string frame(const ConsoleScreen& screen);    // shows the screen as it is now
  // The top `rows` rows as the screen has them, before they scroll into the history.
  std::string leaving(const ConsoleScreen& screen, int rows);
  // The video mode changed (the screen cleared): the new screen starts below the old.
  std::string mode_changed();
  std::string end(const ConsoleScreen& screen);      // the program ended: below its screen
  void resize(int terminal_rows, int terminal_columns);
  // The cursor to the start of the line below what is shown, which is forgotten (a
  // picture is shown there instead, picture_painter.h).
  std::string set_aside();

 private:
  std::string move_to(int line);
  bool reachable(int line) const;
  std::string paint_rows(const ConsoleScreen& screen, int rows);  // those that changed, of the top `rows`
  std::string leave_region();  // below all that was painted; a new region starts there
  std::string cursor_shape(bool block);

  int terminal_rows_;
  int terminal_columns_;
  TerminalText text_;
  std::vector<std::string> lines_;  // what each region line shows
  int cursor_line_ = 0;             // the terminal cursor's line, from the region's top
  int cursor_column_ = 0;
  int lowest_line_ = 0;             // the lowest the cursor went: the terminal's bottom at least
  bool cursor_hidden_ = false;
  bool told_graphics_ = false;
  bool shape_set_ = false;          // the cursor's shape was set (the program showed a block)
  bool block_ = false;
  // A screen taller than the terminal whose row above its top changed, a screen wider
  // whose text past its edge was cut: their sizes and the terminal's then, 0 when none.
  int screen_rows_ = 0;
  int shown_rows_ = 0;
  int screen_columns_ = 0;
  int shown_columns_ = 0;
};

// The lines said at a program's end when its screen did not fit the terminal.
std::string rows_unseen_line(int screen_rows, int terminal_rows);
std::string columns_unseen_line(int screen_columns, int terminal_columns);

// Bytes a program wrote to the console as DOS's console shows them, for a terminal:
// BEL, BS, TAB, LF and CR as they are, every other byte its character in code page 437
// (ESC a left arrow), so that nothing a program writes is a control sequence there.
std::string dos_console_text(std::string_view bytes, TerminalText text = TerminalText::utf8);

// The one line a graphics mode gets.
std::string graphics_mode_line(int mode);

}  // namespace dosbox
