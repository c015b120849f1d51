// A program's captured output (Y:\OUT.TXT, Y:\ERR.TXT), copied out as the program writes
// it: in pieces, so that a program writing without end costs the bridge no more memory
// than one piece, and what was copied is given back to the disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "dosbox/session/mailbox.h"
#include "dosbox/session/session_protocol.h"

namespace dosbox {

class GrowingFile {
 public:
  // Into `to`; `as_console`: CR LF becomes the host's line end, as on a console (into a
  // file named by a redirection the bytes go as they are).
  GrowingFile(std::unique_ptr<GrowingSource> source, std::FILE* to, bool as_console)
      : source_(std::move(source)), to_(to), as_console_(as_console) {}

  // Copies what was added since the last call.
  void copy_new();
  // Copies the rest, once the program has ended.
  void finish();

 private:
  std::unique_ptr<GrowingSource> source_;
  std::FILE* to_;
  bool as_console_;
  ConsoleText text_;
  std::string converted_;
  std::uint64_t offset_ = 0;
  std::uint64_t released_ = 0;
};

}  // namespace dosbox
