// A DOS program's graphics screen shown in a terminal that has 24-bit colour: each
// character cell holds two pixels of a smaller picture, one above the other, as the
// upper half block in the top one's colour on the bottom one's. The picture keeps the
// PC screen's 4:3 shape, as large as the terminal holds with the lines of text below it
// (what the program wrote to the console, which DOS drew into the picture, too small to
// read there). Moves are relative, as the text painter's (terminal_painter.h).
#pragma once

#include <string>
#include <vector>

#include "dosbox/console/graphics_screen.h"

namespace dosbox {

// The lines kept below the picture.
inline constexpr int kPictureTextLines = 2;

// The picture's size in half-block pixels (two to a cell's height) for a terminal.
struct PictureSize {
  int width = 0;
  int height = 0;  // even
  bool operator==(const PictureSize&) const = default;
};
PictureSize picture_size(int terminal_rows, int terminal_columns);

// Cell row `row` of the picture of `size`: each pixel the mean colour of the screen's
// pixels it covers. SGR colours, ended by a reset.
std::string half_block_row(const GraphicsScreen& screen, PictureSize size, int row);

class PicturePainter {
 public:
  PicturePainter(int terminal_rows, int terminal_columns);
  void resize(int terminal_rows, int terminal_columns);
  bool showing() const { return !lines_.empty(); }
  // The picture and text as they are now, from the line the cursor was on when it began:
  // the lines that changed.
  std::string frame(const GraphicsScreen& screen, const std::vector<std::string>& text);
  // The cursor to the start of the line below what is shown, which is forgotten: the
  // picture stays as it was in the terminal.
  std::string set_aside();

 private:
  std::string move_to(int line);

  int terminal_rows_;
  int terminal_columns_;
  std::vector<std::string> lines_;
  int cursor_line_ = 0;
  std::uint32_t painted_changes_ = 0;
  PictureSize painted_size_;
};

}  // namespace dosbox
