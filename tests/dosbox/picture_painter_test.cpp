// A graphics screen as the link's messages make it, and as a terminal is shown it: the
// picture's size for a terminal, the half blocks' colours, the lines repainted, the text
// kept below it, and the PNG of the last screen.
#include "dosbox/console/picture_painter.h"

#include <gtest/gtest.h>
#if KORVANEL_HAVE_ZLIB
#include <zlib.h>
#endif

#include <string>
#include <vector>

#include "dosbox/console/graphics_screen.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
namespace wire = console_wire;

// Mode 13h: the top half red on the left and green on the right, the bottom half blue.
GraphicsScreen quarters() {
  GraphicsScreen screen;
  screen.reset(0x13);
  screen.apply(wire::PaletteSet{1, {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}}});
  for (int y = 0; y < 200; ++y) {
    std::vector<unsigned char> line(320, 3);
    if (y < 100) std::fill(line.begin(), line.begin() + 160, 1), std::fill(line.begin() + 160, line.end(), 2);
    screen.apply(wire::PixelRun{y, 0, line});
  }
  return screen;
}

TEST(PicturePainter, ThePictureKeepsTheScreensShapeInWhatTheTerminalHolds) {
  const struct {
    int rows, columns;
    PictureSize expected;
  } cases[] = {
      {30, 100, {72, 54}},  // 27 lines of picture, two of text, one for the cursor
      {24, 80, {56, 42}},
      {25, 40, {40, 30}},   // narrow: as wide as the terminal, 3:4 of it high
      {2, 80, {2, 2}},      // no room: one line, not none
  };
  for (const auto& c : cases)
    EXPECT_EQ(picture_size(c.rows, c.columns), c.expected) << c.rows << "x" << c.columns;
}

TEST(PicturePainter, EachHalfBlockIsTheMeanOfThePixelsItCovers) {
  const GraphicsScreen screen = quarters();
  // Two cells a side: the top halves red and green, the bottom ones blue; a colour is
  // said again only when it changes.
  EXPECT_EQ(half_block_row(screen, {4, 2}, 0),
            "\x1b[38;2;255;0;0m\x1b[48;2;0;0;255m\u2580\u2580\x1b[38;2;0;255;0m\u2580\u2580\x1b[0m");
  // One pixel over the whole screen: a quarter red, a quarter green, half blue.
  EXPECT_EQ(half_block_row(screen, {1, 2}, 0), "\x1b[38;2;128;128;0m\x1b[48;2;0;0;255m\u2580\x1b[0m");
  GraphicsScreen text;
  text.reset(3);
  EXPECT_EQ(half_block_row(text, {4, 2}, 0), "");
}

TEST(PicturePainter, OnlyTheLinesThatChangedArePaintedAgainAndTheTextGoesBelow) {
  GraphicsScreen screen = quarters();
  PicturePainter painter(5, 8);  // two lines of picture, two of text, one for the cursor
  const PictureSize size = picture_size(5, 8);
  ASSERT_EQ(size, (PictureSize{5, 4}));
  // Every line at first, the text cut at the terminal's width; the cursor after it.
  EXPECT_EQ(painter.frame(screen, {"press a key"}), "\r\x1b[K" + half_block_row(screen, size, 0) + "\n\r\x1b[K" +
                                                        half_block_row(screen, size, 1) +
                                                        "\n\r\x1b[Kpress a \n\r\x1b[K\x1b[1A\r\x1b[7C");
  EXPECT_EQ(painter.frame(screen, {"press a key"}), "\r\x1b[7C");
  // The bottom half turns red: only the picture's second line is painted again.
  for (int y = 100; y < 200; ++y) screen.apply(wire::PixelRun{y, 0, std::vector<unsigned char>(320, 1)});
  EXPECT_EQ(painter.frame(screen, {"press a key"}),
            "\x1b[1A\r\x1b[K" + half_block_row(screen, size, 1) + "\n\r\x1b[7C");
  // Set aside: the cursor below the text, the next picture from there.
  EXPECT_EQ(painter.set_aside(), "\n\r");
  EXPECT_FALSE(painter.showing());
}

TEST(PicturePainter, KittyOnlyWhereTheTerminalSaysSoOrTheUserAsks) {
  const struct {
    const char* setting;
    const char* term;
    const char* kitty_window;
    PictureKind expected;
  } cases[] = {
      {"", "xterm-256color", "", PictureKind::half_blocks},
      {"", "xterm-kitty", "", PictureKind::kitty},
      {"", "xterm-256color", "3", PictureKind::kitty},      // kitty's own variable, TERM changed
      {"", "tmux-256color", "3", PictureKind::half_blocks},  // tmux inside kitty passes no images on
      {"", "screen", "3", PictureKind::half_blocks},
      {"kitty", "tmux-256color", "", PictureKind::kitty},   // the user knows better
      {"blocks", "xterm-kitty", "", PictureKind::half_blocks},
  };
  for (const auto& c : cases)
    EXPECT_EQ(picture_kind(c.setting, c.term, c.kitty_window), c.expected) << c.setting << " " << c.term;
}

TEST(PicturePainter, AKittyImageIsThePngInPiecesOfAtMost4096) {
  const GraphicsScreen screen = quarters();  // 64 KB of PNG: 86 KB of base64, 22 pieces
  const std::string image = kitty_image(screen, {72, 54}, 7);
  ASSERT_TRUE(image.starts_with("\x1b_Ga=T,f=100,t=d,q=2,C=1,i=7,c=72,r=27,m=1;iVBORw0KGgo"));
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < image.size();) {
    const std::size_t end = image.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    pieces.push_back(image.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(pieces.size(), 22u);
  for (std::size_t i = 1; i < pieces.size(); ++i)
    EXPECT_TRUE(pieces[i].starts_with(i + 1 == pieces.size() ? "\x1b_Gm=0;" : "\x1b_Gm=1;")) << i;
  std::size_t characters = 0;
  for (const std::string& piece : pieces) {
    const std::size_t data = piece.size() - piece.find(';') - 1;
    EXPECT_LE(data, 4096u);
    characters += data;
  }
  EXPECT_EQ(characters, (png_image(screen).size() + 2) / 3 * 4);
  // Another picture of the painter's is another image; the one shown stays.
  PicturePainter painter(30, 100, PictureKind::kitty, 7);
  EXPECT_NE(painter.frame(screen, {}).find(",i=7,"), std::string::npos);
  painter.set_aside();
  EXPECT_NE(painter.frame(screen, {}).find(",i=8,"), std::string::npos);
}

TEST(PicturePainter, AKittyImageGoesAtMostEveryIntervalAndTheLastWhole) {
  GraphicsScreen screen = quarters();
  PicturePainter painter(30, 100, PictureKind::kitty, 1);
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  EXPECT_NE(painter.frame(screen, {}, start).find("a=T"), std::string::npos);
  screen.apply(wire::PixelRun{0, 0, {2}});
  const auto soon = start + PicturePainter::kImageInterval / 2;
  EXPECT_FALSE(painter.image_due(screen, soon));
  EXPECT_EQ(painter.frame(screen, {}, soon).find("a=T"), std::string::npos);
  EXPECT_TRUE(painter.image_due(screen, start + PicturePainter::kImageInterval));
  EXPECT_NE(painter.frame(screen, {}, soon, true).find("a=T"), std::string::npos);  // the program ends
  EXPECT_FALSE(painter.image_due(screen, start + PicturePainter::kImageInterval * 2));
}

TEST(GraphicsText, TheLastLinesAsDosWouldHaveDrawnThem) {
  const struct {
    const char* written;
    std::vector<std::string> expected;
  } cases[] = {
      {"press a key", {"press a key"}},
      {"one\r\ntwo\r\nthree\r\nfour", {"three", "four"}},  // the last two
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"abc\rX", {"Xbc"}},                                  // CR back to the line's start
      {"ab\bc", {"ac"}},
      {"\tx\a", {"        x"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    GraphicsText text;
    text.add(c.written);
    EXPECT_EQ(text.lines(), c.expected) << c.written;
  }
}

TEST(GraphicsScreen, ThePngHoldsEveryPixelsValueAndThePalette) {
  const GraphicsScreen screen = quarters();
  const std::string png = png_image(screen);
  ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n"s);
  EXPECT_EQ(png.substr(8, 8 + 13), "\0\0\0\x0dIHDR\0\0\x01\x40\0\0\0\xc8\x08\x03\0\0\0"s);
  const std::size_t plte = png.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  EXPECT_EQ(png.substr(plte - 4, 4), "\0\0\x03\0"s);  // 256 colours
  EXPECT_EQ(png.substr(plte + 4 + 3, 9), "\xff\0\0\0\xff\0\0\0\xff"s);
  EXPECT_EQ(png.substr(png.size() - 12), "\0\0\0\0IEND\xae\x42\x60\x82"s);
#if KORVANEL_HAVE_ZLIB
  // The image data as zlib reads it: each row a filter byte (none) and its values.
  const std::size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const auto length = [&](std::size_t at) {
    return static_cast<unsigned long>(static_cast<unsigned char>(png[at])) << 24 |
           static_cast<unsigned long>(static_cast<unsigned char>(png[at + 1])) << 16 |
           static_cast<unsigned long>(static_cast<unsigned char>(png[at + 2])) << 8 |
           static_cast<unsigned char>(png[at + 3]);
  };
  std::vector<unsigned char> raw(321 * 200);
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(png.data() + idat + 4),
                       length(idat - 4)),
            Z_OK);
  ASSERT_EQ(raw_size, raw.size());
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[1], 1);
  EXPECT_EQ(raw[161], 2);
  EXPECT_EQ(raw[321 * 150 + 1], 3);
#else
  GTEST_SKIP() << "zlib was not found when the tests were built: the image data is not read back";
#endif
}

}  // namespace
}  // namespace dosbox
