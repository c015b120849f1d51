#include "dosbox/console/terminal_painter.h"

#include <algorithm>
#include <cstdio>

#include "dosbox/console/cp437.h"

namespace dosbox {

namespace {

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Both colours always: light grey on black is the PC's, not the terminal's own, which
// may be black on white. Bit 7 blinks, or, after INT 10h AX=1003h BL=0, brightens the
// background.
std::string sgr(unsigned char attribute, bool bright_backgrounds) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool top_bit = (attribute & 0x80) != 0;
  std::string codes = "\x1b[0;";
  codes += std::to_string((foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  codes += ';';
  codes += std::to_string((top_bit && bright_backgrounds ? 100 : 40) + kAnsiColour[background]);
  if (top_bit && !bright_backgrounds) codes += ";5";
  codes += 'm';
  return codes;
}

void append_character(std::string& out, unsigned char dos, TerminalText text) {
  if (text == TerminalText::ascii) {
    out += code_page_437_ascii(dos);
  } else {
    append_utf8(out, code_page_437_character(dos));
  }
}

// The row as terminal text, and whether text past `width` was left out.
std::string row_text(const ConsoleScreen& screen, int row, int width, TerminalText text, bool& cut) {
  int end = screen.columns;
  while (end > 0 && shows_nothing(screen.at(row, end - 1))) --end;
  cut = end > width;
  end = std::min(end, width);
  std::string out;
  int attribute = -1;
  for (int column = 0; column < end; ++column) {
    const ConsoleCell& cell = screen.at(row, column);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      out += sgr(cell.attribute, screen.bright_backgrounds);
    }
    append_character(out, cell.character, text);
  }
  if (attribute >= 0) out += "\x1b[0m";
  return out;
}

}  // namespace

std::string terminal_row(const ConsoleScreen& screen, int row, int width, TerminalText text) {
  bool cut = false;
  return row_text(screen, row, width, text, cut);
}

std::string dos_console_text(std::string_view bytes, TerminalText text) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // What the console does with them, as DOS's does: ring, back a column, to the next
    // tab stop, down a line, to the line's start.
    if (byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D) {
      out += c;
    } else {
      append_character(out, byte, text);
    }
  }
  return out;
}

std::string graphics_mode_line(int mode) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02Xh", mode & 0xFF);
  return std::string("[graphics mode ") + hex + ": KORVANEL_DOSBOX_WINDOW=1 shows it in a window]";
}

std::string rows_unseen_line(int screen_rows, int terminal_rows) {
  return "[DOS screen " + std::to_string(screen_rows) + " rows, terminal " + std::to_string(terminal_rows) +
         ": changes above its top were not shown]";
}

std::string columns_unseen_line(int screen_columns, int terminal_columns) {
  return "[DOS screen " + std::to_string(screen_columns) + " columns, terminal " + std::to_string(terminal_columns) +
         ": text past them was not shown]";
}

TerminalPainter::TerminalPainter(int terminal_rows, int terminal_columns, TerminalText text)
    : terminal_rows_(std::max(terminal_rows, 2)), terminal_columns_(std::max(terminal_columns, 1)), text_(text) {}

void TerminalPainter::resize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = std::max(terminal_rows, 2);
  terminal_columns_ = std::max(terminal_columns, 1);
}

std::string TerminalPainter::begin(bool line_open) {
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
  lowest_line_ = 0;
  told_graphics_ = false;
  shape_set_ = false;
  block_ = false;
  screen_rows_ = 0;
  screen_columns_ = 0;
  return line_open ? "\r\n" : "";
}

std::string TerminalPainter::begin_on_a_line_of_its_own() {
  return begin() + std::string(static_cast<std::size_t>(terminal_columns_), ' ') + "\r";
}

void TerminalPainter::scrolled(int rows) {
  // The region's top rows stay where they are, now history; the region starts lower.
  rows = std::clamp(rows, 0, console_wire::kMostRows);
  lines_.erase(lines_.begin(), lines_.begin() + std::min<std::size_t>(rows, lines_.size()));
  // More than a screen between two frames would be lines never shown, which need no
  // blank lines of their own in the terminal.
  cursor_line_ = std::max(cursor_line_ - rows, -console_wire::kMostRows);
  lowest_line_ = std::max(lowest_line_ - rows, -console_wire::kMostRows);
}

std::string TerminalPainter::redraw(const ConsoleScreen& screen) {
  // What the terminal shows is no longer known (a shell's lines after a stop, text
  // reflowed to a new width): the screen is painted anew, from the next line.
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
  lowest_line_ = 0;
  told_graphics_ = false;
  return "\r\n" + frame(screen);
}

std::string TerminalPainter::move_to(int line) {
  std::string out;
  if (line < cursor_line_) {
    out += "\x1b[" + std::to_string(cursor_line_ - line) + "A";
  } else {
    // LF, not CUD: below the last line of the terminal it makes a new one.
    out.append(static_cast<std::size_t>(line - cursor_line_), '\n');
  }
  if (static_cast<int>(lines_.size()) <= line) lines_.resize(static_cast<std::size_t>(line) + 1);
  cursor_line_ = line;
  lowest_line_ = std::max(lowest_line_, line);
  out += '\r';
  cursor_column_ = 0;
  return out;
}

std::string TerminalPainter::set_aside() { return leave_region(); }

std::string TerminalPainter::leave_region() {
  int below = static_cast<int>(lines_.size());
  while (below > 0 && lines_[below - 1].empty()) --below;
  below = std::max(below, cursor_line_ + (cursor_column_ > 0 ? 1 : 0));
  std::string out = below > 0 ? move_to(below) : "";
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
  lowest_line_ = 0;
  return out;
}

std::string TerminalPainter::mode_changed() {
  told_graphics_ = false;
  return leave_region();
}

std::string TerminalPainter::cursor_shape(bool block) {
  // DECSCUSR: a blinking block, or a blinking underline as the PC's own cursor.
  block_ = block;
  shape_set_ = true;
  return block ? "\x1b[1 q" : "\x1b[3 q";
}

bool TerminalPainter::reachable(int line) const {
  // The highest line the terminal's cursor can still reach: above it, a move up would
  // stop at the terminal's top line and paint the row there.
  return line >= lowest_line_ - (terminal_rows_ - 1);
}

std::string TerminalPainter::paint_rows(const ConsoleScreen& screen, int rows) {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    bool cut = false;
    std::string text = row_text(screen, row, terminal_columns_, text_, cut);
    if (cut) {
      screen_columns_ = screen.columns;
      shown_columns_ = terminal_columns_;
    }
    if (row < static_cast<int>(lines_.size()) && lines_[row] == text) continue;
    if (!reachable(row)) {
      screen_rows_ = screen.rows;
      shown_rows_ = terminal_rows_;
      continue;
    }
    if (row >= static_cast<int>(lines_.size()) && text.empty()) continue;
    out += move_to(row);
    out += "\x1b[K" + text;
    lines_[row] = std::move(text);
  }
  return out;
}

std::string TerminalPainter::leaving(const ConsoleScreen& screen, int rows) {
  if (!screen.text()) return "";
  return paint_rows(screen, std::clamp(rows, 0, screen.rows));
}

std::string TerminalPainter::frame(const ConsoleScreen& screen) {
  if (!screen.text()) {
    if (told_graphics_) return "";
    told_graphics_ = true;
    std::string out = leave_region();
    out += graphics_mode_line(screen.mode) + "\r\n";
    // What follows in a text mode starts below the line.
    return out;
  }
  told_graphics_ = false;
  const int used = std::max({screen.last_used_row() + 1, screen.cursor_row + 1, static_cast<int>(lines_.size())});
  std::string out = paint_rows(screen, std::min(used, screen.rows));
  if (reachable(screen.cursor_row)) {
    out += move_to(screen.cursor_row);
    const int column = std::min(screen.cursor_column, terminal_columns_ - 1);
    if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
    cursor_column_ = column;
  }
  if (screen.cursor_visible == cursor_hidden_) {
    cursor_hidden_ = !screen.cursor_visible;
    out += cursor_hidden_ ? "\x1b[?25l" : "\x1b[?25h";
  }
  // The shape only once a program showed a block (its insert mode); the others keep
  // the terminal's own cursor.
  if (screen.block_cursor != block_ && (screen.block_cursor || shape_set_)) out += cursor_shape(screen.block_cursor);
  return out;
}

std::string TerminalPainter::end(const ConsoleScreen& screen) {
  std::string out = frame(screen);
  if (screen.text()) {
    // Below the program's screen: at its cursor when that is on or below its last
    // line, at the start of the next line when a full-screen program left it higher.
    const int last = screen.last_used_row();
    if (screen.cursor_row < last) out += move_to(last + 1);
  }
  if (cursor_hidden_) {
    cursor_hidden_ = false;
    out += "\x1b[?25h";
  }
  if (shape_set_) out += "\x1b[0 q";  // the terminal's own cursor again
  if (screen_rows_ > 0 || screen_columns_ > 0) {
    out += leave_region();
    if (screen_rows_ > 0) out += rows_unseen_line(screen_rows_, shown_rows_) + "\r\n";
    if (screen_columns_ > 0) out += columns_unseen_line(screen_columns_, shown_columns_) + "\r\n";
  }
  begin();
  return out;
}

}  // namespace dosbox
