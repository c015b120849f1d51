/*
 * Turns the link's messages into a grid of character and attribute cells, kept row after row in
 * one vector. A mode's reset sizes the grid; scrolls, rows and cursor moves then change it in
 * place. The vector stays rows * columns long throughout, which the row indexing relies on.
 */
#include "dosbox/console/console_screen.h"

#include <algorithm>
#include <type_traits>

namespace dosbox {

bool shows_nothing(const ConsoleCell& cell) {
  // 0x07 on a space shows nothing, but 0x17 does: its background is coloured.
  return (cell.character == ' ' || cell.character == 0 || cell.character == 0xFF) && (cell.attribute & 0xF0) == 0;
}

bool ConsoleScreen::text() const {
  return console_wire::shows_text(mode, mode_columns) && rows >= 1 && rows <= console_wire::kMostRows;
}

void ConsoleScreen::reset(int new_mode, int new_columns, int new_rows) {
  // Kept as reported, unclamped, since text() judges the mode by them.
  mode = new_mode;
  mode_columns = new_columns;
  columns = std::clamp(new_columns, 1, console_wire::kMostColumns);
  rows = std::clamp(new_rows, 1, console_wire::kMostRows);
  cells.assign(static_cast<std::size_t>(columns * rows), ConsoleCell{});
  cursor_row = 0;
  cursor_column = 0;
  cursor_visible = true;
}

void ConsoleScreen::scroll(int n) {
  // With 80 columns, n = 3 drops the first 240 cells and appends 240 blank ones.
  n = std::clamp(n, 0, rows);
  cells.erase(cells.begin(), cells.begin() + n * columns);
  cells.insert(cells.end(), static_cast<std::size_t>(n * columns), ConsoleCell{});
  // The cursor stays: the link says when it moves.
}

void ConsoleScreen::apply(const console_wire::ProgramMessage& message) {
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        // Other messages must stop here: apply would convert them back to the variant and recurse
        // endlessly.
        if constexpr (std::is_same_v<M, console_wire::ProgramBegins> || std::is_same_v<M, console_wire::ModeChanged> ||
                      std::is_same_v<M, console_wire::Scrolled> || std::is_same_v<M, console_wire::RowCells> ||
                      std::is_same_v<M, console_wire::CursorAt>)
          apply(m);
      },
      message);
}

void ConsoleScreen::apply(const console_wire::RowCells& row) {
  if (row.row >= rows) return;
  ConsoleCell* cell = &cells[static_cast<std::size_t>(row.row * columns)];
  // Cells past those sent become spaces in the fill attribute; surplus ones are ignored.
  for (int column = 0; column < columns; ++column) {
    cell[column] = column < static_cast<int>(row.cells.size()) ? row.cells[column] : ConsoleCell{' ', row.fill};
  }
}

void ConsoleScreen::apply(const console_wire::CursorAt& cursor) {
  cursor_row = std::min(cursor.row, rows - 1);
  cursor_column = std::min(cursor.column, columns - 1);
  cursor_visible = cursor.visible;
}

// Searches upwards from the bottom; -1 means a blank screen.
int ConsoleScreen::last_used_row() const {
  for (int row = rows - 1; row >= 0; --row) {
    for (int column = 0; column < columns; ++column) {
      if (!shows_nothing(at(row, column))) return row;
    }
  }
  return -1;
}

}  // namespace dosbox
