// The DOS screen as the console link's messages make it (console_link_wire.h): the
// text of every cell, its attribute, the cursor and the video mode.
#pragma once

#include <vector>

#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

using ConsoleCell = console_wire::Cell;

// A blank on black shows nothing, whatever its foreground.
bool shows_nothing(const ConsoleCell& cell);

struct ConsoleScreen {
  int mode = 3;
  int columns = 80;
  int rows = 25;
  std::vector<ConsoleCell> cells = std::vector<ConsoleCell>(80 * 25);
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;
  int mode_columns = 80;  // as the mode said; `columns` holds those shown

  // Modes 0-3 and 7 are text (console_wire::shows_text); the others draw pixels, which
  // the link does not carry.
  bool text() const;
  void reset(int mode, int columns, int rows);  // blank, the cursor at 0,0
  void scroll(int rows);
  // What the messages of a program's screen do to it; the others do nothing.
  void apply(const console_wire::ProgramMessage& message);
  void apply(const console_wire::ProgramBegins& begins) { reset(begins.mode, begins.columns, begins.rows); }
  void apply(const console_wire::ModeChanged& changed) { reset(changed.mode, changed.columns, changed.rows); }
  void apply(const console_wire::Scrolled& scrolled) { scroll(scrolled.rows); }
  void apply(const console_wire::RowCells& row);
  void apply(const console_wire::CursorAt& cursor);
  const ConsoleCell& at(int row, int column) const { return cells[row * columns + column]; }
  // The last row holding anything but blanks of the default attribute; -1 when none.
  int last_used_row() const;
};

}  // namespace dosbox
