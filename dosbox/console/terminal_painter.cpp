#include "dosbox/console/terminal_painter.h"

#include <algorithm>
#include <cstdio>

#include "dosbox/console/cp437.h"

namespace dosbox {

namespace {

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(unsigned char attribute) {
  std::string codes = "\x1b[0";
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  if (foreground != 7) {
    codes += ';';
    codes += std::to_string((foreground & 8 ? 90 : 30) + kAnsiColour[foreground & 7]);
  }
  if (background != 0) {
    codes += ';';
    codes += std::to_string(40 + kAnsiColour[background]);
  }
  if (attribute & 0x80) codes += ";5";
  codes += 'm';
  return codes;
}

}  // namespace

std::string terminal_row(const ConsoleScreen& screen, int row, int width) {
  const int shown = std::min(screen.columns, width);
  int end = shown;
  while (end > 0 && shows_nothing(screen.at(row, end - 1))) --end;
  std::string out;
  unsigned char attribute = 0x07;
  for (int column = 0; column < end; ++column) {
    const ConsoleCell& cell = screen.at(row, column);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      out += sgr(attribute);
    }
    append_utf8(out, code_page_437_character(cell.character));
  }
  if (attribute != 0x07) out += "\x1b[0m";
  return out;
}

std::string dos_console_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // What the console does with them, as DOS's does: ring, back a column, to the next
    // tab stop, down a line, to the line's start.
    if (byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D) {
      out += c;
    } else {
      append_utf8(out, code_page_437_character(byte));
    }
  }
  return out;
}

std::string graphics_mode_line(int mode) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02Xh", mode & 0xFF);
  return std::string("[graphics mode ") + hex + ": KORVANEL_DOSBOX_WINDOW=1 shows it in a window]";
}

TerminalPainter::TerminalPainter(int terminal_rows, int terminal_columns)
    : terminal_rows_(std::max(terminal_rows, 2)), terminal_columns_(std::max(terminal_columns, 1)) {}

void TerminalPainter::resize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = std::max(terminal_rows, 2);
  terminal_columns_ = std::max(terminal_columns, 1);
}

std::string TerminalPainter::begin(bool line_open) {
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
  told_graphics_ = false;
  return line_open ? "\r\n" : "";
}

void TerminalPainter::scrolled(int rows) {
  // The region's top rows stay where they are, now history; the region starts lower.
  rows = std::clamp(rows, 0, console_wire::kMostRows);
  lines_.erase(lines_.begin(), lines_.begin() + std::min<std::size_t>(rows, lines_.size()));
  // The resident side scrolls at most a screen between two frames; more would be lines
  // never shown, which need no blank lines of their own in the terminal.
  cursor_line_ = std::max(cursor_line_ - rows, -console_wire::kMostRows);
}

std::string TerminalPainter::redraw(const ConsoleScreen& screen) {
  // What the terminal shows is no longer known (a shell's lines after a stop, text
  // reflowed to a new width): the screen is painted anew, from the next line.
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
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
  out += '\r';
  cursor_column_ = 0;
  return out;
}

std::string TerminalPainter::frame(const ConsoleScreen& screen) {
  if (!screen.text()) {
    if (told_graphics_) return "";
    told_graphics_ = true;
    int below = static_cast<int>(lines_.size());
    while (below > 0 && lines_[below - 1].empty()) --below;
    std::string out = move_to(std::max(cursor_line_ + (cursor_column_ > 0 ? 1 : 0), below));
    out += graphics_mode_line(screen.mode) + "\r\n";
    // What follows in a text mode starts below the line.
    lines_.clear();
    cursor_line_ = 0;
    return out;
  }
  told_graphics_ = false;
  std::string out;
  const int used = std::max({screen.last_used_row() + 1, screen.cursor_row + 1, static_cast<int>(lines_.size())});
  for (int row = 0; row < std::min(used, screen.rows); ++row) {
    std::string text = terminal_row(screen, row, terminal_columns_);
    if (row < static_cast<int>(lines_.size()) && lines_[row] == text) continue;
    // A line gone above the top of the terminal cannot be reached any more.
    if (cursor_line_ - row > terminal_rows_ - 1) continue;
    if (row >= static_cast<int>(lines_.size()) && text.empty()) continue;
    out += move_to(row);
    out += "\x1b[K" + text;
    lines_[row] = std::move(text);
  }
  if (cursor_line_ - screen.cursor_row <= terminal_rows_ - 1) {
    out += move_to(screen.cursor_row);
    const int column = std::min(screen.cursor_column, terminal_columns_ - 1);
    if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
    cursor_column_ = column;
  }
  if (screen.cursor_visible == cursor_hidden_) {
    cursor_hidden_ = !screen.cursor_visible;
    out += cursor_hidden_ ? "\x1b[?25l" : "\x1b[?25h";
  }
  return out;
}

std::string TerminalPainter::end(const ConsoleScreen& screen) {
  std::string out;
  if (!screen.text()) {
    out = frame(screen);
  } else {
    out = frame(screen);
    // Below the program's screen: at its cursor when that is on or below its last
    // line, at the start of the next line when a full-screen program left it higher.
    const int last = screen.last_used_row();
    if (screen.cursor_row < last) {
      out += move_to(last + 1);
    }
    if (cursor_hidden_) {
      cursor_hidden_ = false;
      out += "\x1b[?25h";
    }
  }
  begin();
  return out;
}

}  // namespace dosbox
