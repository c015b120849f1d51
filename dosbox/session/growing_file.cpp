#include "dosbox/session/growing_file.h"

#include <string_view>

namespace dosbox {
namespace {

// The disk is given back what was copied a megabyte at a time: often enough for a
// program that writes without end, seldom enough to cost nothing.
constexpr std::uint64_t kReleaseEvery = 1 << 20;

void write_out(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

void GrowingFile::copy_new() {
  char buffer[65536];
  bool wrote = false;
  while (const std::size_t got = source_->read_at(offset_, buffer, sizeof buffer)) {
    const std::string_view piece(buffer, got);
    if (as_console_) {
      text_.convert(piece, converted_);  // one buffer for every piece, not one each
      write_out(to_, converted_);
    } else {
      write_out(to_, piece);
    }
    offset_ += got;
    wrote = true;
  }
  if (wrote) std::fflush(to_);
  if (offset_ - released_ >= kReleaseEvery) {
    source_->release_before(offset_);
    released_ = offset_;
  }
}

void GrowingFile::finish() {
  copy_new();
  if (as_console_) write_out(to_, text_.finish());
  std::fflush(to_);
}

}  // namespace dosbox
