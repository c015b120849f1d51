/*
 * Builds a graphics picture from pixel and palette messages, holding one palette index per pixel,
 * and writes it out as an indexed PNG. A reset sets the shape and sizes the pixel buffer; later
 * runs are checked against that shape, so it has to come first. Each change that is applied also
 * moves a counter. Text written by the program is kept apart, in a small line buffer with its own
 * column.
 */
#include "dosbox/console/graphics_screen.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace dosbox {

Rgb8 eight_bits(const console_wire::Rgb& c) {
  // Adding 31 before dividing by 63 rounds to the nearest: 32 gives 8191 / 63 = 130, and 63 gives
  // 255.
  const auto widen = [](unsigned v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  return {widen(c.red), widen(c.green), widen(c.blue)};
}

void GraphicsScreen::reset(int new_mode) {
  mode = new_mode;
  // A mode without a graphics shape gets the empty one, which leaves `values` empty and makes
  // shown() false.
  shape = console_wire::graphics_shape(new_mode).value_or(console_wire::GraphicsShape{});
  values.assign(static_cast<std::size_t>(shape.width) * shape.height, 0);
  palette.fill(Rgb8{});
  ++changes;
}

void GraphicsScreen::apply(const console_wire::PixelRun& run) {
  // The decoder bounded the run by the mode's shape; one that came for another is none.
  if (run.y >= shape.height || run.x + static_cast<int>(run.values.size()) > shape.width) return;
  // The check above keeps the run within one row. At width 320, y 2 and x 5 start at index 645.
  std::copy(run.values.begin(), run.values.end(),
            values.begin() + static_cast<std::ptrdiff_t>(run.y) * shape.width + run.x);
  ++changes;
}

void GraphicsScreen::apply(const console_wire::PaletteSet& set) {
  // Colours past entry 255 are dropped. Pixels hold indexes, so those already drawn take the new
  // colours too.
  for (std::size_t i = 0; i < set.colours.size() && set.first + i < palette.size(); ++i)
    palette[set.first + i] = eight_bits(set.colours[i]);
  ++changes;
}

void GraphicsText::add(std::string_view bytes) {
  for (const char c : bytes) {
    switch (c) {
      // Only the column moves, so later characters overwrite: "abc\rX" leaves "Xbc".
      case '\r': column_ = 0; break;
      case '\n':
        done_.push_back(std::exchange(current_, std::string()));
        column_ = 0;
        if (done_.size() > kept_) done_.erase(done_.begin());
        break;
      case '\b':
        if (column_ > 0) --column_;
        break;
      case '\t': column_ = (column_ / 8 + 1) * 8; break;
      case '\a': break;
      default:
        // A tab moves the column without writing, so the gap is filled with blanks only once a
        // character follows it.
        if (current_.size() < column_) current_.resize(column_, ' ');
        if (column_ < current_.size()) {
          current_[column_] = c;
        } else {
          current_ += c;
        }
        ++column_;
    }
  }
}

void GraphicsText::clear() {
  done_.clear();
  current_.clear();
  column_ = 0;
}

std::vector<std::string> GraphicsText::lines() const {
  std::vector<std::string> lines = done_;
  if (!current_.empty()) lines.push_back(current_);
  // `done_` alone may hold `kept_` lines; with the current one added, the oldest has to go.
  if (lines.size() > kept_) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kept_));
  return lines;
}

namespace {

// The CRC that PNG asks for, low bit first; its table is built once, on the first call.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// High byte first, as PNG's numbers and zlib's checksum are stored.
void put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, std::string_view type, std::string_view data) {
  // The length counts the data alone, while the CRC covers the type as well.
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  png += body;
  put32(png, crc32(body));
}

// The rows, each after its filter byte (none), as zlib's stored blocks: an image of a
// few hundred kilobytes needs no compressor to be read.
std::string zlib_stored(std::string_view raw) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  // Runs at least once, so that even empty input gets a final block.
  do {
    // A stored block's length has 16 bits. A 640x480 image has 641 * 480 = 307680 raw bytes and
    // takes five blocks.
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    // Length and complement go low byte first, unlike what put32 writes.
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(raw.substr(at, n));
    at += n;
  } while (at < raw.size());
  // Adler-32 over the raw bytes, without the block headers.
  std::uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<std::uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  put32(out, b << 16 | a);
  return out;
}

}  // namespace

std::string png_image(const GraphicsScreen& screen) {
  // PNG allows no zero dimension, so without a graphics screen the image is a single pixel of
  // value 0.
  const int width = std::max(screen.shape.width, 1);
  const int height = std::max(screen.shape.height, 1);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 3, 0, 0, 0};  // 8 bits, indexed, deflate, filter 0, no interlace
  chunk(png, "IHDR", header);
  std::string palette;
  const int colours = std::max(screen.shape.values, 1);
  for (int i = 0; i < colours; ++i) {
    palette += static_cast<char>(screen.palette[i].red);
    palette += static_cast<char>(screen.palette[i].green);
    palette += static_cast<char>(screen.palette[i].blue);
  }
  // An indexed image needs its palette before the pixel data.
  chunk(png, "PLTE", palette);
  std::string raw;
  raw.reserve(static_cast<std::size_t>(width + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) raw += static_cast<char>(screen.shown() ? screen.value(x, y) : 0);
  }
  chunk(png, "IDAT", zlib_stored(raw));
  chunk(png, "IEND", "");
  return png;
}

}  // namespace dosbox
