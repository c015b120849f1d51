/*
 * Carries a DOS program's console between an emulator's serial line, which arrives as a loopback
 * TCP connection, and the user's terminal or pipes. Bytes from the line are cut into messages by
 * ConsoleDecoder, applied to a ConsoleScreen, and turned by TerminalPainter into the escape
 * sequences that bring the terminal up to date; plain output passes through ConsoleLineEnds
 * instead. In the other direction KeyDecoder turns terminal bytes into PC keys, which go out no
 * faster than the keyboard buffer at the far end has room. ConsoleChannel owns the sockets and
 * must be taken through listen(), accept() and relay() in that order.
 */
#include "dosbox/console_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "dosbox/loopback_peer.h"

namespace dosbox {

// With a server address the emulator's null modem is the side that connects, so the port must
// already be listening when the emulator starts.
std::string console_serial_line(int port) {
  // transparent:1: the bytes as they are, no line-state messages of the emulator's own;
  // txdelay:0: each byte the UART sent goes to the socket at once, not gathered for 12 ms
  // (the end of a program waits for its last bytes).
  return "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(port) + " transparent:1 txdelay:0";
}

// ---------------------------------------------------------------- the link's messages

void ConsoleDecoder::feed(std::string_view bytes, std::vector<ConsoleMessage>& messages) {
  pending_ += bytes;
  std::size_t at = 0;
  // Read as unsigned, so that a byte of 0x80 or more does not become a negative number. The offset
  // is relative to at, which is captured by reference and moves with the loop.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pending_[at + i]); };
  while (at < pending_.size()) {
    const std::size_t left = pending_.size() - at;
    ConsoleMessage message;
    std::size_t size = 0;
    switch (pending_[at]) {
      case 'H':
        size = 2;
        // This break leaves only the switch; the same test after the switch then ends the loop
        // with the message still in pending_.
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::hello;
        message.a = byte(1);
        break;
      case 'P':
      case 'M':
        size = 4;
        if (left < size) break;
        message.kind = pending_[at] == 'P' ? ConsoleMessage::Kind::begin : ConsoleMessage::Kind::mode;
        message.a = byte(1);
        message.b = byte(2);
        message.c = byte(3);
        break;
      case 'S':
        size = 2;
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::scroll;
        message.a = byte(1);
        break;
      case 'R': {
        // The length is in the third byte, so until that is there the size is given as 3 merely to
        // make the test after the switch stop the loop.
        if (left < 3) {
          size = 3;
          break;
        }
        // The whole message is 3 to 258 bytes long, as the length byte counts only what follows
        // the header.
        size = 3 + byte(2);
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::row;
        message.a = byte(1);
        // runs of (attribute, count, characters)
        for (std::size_t i = 3; i + 1 < size;) {
          const unsigned char attribute = byte(i);
          const std::size_t count = byte(i + 1);
          i += 2;
          for (std::size_t k = 0; k < count && i < size; ++k, ++i)
            message.cells.push_back(ConsoleCell{byte(i), attribute});
          // The last run's attribute also colours the rest of the row, which apply() fills in. A
          // run with a count of 0 therefore adds no cells but still sets the fill.
          message.fill = attribute;
        }
        break;
      }
      case 'C':
        size = 4;
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::cursor;
        message.a = byte(1);
        message.b = byte(2);
        message.c = byte(3);
        break;
      case 'E':
      case 'K':
        size = 3;
        if (left < size) break;
        message.kind = pending_[at] == 'E' ? ConsoleMessage::Kind::frame_end : ConsoleMessage::Kind::key_wanted;
        message.a = byte(1);
        message.b = byte(2);
        break;
      case 'O':
        if (left < 3) {
          size = 3;
          break;
        }
        size = 3 + byte(2);
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::output;
        message.a = byte(1);
        // A copy, because pending_ is erased before the caller looks at the messages.
        message.bytes = pending_.substr(at + 3, size - 3);
        break;
      case 'X':
        size = 4;
        if (left < size) break;
        message.kind = ConsoleMessage::Kind::end;
        // Low byte first: the bytes 01h 02h give 0201h, which is 513.
        message.a = byte(1) | byte(2) << 8;
        message.b = byte(3);
        break;
      default:
        size = 1;  // not a message: skipped, the next byte may start one
        at += 1;
        continue;
    }
    // Every incomplete message ends up here; at still points to its first byte, so the erase below
    // spares it.
    if (left < size) break;
    messages.push_back(std::move(message));
    at += size;
  }
  pending_.erase(0, at);
}

// ---------------------------------------------------------------- the screen

bool ConsoleScreen::text() const {
  // Bit 7 of a BIOS mode number only asks for the screen not to be cleared, so 83h counts as mode
  // 3. Modes 0 to 3 and 7 are the text modes.
  const int m = mode & 0x7F;
  return (m <= 3 || m == 7) && columns >= 1 && columns <= 80 && rows >= 1 && rows <= 50;
}

// Establishes the rule the other methods index by: cells holds exactly columns * rows entries,
// with both sizes at least 1. Sizes out of range are clamped, so 132 columns become 80 and 0 rows
// become 1.
void ConsoleScreen::reset(int new_mode, int new_columns, int new_rows) {
  mode = new_mode;
  columns = std::clamp(new_columns, 1, 80);
  rows = std::clamp(new_rows, 1, 50);
  cells.assign(static_cast<std::size_t>(columns * rows), ConsoleCell{});
  cursor_row = 0;
  cursor_column = 0;
  cursor_visible = true;
}

void ConsoleScreen::scroll(int n) {
  // Without the clamp the erase could run past the end of cells. With n equal to rows the whole
  // screen becomes blank.
  n = std::clamp(n, 0, rows);
  cells.erase(cells.begin(), cells.begin() + n * columns);
  // Puts back as many cells as were erased, so the size of cells does not change: 2 rows of 80
  // columns drop 160 cells at the front and add 160 at the end.
  cells.insert(cells.end(), static_cast<std::size_t>(n * columns), ConsoleCell{});
  // The cursor stays: the link says when it moves.
}

void ConsoleScreen::apply(const ConsoleMessage& message) {
  switch (message.kind) {
    case ConsoleMessage::Kind::begin:
    case ConsoleMessage::Kind::mode:
      reset(message.a, message.b, message.c);
      break;
    case ConsoleMessage::Kind::scroll:
      scroll(message.a);
      break;
    case ConsoleMessage::Kind::row: {
      // A row below the screen is ignored, as it would index past the end of cells.
      if (message.a >= rows) break;
      ConsoleCell* row = &cells[static_cast<std::size_t>(message.a * columns)];
      for (int column = 0; column < columns; ++column) {
        // Cells beyond the last column are dropped, and columns the message does not reach become
        // spaces in its fill attribute, so the whole row is replaced whatever it held.
        row[column] = column < static_cast<int>(message.cells.size())
                          ? message.cells[column]
                          : ConsoleCell{' ', message.fill};
      }
      break;
    }
    case ConsoleMessage::Kind::cursor:
      // A position off the screen is pulled back to the last row or column. No lower bound is
      // needed, since the decoder makes these values from unsigned bytes.
      cursor_row = std::min(message.a, rows - 1);
      cursor_column = std::min(message.b, columns - 1);
      cursor_visible = message.c != 0;
      break;
    default:
      break;
  }
}

namespace {

// Characters 0 and FFh look like a space too. The mask covers the background and the top bit, so a
// space in 07h is blank while one in 17h is a visible piece of blue.
bool blank(const ConsoleCell& cell) {
  // A blank on black shows nothing, whatever its foreground.
  return (cell.character == ' ' || cell.character == 0 || cell.character == 0xFF) &&
         (cell.attribute & 0xF0) == 0;
}

// Code page 437, the PC's characters, as Unicode.
constexpr char16_t kCodePage437[256] = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Three bytes are enough for a char16_t, and the table it is used with holds no surrogates.
// U+2588, the full block, becomes E2h 96h 88h.
void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The PC's colour order (blue first) to ANSI's (red first).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Each sequence starts with 0, a reset, so it never depends on the attribute before it. Attribute
// 1Eh gives "\x1b[0;93;44m": foreground 14 is bright, 90 + 3, and background 1 is 40 + 4.
// Foreground 7 and background 0 are left to the terminal's own defaults.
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
  // The top bit of the attribute is blinking, which is why the background above uses only three
  // bits.
  if (attribute & 0x80) codes += ";5";
  codes += 'm';
  return codes;
}

}  // namespace

// Returns -1 for a screen with nothing on it, so that adding 1 gives the number of rows in use.
int ConsoleScreen::last_used_row() const {
  for (int row = rows - 1; row >= 0; --row) {
    for (int column = 0; column < columns; ++column) {
      if (!blank(at(row, column))) return row;
    }
  }
  return -1;
}

// Expects the terminal to be in its default attribute and leaves it so, which lets rows be written
// in any order. Trailing blanks are cut, so a blank row is the empty string; frame() depends on
// that.
std::string terminal_row(const ConsoleScreen& screen, int row, int width) {
  const int shown = std::min(screen.columns, width);
  int end = shown;
  while (end > 0 && blank(screen.at(row, end - 1))) --end;
  std::string out;
  // Starting from 07h means an ordinary row carries no escape sequences at all. Later cells emit
  // one only where the attribute changes.
  unsigned char attribute = 0x07;
  for (int column = 0; column < end; ++column) {
    const ConsoleCell& cell = screen.at(row, column);
    if (cell.attribute != attribute) {
      attribute = cell.attribute;
      out += sgr(attribute);
    }
    append_utf8(out, kCodePage437[cell.character]);
  }
  // Without this the colour of the last cell would spread into whatever is written next.
  if (attribute != 0x07) out += "\x1b[0m";
  return out;
}

std::string graphics_mode_line(int mode) {
  char hex[8];
  // The mask keeps the number to two digits, so it fits the buffer: mode 13h gives "13h".
  std::snprintf(hex, sizeof hex, "%02Xh", mode & 0xFF);
  return std::string("[graphics mode ") + hex + ": KORVANEL_DOSBOX_WINDOW=1 shows it in a window]";
}

// ---------------------------------------------------------------- painting

TerminalPainter::TerminalPainter(int terminal_rows, int terminal_columns)
    : terminal_rows_(std::max(terminal_rows, 2)), terminal_columns_(std::max(terminal_columns, 1)) {}

// The lower limits keep terminal_rows_ - 1 at 1 or more and terminal_columns_ - 1 at 0 or more, as
// frame() uses both. Nothing is repainted here.
void TerminalPainter::resize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = std::max(terminal_rows, 2);
  terminal_columns_ = std::max(terminal_columns, 1);
}

// Makes the terminal's present line row 0 of a new region by forgetting what was painted.
// cursor_hidden_ is kept, because it describes the terminal and not the region.
std::string TerminalPainter::begin(bool line_open) {
  lines_.clear();
  cursor_line_ = 0;
  cursor_column_ = 0;
  told_graphics_ = false;
  return line_open ? "\r\n" : "";
}

void TerminalPainter::scrolled(int rows) {
  // The region's top rows stay where they are, now history; the region starts lower.
  lines_.erase(lines_.begin(), lines_.begin() + std::min<std::size_t>(rows, lines_.size()));
  // The cursor has not moved on the terminal, but its row now has a smaller number, which may be
  // negative. With the cursor on 24, scrolling by 1 makes it 23; moving to row 24 then sends one
  // LF, and that scrolls a terminal whose bottom line it is on.
  cursor_line_ -= rows;
}

// Moves by a difference, as the region's place on the terminal is not known. Going from row 5 to 2
// sends "\x1b[3A\r", from 2 to 5 three LFs and a CR. The cursor ends in column 0.
std::string TerminalPainter::move_to(int line) {
  std::string out;
  if (line < cursor_line_) {
    out += "\x1b[" + std::to_string(cursor_line_ - line) + "A";
  } else {
    // LF, not CUD: below the last line of the terminal it makes a new one.
    out.append(static_cast<std::size_t>(line - cursor_line_), '\n');
  }
  // Callers may index lines_[line] after the move because of this.
  if (static_cast<int>(lines_.size()) <= line) lines_.resize(static_cast<std::size_t>(line) + 1);
  cursor_line_ = line;
  out += '\r';
  cursor_column_ = 0;
  return out;
}

// Returns only what changes the terminal from the state in lines_ to the given screen, so a frame
// equal to the last costs no more than placing the cursor.
std::string TerminalPainter::frame(const ConsoleScreen& screen) {
  if (!screen.text()) {
    // The notice is given once, and again only after a text frame or begin() has cleared the flag.
    if (told_graphics_) return "";
    told_graphics_ = true;
    int below = static_cast<int>(lines_.size());
    while (below > 0 && lines_[below - 1].empty()) --below;
    // Goes below the last painted text, and also below the cursor's line when the cursor is not at
    // its start. With text down to row 2 and the cursor at row 3, column 5, the notice goes to row
    // 4.
    std::string out = move_to(std::max(cursor_line_ + (cursor_column_ > 0 ? 1 : 0), below));
    out += graphics_mode_line(screen.mode) + "\r\n";
    // What follows in a text mode starts below the line.
    lines_.clear();
    cursor_line_ = 0;
    return out;
  }
  told_graphics_ = false;
  std::string out;
  // Counts the rows painted earlier as well, so that a row which has become blank since is visited
  // and erased.
  const int used = std::max({screen.last_used_row() + 1, screen.cursor_row + 1, static_cast<int>(lines_.size())});
  for (int row = 0; row < std::min(used, screen.rows); ++row) {
    std::string text = terminal_row(screen, row, terminal_columns_);
    if (row < static_cast<int>(lines_.size()) && lines_[row] == text) continue;
    // A line gone above the top of the terminal cannot be reached any more.
    if (cursor_line_ - row > terminal_rows_ - 1) continue;
    // A blank row that was never painted needs no output; moving to it would only add empty lines
    // to the terminal.
    if (row >= static_cast<int>(lines_.size()) && text.empty()) continue;
    out += move_to(row);
    // Erasing to the end of the line first removes the rest of a longer old row. It relies on
    // move_to() having put the cursor in column 0.
    out += "\x1b[K" + text;
    lines_[row] = std::move(text);
  }
  // A cursor row that has left the top of the terminal is out of reach too; the cursor then stays
  // where the painting left it.
  if (cursor_line_ - screen.cursor_row <= terminal_rows_ - 1) {
    out += move_to(screen.cursor_row);
    const int column = std::min(screen.cursor_column, terminal_columns_ - 1);
    // Counted from column 0, where move_to() stopped. Column 0 is left out because terminals take
    // a count of 0 as 1.
    if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
    cursor_column_ = column;
  }
  // The two flags have opposite senses, so being equal means the terminal's cursor is not as the
  // program wants it. The sequence goes out only on such a change.
  if (screen.cursor_visible == cursor_hidden_) {
    cursor_hidden_ = !screen.cursor_visible;
    out += cursor_hidden_ ? "\x1b[?25l" : "\x1b[?25h";
  }
  return out;
}

// Paints the final state, leaves the cursor where other output can follow, and then resets the
// painter so that the next program starts a region of its own.
std::string TerminalPainter::end(const ConsoleScreen& screen) {
  std::string out;
  if (!screen.text()) {
    out = frame(screen);
  } else {
    out = frame(screen);
    // Below the program's screen: at its cursor when that is on or below its last
    // line, at the start of the next line when a full-screen program left it higher.
    const int last = screen.last_used_row();
    // With text down to row 24 and the cursor on row 10, this moves to row 25. On an empty screen
    // last is -1 and the cursor stays put.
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

// Turns CR LF into LF and keeps any other CR. A CR is held back until the next byte decides, even
// if that comes in a later call: "a\r\nb" gives "a\nb", "a\rb" stays as it is, and "\r\r\n" gives
// "\r\n".
std::string ConsoleLineEnds::convert(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 1);
  for (char c : bytes) {
    if (carriage_return_ && c != '\n') out += '\r';
    carriage_return_ = c == '\r';
    if (!carriage_return_) out += c;
  }
  return out;
}

// Releases a CR held at the very end of the output. The flag is cleared with it, so a second call
// returns nothing.
std::string ConsoleLineEnds::finish() {
  const bool waiting = std::exchange(carriage_return_, false);
  return waiting ? "\r" : "";
}

// ---------------------------------------------------------------- keys

namespace {

// The scan code of each ASCII character on a US keyboard (0 for none).
constexpr unsigned char kScan[128] = {
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x1C, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};

PcKey ascii_key(unsigned char c) {
  // Terminals send either of these codes for the Backspace key; a program on the PC expects 08h.
  if (c == 0x7F || c == 0x08) return {0x0E, 0x08};  // Backspace
  // A control character has the scan code of its letter: 01h, Ctrl-A, gives 1Eh, the same as 'a'.
  return {kScan[c & 0x7F], c};
}

// Extended keys: scan code, ASCII 0.
constexpr PcKey extended(unsigned char scan) { return {scan, 0}; }

// Takes the last byte of an escape sequence and what stood between it and the introducer. An
// unknown sequence gives no key.
std::optional<PcKey> csi_key(std::string_view parameters, char final) {
  switch (final) {
    case 'A': return extended(0x48);
    case 'B': return extended(0x50);
    case 'C': return extended(0x4D);
    case 'D': return extended(0x4B);
    case 'H': return extended(0x47);
    case 'F': return extended(0x4F);
    case 'P': return extended(0x3B);
    case 'Q': return extended(0x3C);
    case 'R': return extended(0x3D);
    case 'S': return extended(0x3E);
    case 'Z': return PcKey{0x0F, 0};  // Shift-Tab
    case '~': {
      // Only the first number counts, so "5;2~" is Page Up like "5~", whatever modifier follows.
      // With no number atoi gives 0, which matches no case.
      const int number = std::atoi(std::string(parameters.substr(0, parameters.find(';'))).c_str());
      switch (number) {
        case 1: case 7: return extended(0x47);
        case 2: return extended(0x52);
        case 3: return extended(0x53);
        case 4: case 8: return extended(0x4F);
        case 5: return extended(0x49);
        case 6: return extended(0x51);
        // F1 to F5 are consecutive in both numberings: 15 gives 3Bh + 4 = 3Fh, F5.
        case 11: case 12: case 13: case 14: case 15: return extended(static_cast<unsigned char>(0x3B + number - 11));
        // F6 to F10 follow after a gap in the terminal's numbers but none in the scan codes: 17
        // gives 40h and 21 gives 44h.
        case 17: case 18: case 19: case 20: case 21: return extended(static_cast<unsigned char>(0x40 + number - 17));
        case 23: return extended(0x85);
        case 24: return extended(0x86);
        default: return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}

// Alt and a key: the key's scan code (Alt and a digit has codes of its own), ASCII 0.
PcKey alt_key(unsigned char c) {
  // '1' gives 78h and '9' gives 80h; '0' comes after them at 81h, as on the keyboard.
  if (c >= '1' && c <= '9') return extended(static_cast<unsigned char>(0x78 + c - '1'));
  if (c == '0') return extended(0x81);
  return extended(kScan[c & 0x7F]);
}

std::optional<unsigned char> code_page_437(char16_t c) {
  // Only the upper half is searched: ASCII is handled before this, and the symbols below 20h share
  // their codes with control keys. U+00E9 is found at 82h.
  for (int i = 0x80; i < 256; ++i) {
    if (kCodePage437[i] == c) return static_cast<unsigned char>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> key_for_input_byte(unsigned char byte) {
  // Lines in a pipe usually end in LF, but the Enter key a DOS program waits for is CR.
  if (byte == '\n' || byte == '\r') return PcKey{0x1C, 0x0D};
  if (byte < 0x80) return ascii_key(byte);
  return PcKey{0, byte};  // a byte of the DOS code page as it stands
}

// Decodes as far as the bytes allow and keeps an unfinished escape sequence or UTF-8 character in
// pending_. Only time can tell a lone Esc from the start of a sequence, so the caller must call
// flush() when nothing more comes.
void KeyDecoder::feed(std::string_view bytes, std::vector<PcKey>& keys) {
  pending_ += bytes;
  std::size_t at = 0;
  while (at < pending_.size()) {
    const unsigned char c = static_cast<unsigned char>(pending_[at]);
    if (c == 0x1B) {
      if (at + 1 >= pending_.size()) break;  // Esc alone, or the start of a sequence
      const char next = pending_[at + 1];
      if (next == '[' || next == 'O') {
        std::size_t end = at + 2;
        while (end < pending_.size() && !(pending_[end] >= 0x40 && pending_[end] <= 0x7E)) ++end;
        if (end >= pending_.size()) break;
        const std::string_view parameters(pending_.data() + at + 2, end - at - 2);
        // A sequence without a PC key is still consumed whole, so its bytes do not turn up as
        // typed characters.
        if (const auto key = csi_key(parameters, pending_[end])) keys.push_back(*key);
        at = end + 1;
      } else if (next == 0x1B) {
        // Only the first Esc is used up, as the second may begin a sequence: Esc Esc [ A is the
        // Esc key followed by cursor up.
        keys.push_back({0x01, 0x1B});
        at += 1;
      } else {
        keys.push_back(alt_key(static_cast<unsigned char>(next)));
        at += 2;
      }
      continue;
    }
    if (c >= 0x80) {
      // UTF-8: a character of code page 437 when there is one.
      const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (at + length > pending_.size()) break;
      // The mask removes the length bits of the lead byte. For C3h A9h the length is 2, C3h & 1Fh
      // is 3, and 3 << 6 | 29h is E9h, which code page 437 has at 82h.
      char32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
      for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<unsigned char>(pending_[at + i]) & 0x3F);
      // A larger code would be cut to 16 bits by the cast and could match a wrong character.
      // Characters without a DOS code give no key.
      if (code <= 0xFFFF) {
        if (const auto dos = code_page_437(static_cast<char16_t>(code))) keys.push_back({0, *dos});
      }
      at += length;
      continue;
    }
    if (c == '\r') {
      // In raw mode the terminal does not turn CR into LF, so Enter and Ctrl-Enter can be told
      // apart here.
      keys.push_back({0x1C, 0x0D});
    } else if (c == '\n') {
      keys.push_back({0x1C, 0x0A});  // Ctrl-Enter
    } else {
      keys.push_back(ascii_key(c));
    }
    ++at;
  }
  pending_.erase(0, at);
}

// Gives up waiting for the rest of a sequence. Esc alone becomes the Esc key, and "\x1b[" becomes
// Esc and '['.
void KeyDecoder::flush(std::vector<PcKey>& keys) {
  if (pending_ == "\x1b") {
    keys.push_back({0x01, 0x1B});
    pending_.clear();
    return;
  }
  std::string rest;
  // pending_ has to be empty before feed() is called below, as feed() appends to it and the bytes
  // would otherwise be decoded along with their old start.
  rest.swap(pending_);
  // An unfinished sequence: its bytes as keys, the Esc first.
  if (!rest.empty() && rest[0] == 0x1B) {
    keys.push_back({0x01, 0x1B});
    rest.erase(0, 1);
  }
  feed(rest, keys);
  // What is still incomplete now, such as half a UTF-8 character, is dropped.
  if (!pending_.empty()) pending_.clear();
}

// ---------------------------------------------------------------- the channel

std::optional<ConsoleChannel> ConsoleChannel::listen() {
  // Not blocking: a connection given up between the poll and the accept must not hold
  // accept() beyond its time.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never every interface
  // Port 0 lets the system pick a free port; getsockname() below finds out which one.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  // A backlog of a few: the emulator's connection may wait behind another's.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener);
    return std::nullopt;
  }
  return ConsoleChannel(listener, ntohs(address.sin_port));
}

ConsoleChannel::ConsoleChannel(ConsoleChannel&& other) noexcept { *this = std::move(other); }

// Closes its own descriptors, then takes the other's and leaves -1 there, so that each is closed
// once. The two counters move along because they are compared with numbers from the far end of the
// same connection.
ConsoleChannel& ConsoleChannel::operator=(ConsoleChannel&& other) noexcept {
  if (this != &other) {
    if (listener_ >= 0) ::close(listener_);
    if (connection_ >= 0) ::close(connection_);
    listener_ = std::exchange(other.listener_, -1);
    connection_ = std::exchange(other.connection_, -1);
    port_ = other.port_;
    decoder_ = std::move(other.decoder_);
    screen_ = std::move(other.screen_);
    keys_sent_ = other.keys_sent_;
    received_ = other.received_;
  }
  return *this;
}

ConsoleChannel::~ConsoleChannel() {
  if (listener_ >= 0) ::close(listener_);
  if (connection_ >= 0) ::close(connection_);
}

// Returns true at once when already connected. After a timeout the listener is still open, so the
// call may be repeated.
bool ConsoleChannel::accept(std::chrono::milliseconds timeout, pid_t emulator) {
  if (connection_ >= 0) return true;
  if (listener_ < 0) return false;
  // Any local process may connect first: it would get the user's keys and paint the
  // screen. Such a connection is closed, and the emulator's waited for.
  const auto until = std::chrono::steady_clock::now() + timeout;
  int connection = -1;
  while (connection < 0) {
    // The deadline is fixed, so interruptions and rejected connections do not extend it. Rounding
    // up keeps a remainder of 0.4 ms from becoming 0 and ending the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waiting{listener_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      // The connection went away between poll() and accept4(), or a signal came; either way the
      // wait goes on for the time left.
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      return false;
    }
    if (!peer_is_process(connection, emulator)) {
      ::close(connection);
      connection = -1;
    }
  }
  ::close(listener_);
  // One connection is all the channel takes, so nobody can connect after this, and -1 keeps the
  // destructor from closing the descriptor again.
  listener_ = -1;
  const int on = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // keys go one by one
  connection_ = connection;
  return true;
}

// Repeats until everything has gone, as send() may take only part. MSG_NOSIGNAL turns a closed
// connection into a false return where SIGPIPE would end the process. Nothing to send counts as
// success.
bool ConsoleChannel::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A failed write drops the rest without a report, so a closed output does not stop the relay.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The terminal's keys one by one, not echoed, Ctrl-C as a byte; output as it was.
class RawInput {
 public:
  explicit RawInput(int fd) : fd_(fd) {
    // When the settings cannot be read, fd_ becomes -1 and the destructor restores nothing.
    if (::tcgetattr(fd, &saved_) != 0) {
      fd_ = -1;
      return;
    }
    termios raw = saved_;
    // ISIG off makes Ctrl-C arrive as a byte, which relay() handles itself; IXON off below does
    // the same for Ctrl-S and Ctrl-Q.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  ~RawInput() {
    // Tied to the object's lifetime, so that each return from relay() gives the terminal its
    // settings back.
    if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawInput(const RawInput&) = delete;
  RawInput& operator=(const RawInput&) = delete;

 private:
  int fd_;
  termios saved_{};
};

void terminal_size(int fd, int& rows, int& columns) {
  winsize size{};
  // On failure, or with a size of zero, the caller's values stay as they were.
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
}

}  // namespace

std::string ConsoleChannel::key_messages(std::deque<PcKey>& keys, int free_slots, int keys_taken) {
  // As many keys as the keyboard buffer has room for, less those on their way.
  const int in_flight = static_cast<int>((keys_sent_ - static_cast<unsigned>(keys_taken)) & 0xFF);
  std::string bytes;
  // A room of zero or less sends nothing, and the keys stay queued for a later pass.
  for (int room = free_slots - in_flight; room > 0 && !keys.empty(); --room) {
    bytes += 'k';
    bytes += static_cast<char>(keys.front().scan);
    bytes += static_cast<char>(keys.front().ascii);
    keys.pop_front();
    ++keys_sent_;
  }
  return bytes;
}

// Runs until the program ends, the link or the emulator is gone, or the user presses Ctrl-C twice.
// Each pass takes in the line's bytes, then the handed-over end, then input, and last sends the
// keys there is room for and writes what has gathered in out.
RelayEnd ConsoleChannel::relay(const RelayIo& io, const std::function<bool()>& gone,
                               const std::function<std::optional<std::string>()>& tail) {
  using Clock = std::chrono::steady_clock;
  if (connection_ < 0) return {RelayEnd::Why::link_lost};
  const int input_fd = io.input;
  const bool input_is_terminal = io.input_is_terminal;
  const int output_fd = io.output;
  std::optional<RawInput> raw;
  if (input_is_terminal) raw.emplace(input_fd);
  int rows = 25, columns = 80;
  // Where the size is not available, 25 rows of 80 columns are assumed.
  if (io.output_is_terminal) terminal_size(output_fd, rows, columns);
  TerminalPainter painter(rows, columns);
  ConsoleLineEnds line_ends[2];
  // Below what was shown when the program is gone without its end.
  const auto finish = [&] {
    if (io.output_is_terminal) return painter.end(screen_);
    // The rest of the error output is written here, while the rest of the ordinary output is
    // returned for the caller to write.
    write_all(io.errors, line_ends[1].finish());
    return line_ends[0].finish();
  };

  // Piped keys are read only when the program waits for them; output that no
  // terminal shows goes as it is written.
  const char options = static_cast<char>((input_is_terminal ? 0 : 1) | (io.output_is_terminal ? 0 : 2));
  // Two bytes even when the options are 0, with a terminal at both ends. Piped input adds 1 and
  // piped output 2, so with both piped the value is 3.
  if (!send(std::string("o") + options)) return {RelayEnd::Why::link_lost};

  KeyDecoder keys_decoder;
  std::deque<PcKey> keys;
  int keys_taken = 0;   // as last reported
  int free_slots = 15;  // in the BIOS keyboard buffer, as last reported
  int wanted = 0;       // piped input: 1 a key, 2 a line
  bool input_ended = false;
  bool begun = false;
  Clock::time_point last_ctrl_c{};
  bool ctrl_c_seen = false;
  Clock::time_point last_input = Clock::now();
  std::vector<ConsoleMessage> messages;
  std::vector<PcKey> decoded;
  char buffer[16384];

  // What a program's messages do; false when the line is lost (an answer cannot go).
  std::string out;
  std::optional<RelayEnd> ended;
  const auto take = [&](std::string_view bytes) {
    messages.clear();
    decoder_.feed(bytes, messages);
    for (const ConsoleMessage& message : messages) {
      switch (message.kind) {
        case ConsoleMessage::Kind::begin:
          screen_.apply(message);
          // The line the user was on can be open only before the first program, hence the test of
          // begun.
          if (io.output_is_terminal) out += painter.begin(io.line_open && !begun);
          begun = true;
          break;
        case ConsoleMessage::Kind::scroll:
          screen_.apply(message);
          // The painter has to hear of the scroll along with the screen. Otherwise its remembered
          // lines would no longer match the rows, and frame() would repaint nearly all of them.
          painter.scrolled(message.a);
          break;
        case ConsoleMessage::Kind::frame_end:
          keys_taken = message.a;
          free_slots = message.b;
          // Painting waits for the end of a frame, so half-updated rows do not reach the terminal.
          if (begun && io.output_is_terminal) out += painter.frame(screen_);
          break;
        case ConsoleMessage::Kind::key_wanted:
          // Asked while keys are on their way: those keys are the answer.
          if (keys.empty() && static_cast<unsigned>(message.b) == (keys_sent_ & 0xFF)) {
            wanted = message.a;
            // The program may wait again after the input has ended, and each such wait has to be
            // answered or it would not finish.
            if (input_ended && !send("z")) return false;
          }
          break;
        case ConsoleMessage::Kind::end:
          if (io.output_is_terminal) {
            out += painter.end(screen_);
          } else {
            // Ordinary output goes before the held end of the error output, as both may lead to
            // the same place.
            write_all(output_fd, out + line_ends[0].finish());
            out.clear();
            write_all(io.errors, line_ends[1].finish());
          }
          ended = RelayEnd{RelayEnd::Why::ended, message.a, message.b != 0};
          break;
        case ConsoleMessage::Kind::output:
          if (message.a == 2) {
            write_all(output_fd, out);  // in the order written
            out.clear();
            write_all(io.errors, line_ends[1].convert(message.bytes));
          } else {
            out += line_ends[0].convert(message.bytes);
          }
          break;
        case ConsoleMessage::Kind::hello:
          // The link has just become resident: what was sent before it was there
          // (the options) went nowhere, so it is sent again.
          if (!send(std::string("o") + options)) return false;
          break;
        default:
          // Modes, rows and the cursor change only the screen here; they become visible at the
          // next frame_end.
          screen_.apply(message);
          break;
      }
    }
    return true;
  };
  // The end of the screen handed over another way, waiting for the line's bytes before it.
  std::optional<std::string> handed;
  Clock::time_point handed_at{};

  while (true) {
    pollfd fds[2] = {{connection_, POLLIN, 0}, {input_fd, POLLIN, 0}};
    // Piped input is not even polled until the program wants a key and none is queued, so what it
    // does not ask for remains in the pipe.
    const bool read_input = !input_ended && (input_is_terminal || (wanted != 0 && keys.empty()));
    // The timeout also drives what has no descriptor to wait on: tail, gone and the delay for a
    // lone Esc. With a tail to ask for, the passes come more often.
    const int count = ::poll(fds, read_input ? 2 : 1, tail ? 1 : 10);
    // An interrupted poll goes on with count at -1; the tests for count > 0 below then keep
    // revents from being read.
    if (count < 0 && errno != EINTR) return {RelayEnd::Why::link_lost};
    out.clear();

    if (count > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = ::recv(connection_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        write_all(output_fd, finish());
        return {RelayEnd::Why::link_lost};
      }
      // Kept to 16 bits because it is compared with a 16-bit count: 65530 and 10 more bytes give
      // 4.
      received_ = static_cast<std::uint16_t>(received_ + got);
      if (!take(std::string_view(buffer, static_cast<std::size_t>(got)))) return {RelayEnd::Why::link_lost};
    }
    if (tail && !ended && !handed) {
      handed = tail();
      handed_at = Clock::now();
      if (handed && handed->size() < 2) {  // the server could not write it
        write_all(output_fd, finish());
        return {RelayEnd::Why::link_lost};
      }
    }
    if (handed && !ended) {
      // The first two bytes, low one first, say how many bytes went over the line before this
      // part: 34h 12h is 1234h, or 4660. Only when as many have been received may the rest be
      // decoded, or its messages would come ahead of earlier ones.
      const auto carried = static_cast<std::uint16_t>(static_cast<unsigned char>((*handed)[0]) |
                                                      static_cast<unsigned char>((*handed)[1]) << 8);
      if (carried == received_) {
        // The part handed over has to contain the end message; without it there would be nothing
        // left to wait for.
        if (!take(std::string_view(*handed).substr(2)) || !ended) return {RelayEnd::Why::link_lost};
      } else if (Clock::now() - handed_at > std::chrono::seconds(2)) {
        // bytes the line lost: its messages cannot be told apart any more
        write_all(output_fd, finish());
        return {RelayEnd::Why::link_lost};
      }
    }

    if (read_input && count > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      if (input_is_terminal) {
        const ssize_t got = ::read(input_fd, buffer, sizeof buffer);
        if (got > 0) {
          decoded.clear();
          keys_decoder.feed(std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
          last_input = Clock::now();
          for (const PcKey& key : decoded) {
            if (key == kCtrlC) {
              const Clock::time_point now = Clock::now();
              // The time runs from the latest Ctrl-C: presses at 0 and 2 seconds end the relay,
              // while presses at 0 and 4 seconds send two breaks.
              if (ctrl_c_seen && now - last_ctrl_c < std::chrono::seconds(3)) {
                write_all(output_fd, out + finish());
                return {RelayEnd::Why::interrupted_twice};
              }
              ctrl_c_seen = true;
              last_ctrl_c = now;
              // What was typed before it goes first, as far as the keyboard buffer
              // takes it; the rest DOS would drop at the break anyway.
              if (!send(key_messages(keys, free_slots, keys_taken)) || !send("b"))
                return {RelayEnd::Why::link_lost};
              keys.clear();
            } else if (keys.size() < 4096) {
              // Keys beyond 4096 waiting are dropped, so a program that reads none cannot make the
              // queue grow without limit.
              keys.push_back(key);
            }
          }
        }
      } else {
        // One byte at a time: the program takes no more than it waits for.
        unsigned char byte = 0;
        const ssize_t got = ::read(input_fd, &byte, 1);
        // An interrupted or empty read is simply tried again in a later pass; any other failure
        // counts as the end of the input.
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
          input_ended = true;
          wanted = 0;
          if (!send("z")) return {RelayEnd::Why::link_lost};
        } else if (got == 1) {
          if (const auto key = key_for_input_byte(byte)) keys.push_back(*key);
          // A single key is satisfied by one byte. A line keeps wanted at 2 until its LF, and the
          // next byte is read once the one before has been sent.
          if (wanted == 1 || byte == '\n') wanted = 0;
        }
      }
    }
    // The bytes of a terminal's escape sequence come close together, so after 30 ms without input
    // an Esc still waiting is taken as the key itself.
    if (keys_decoder.waiting() && Clock::now() - last_input > std::chrono::milliseconds(30)) {
      decoded.clear();
      keys_decoder.flush(decoded);
      for (const PcKey& key : decoded) keys.push_back(key);
    }

    // Done in every pass, not only after input, because a frame_end may have reported new room for
    // keys queued earlier.
    const std::string key_bytes = key_messages(keys, free_slots, keys_taken);
    if (!key_bytes.empty() && !send(key_bytes)) return {RelayEnd::Why::link_lost};

    if (!out.empty()) write_all(output_fd, out);
    // Comes after the write, so the last output is not lost, and before the test of gone, so a
    // program whose end has arrived is reported as ended even if the emulator has already left.
    if (ended) return *ended;
    if (gone && gone()) {
      write_all(output_fd, finish());
      return {RelayEnd::Why::emulator_gone};
    }
  }
}

}  // namespace dosbox
