/*
 * Turns a graphics screen and a few lines of text into a string of terminal output; nothing here
 * writes to the terminal itself. The free functions fit the picture to the terminal and encode it,
 * as coloured half blocks row by row or as one PNG image in escape sequences.
 * PicturePainter::frame builds the lines wanted, compares them with those it remembers as painted,
 * and returns output for the differences alone. Since moves are relative to the remembered cursor
 * line, the strings must reach the terminal complete and in order, with no other output between
 * them.
 */
#include "dosbox/console/picture_painter.h"

#include <algorithm>

#include "dosbox/console/terminal_painter.h"

namespace dosbox {

PictureSize picture_size(int terminal_rows, int terminal_columns) {
  // A line for the cursor below it all, so that the region never scrolls the terminal.
  const int rows = std::max(terminal_rows - kPictureTextLines - 1, 1);
  const int columns = std::max(terminal_columns, 1);
  // The PC showed every mode at 4:3; two half blocks make a square of a usual font.
  int height = rows * 2;
  // With 24 rows and 80 columns, 21 rows are left: 42 half blocks high, so 42 * 4 / 3 = 56 wide,
  // which fits.
  int width = height * 4 / 3;
  if (width > columns) {
    width = columns;
    // Dividing by 2 and multiplying again keeps the height even, as a cell holds two pixels: 42
    // columns give 31, made 30. The least is one cell row.
    height = std::max(width * 3 / 4 / 2 * 2, 2);
  }
  return {std::max(width, 1), height};
}

namespace {

// Neighbouring pixels share their bounds, so no column or row between them is skipped: 320 columns
// on 56 pixels give 0 to 4, then 5 to 10. Where the picture is larger than the screen a range
// would be empty; the + 1 makes it take one pixel. Black comes back for a screen without pixels.
Rgb8 mean_colour(const GraphicsScreen& screen, PictureSize size, int px, int py) {
  const int w = screen.shape.width;
  const int h = screen.shape.height;
  const int x0 = px * w / size.width;
  const int x1 = std::max((px + 1) * w / size.width, x0 + 1);
  const int y0 = py * h / size.height;
  const int y1 = std::max((py + 1) * h / size.height, y0 + 1);
  unsigned long red = 0, green = 0, blue = 0, n = 0;
  for (int y = y0; y < std::min(y1, h); ++y) {
    for (int x = x0; x < std::min(x1, w); ++x) {
      const Rgb8 c = screen.colour(x, y);
      red += c.red;
      green += c.green;
      blue += c.blue;
      ++n;
    }
  }
  if (n == 0) return {};
  // Adding half the count before dividing rounds to the nearest value instead of down.
  return {static_cast<std::uint8_t>((red + n / 2) / n), static_cast<std::uint8_t>((green + n / 2) / n),
          static_cast<std::uint8_t>((blue + n / 2) / n)};
}

// Layer 38 sets the foreground, 48 the background.
std::string sgr_colour(int layer, Rgb8 c) {
  return "\x1b[" + std::to_string(layer) + ";2;" + std::to_string(c.red) + ';' + std::to_string(c.green) + ';' +
         std::to_string(c.blue) + 'm';
}

std::string base64(std::string_view bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
    // n bytes fill n + 1 digits and the rest is padding: the single byte "M" gives "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

}  // namespace

PictureKind picture_kind(std::string_view setting, std::string_view term, std::string_view kitty_window_id) {
  if (setting == "kitty") return PictureKind::kitty;
  if (setting == "blocks") return PictureKind::half_blocks;
  // Asked before the window id, since a multiplexer started within kitty can inherit that
  // variable. An explicit setting has already won over both.
  if (term.starts_with("tmux") || term.starts_with("screen")) return PictureKind::half_blocks;
  if (term == "xterm-kitty" || !kitty_window_id.empty()) return PictureKind::kitty;
  return PictureKind::half_blocks;
}

std::string kitty_image(const GraphicsScreen& screen, PictureSize size, std::uint32_t id) {
  constexpr std::size_t kPiece = 4096;  // the protocol's most in one escape sequence
  const std::string data = base64(png_image(screen));
  std::string out;
  // The keys go with the first piece only, and m=1 says more follow: 10000 characters go as 4096,
  // 4096 and 1808. As 4096 is a multiple of four, no base64 group is split.
  for (std::size_t at = 0; at < data.size() || at == 0; at += kPiece) {
    const bool last = at + kPiece >= data.size();
    out += "\x1b_G";
    if (at == 0) {
      // q=2: no answers, which would come in as keys.
      out += "a=T,f=100,t=d,q=2,C=1,i=" + std::to_string(id) + ",c=" + std::to_string(size.width) +
             ",r=" + std::to_string(size.height / 2) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out += data.substr(at, kPiece);
    out += "\x1b\\";
  }
  return out;
}

std::string half_block_row(const GraphicsScreen& screen, PictureSize size, int row) {
  std::string out;
  if (!screen.shown()) return out;
  Rgb8 top_was{1, 2, 3}, bottom_was{1, 2, 3};
  // Forces both colours out for the first cell; the starting values above are a possible colour
  // and could match it by chance.
  bool first = true;
  for (int x = 0; x < size.width; ++x) {
    const Rgb8 top = mean_colour(screen, size, x, row * 2);
    const Rgb8 bottom = mean_colour(screen, size, x, row * 2 + 1);
    if (first || !(top == top_was)) out += sgr_colour(38, top);
    if (first || !(bottom == bottom_was)) out += sgr_colour(48, bottom);
    first = false;
    top_was = top;
    bottom_was = bottom;
    out += "\u2580";  // upper half block
  }
  out += "\x1b[0m";
  return out;
}

PicturePainter::PicturePainter(int terminal_rows, int terminal_columns, PictureKind kind, std::uint32_t image_id)
    : terminal_rows_(std::max(terminal_rows, 2)),
      terminal_columns_(std::max(terminal_columns, 1)),
      kind_(kind),
      image_id_(image_id) {}

// A frame that puts an image off leaves painted_changes_ behind, which keeps this true once the
// interval is over.
bool PicturePainter::image_due(const GraphicsScreen& screen, std::chrono::steady_clock::time_point now) const {
  return kind_ == PictureKind::kitty && !lines_.empty() && screen.changes != painted_changes_ &&
         now - image_at_ >= kImageInterval;
}

void PicturePainter::resize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = std::max(terminal_rows, 2);
  terminal_columns_ = std::max(terminal_columns, 1);
}

// Going down uses newlines, since they scroll at the terminal's bottom and so make room, where a
// cursor-down sequence would stop. The carriage return makes the column left by the last frame
// irrelevant.
std::string PicturePainter::move_to(int line) {
  std::string out;
  if (line < cursor_line_) {
    out += "\x1b[" + std::to_string(cursor_line_ - line) + "A";
  } else {
    out.append(static_cast<std::size_t>(line - cursor_line_), '\n');
  }
  cursor_line_ = line;
  out += '\r';
  return out;
}

std::string PicturePainter::frame(const GraphicsScreen& screen, const std::vector<std::string>& text,
                                  std::chrono::steady_clock::time_point now, bool whole) {
  const PictureSize size = picture_size(terminal_rows_, terminal_columns_);
  const int picture_rows = size.height / 2;
  std::vector<std::string> want(static_cast<std::size_t>(picture_rows + kPictureTextLines));
  const bool changed = screen.changes != painted_changes_ || !(size == painted_size_) || lines_.empty();
  const bool image_now = whole || lines_.empty() || now - image_at_ >= kImageInterval;
  if (changed && kind_ == PictureKind::kitty && !image_now) {
    // Not yet: the lines as they are (image_due says when).
    std::copy_n(lines_.begin(), std::min<std::size_t>(picture_rows, lines_.size()), want.begin());
  } else if (changed && kind_ == PictureKind::kitty) {
    // The image on the picture's first line, over the blank lines it covers.
    want[0] = kitty_image(screen, size, image_id_);
    image_at_ = now;
    painted_changes_ = screen.changes;
  } else if (changed) {
    for (int row = 0; row < picture_rows; ++row) want[row] = half_block_row(screen, size, row);
    painted_changes_ = screen.changes;
  } else {
    std::copy_n(lines_.begin(), std::min<std::size_t>(picture_rows, lines_.size()), want.begin());
  }
  for (int i = 0; i < kPictureTextLines && i < static_cast<int>(text.size()); ++i) {
    // The text as DOS's console shows it, none of its bytes a control sequence here.
    std::string line = text[static_cast<std::size_t>(i)];
    // Cut before the conversion, whose result may be longer in bytes than in columns.
    if (static_cast<int>(line.size()) > terminal_columns_) line.resize(static_cast<std::size_t>(terminal_columns_));
    want[static_cast<std::size_t>(picture_rows + i)] = dos_console_text(line);
  }
  painted_size_ = size;
  std::string out;
  // The NUL differs from a blank line, so blank lines are painted the first time too, erasing what
  // the terminal had there.
  if (lines_.size() < want.size()) lines_.resize(want.size(), std::string(1, '\0'));  // not painted yet
  for (std::size_t row = 0; row < want.size(); ++row) {
    if (lines_[row] == want[row]) continue;
    out += move_to(static_cast<int>(row));
    out += "\x1b[K" + want[row];
    lines_[row] = want[row];
  }
  // The cursor where the program's text goes on, below the picture.
  const int text_rows = static_cast<int>(std::min<std::size_t>(text.size(), kPictureTextLines));
  if (text_rows > 0) {
    out += move_to(picture_rows + text_rows - 1);
    const int column = std::min(static_cast<int>(text.back().size()), terminal_columns_ - 1);
    // A count of 0 would be taken as 1 by the terminal, so column 0 sends nothing.
    if (column > 0) out += "\x1b[" + std::to_string(column) + "C";
  }
  return out;
}

std::string PicturePainter::set_aside() {
  if (lines_.empty()) return "";
  int below = static_cast<int>(lines_.size());
  while (below > 0 && (lines_[below - 1].empty() || lines_[below - 1] == std::string(1, '\0'))) --below;
  std::string out = move_to(below);
  lines_.clear();
  cursor_line_ = 0;
  painted_changes_ = 0;
  painted_size_ = {};
  ++image_id_;  // the picture shown stays; the next is another image
  return out;
}

}  // namespace dosbox
