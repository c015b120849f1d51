// A DOS program's graphics screen shown in a terminal. In one that has 24-bit colour each
// character cell holds two pixels of a smaller picture, one above the other, as the
// upper half block in the top one's colour on the bottom one's; a terminal that shows
// images by the kitty graphics protocol is sent the screen itself, as a PNG the terminal
// scales into the same cells. The picture keeps the PC screen's 4:3 shape, as large as
// the terminal holds with the lines of text below it (what the program wrote to the
// console, which DOS drew into the picture, too small to read there). Moves are
// relative, as the text painter's (terminal_painter.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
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

enum class PictureKind { half_blocks, kitty };

// How pictures are shown: KORVANEL_PICTURES=kitty or =blocks as set; else kitty in a
// terminal that says it is kitty (TERM=xterm-kitty, or KITTY_WINDOW_ID in the
// environment), but not inside tmux or screen (TERM=tmux*, screen*), which pass no images
// on; half blocks otherwise.
PictureKind picture_kind(std::string_view setting, std::string_view term, std::string_view kitty_window_id);

// The screen as a kitty graphics image `id`, a PNG sent in pieces of 4096 characters of
// base64, scaled by the terminal into `size`'s cells (its width by half its height),
// the cursor left where it was.
std::string kitty_image(const GraphicsScreen& screen, PictureSize size, std::uint32_t id);

class PicturePainter {
 public:
  // `image_id`: the kitty image this painter's pictures are (one for each picture
  // shown, from this on), which replace one another but no other program's.
  PicturePainter(int terminal_rows, int terminal_columns, PictureKind kind = PictureKind::half_blocks,
                 std::uint32_t image_id = 1);
  void resize(int terminal_rows, int terminal_columns);
  bool showing() const { return !lines_.empty(); }
  // The picture and text as they are now, from the line the cursor was on when it began:
  // the lines that changed. A kitty image, some hundred kilobytes, goes at most every
  // kImageInterval (from `now`), the last one when the program ends (`whole`).
  std::string frame(const GraphicsScreen& screen, const std::vector<std::string>& text,
                    std::chrono::steady_clock::time_point now = {}, bool whole = false);
  // A picture changed and was not shown yet, and may be now.
  bool image_due(const GraphicsScreen& screen, std::chrono::steady_clock::time_point now) const;
  static constexpr std::chrono::milliseconds kImageInterval{250};
  // The cursor to the start of the line below what is shown, which is forgotten: the
  // picture stays as it was in the terminal.
  std::string set_aside();

 private:
  std::string move_to(int line);

  int terminal_rows_;
  int terminal_columns_;
  PictureKind kind_;
  std::uint32_t image_id_;
  std::vector<std::string> lines_;
  int cursor_line_ = 0;
  std::uint32_t painted_changes_ = 0;
  PictureSize painted_size_;
  std::chrono::steady_clock::time_point image_at_{};
};

}  // namespace dosbox
