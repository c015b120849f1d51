// A DOS program's graphics screen as the console link's pixel and palette messages make
// it (console_link_wire.h): every pixel's value and the colour each value is shown in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

// A colour of 8 bits each, as a terminal or an image takes it.
struct Rgb8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// The DAC's 6 bits as 8, 63 as 255.
Rgb8 eight_bits(const console_wire::Rgb& colour);

struct GraphicsScreen {
  int mode = -1;
  console_wire::GraphicsShape shape;  // all 0 when the screen is no graphics one
  std::vector<std::uint8_t> values;   // width x height, row by row
  std::array<Rgb8, 256> palette{};
  std::uint32_t changes = 0;          // counts what changed, for a painter to see

  bool shown() const { return shape.width > 0; }
  // A begin or a mode: a graphics mode the link carries starts black; any other mode
  // leaves no graphics screen.
  void reset(int mode);
  void apply(const console_wire::PixelRun& run);
  void apply(const console_wire::PaletteSet& set);
  std::uint8_t value(int x, int y) const { return values[static_cast<std::size_t>(y) * shape.width + x]; }
  Rgb8 colour(int x, int y) const { return palette[value(x, y)]; }
};

// What a program writes to the console in a graphics mode, as the last lines of text
// DOS would have drawn into the picture (CR to the line's start, BS one back, LF a new
// line, TAB to the next multiple of 8), for showing beside the picture.
class GraphicsText {
 public:
  explicit GraphicsText(std::size_t lines_kept = 2) : kept_(lines_kept) {}
  void add(std::string_view bytes);
  void clear();
  // The lines kept, the one being written last (when it holds anything).
  std::vector<std::string> lines() const;

 private:
  std::size_t kept_;
  std::vector<std::string> done_;
  std::string current_;
  std::size_t column_ = 0;
};

// The screen as a PNG image: 8 bits a pixel, indexed by the palette, uncompressed.
std::string png_image(const GraphicsScreen& screen);

}  // namespace dosbox
