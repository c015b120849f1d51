// The operating system's part of the session: the calls on files, streams and processes
// the bridge makes besides those of std::filesystem, each behind a function here, so that
// the logic around them reads the same on every system. The POSIX definitions are in
// session_files_posix.cpp; a port adds its own file beside it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dosbox/session/mailbox.h"

namespace dosbox {

// At most `limit` bytes of `file`; empty when it is not there. A link is never followed:
// the programs in the emulator can make files in the folders the bridge reads.
std::string read_small_file(const std::filesystem::path& file, std::size_t limit);

// The folder `folder` opened (close-on-exec) when it may be taken for a private folder
// of this user's session: an absolute path of plain names (no "." or ".."), no
// symbolic link anywhere on the way, every folder on the way one that no other user may
// replace entries in (its owner this user or the system's, and writable by others only
// with the sticky bit, as /tmp is), and the folder itself this user's with mode 0700.
// So no other user can have made it, nor put anything in it. -1 when it may not.
int open_own_private_folder(const std::filesystem::path& folder);
void close_folder(int folder);

// A path that leads to the folder open as `folder` itself, whatever comes to stand under
// its name later (the folder removed, and another made there): what is opened through it
// is in that folder or nowhere. Where the system has no such path, `named`, the name it
// was opened by.
std::filesystem::path path_through(int folder, const std::filesystem::path& named);

// Copies the file `from` (a link followed: the program search found it so) to `to`, a
// name in a private folder, made anew: whatever stands under `to` is replaced, never
// written through. False when it cannot be copied whole.
bool copy_into_private_folder(const std::filesystem::path& from, const std::filesystem::path& to);

// What one read of `file` gives, at most `count` bytes (a link followed: the program
// search found it so); empty when it cannot be read.
std::string first_bytes_of(const std::filesystem::path& file, std::size_t count);

// True when `file` is a regular file this process can read; found out without waiting,
// as opening a FIFO for reading would.
bool is_readable_regular_file(const std::filesystem::path& file);

// The size of the file `file` names (a link followed); nullopt when there is none.
std::optional<std::uint64_t> size_of_file(const std::filesystem::path& file);

// `file` read from its start as the emulator writes it (captured output), what was read
// given back to the disk. Opened once it is there; no link followed.
std::unique_ptr<GrowingSource> follow_growing_file(std::filesystem::path file);

// True while process `pid` runs (not ended, nor ended and waiting to be collected).
bool process_runs(pid_t pid);

// Kills process `pid` at once; collecting it is left to its parent.
void kill_at_once(pid_t pid);

// True when `stream` is a terminal.
bool is_terminal(std::FILE* stream);
// True when standard input and standard output are both terminals.
bool standard_streams_are_terminals();

// This process's environment, as "NAME=value" entries.
std::vector<std::string> this_process_environment();

// The standard streams of a child that reads nothing and writes its messages into a file
// of its own: input from the null device, output and errors into `log` (made anew).
class QuietChildStreams {
 public:
  explicit QuietChildStreams(const std::filesystem::path& log);
  ~QuietChildStreams();
  QuietChildStreams(const QuietChildStreams&) = delete;
  QuietChildStreams& operator=(const QuietChildStreams&) = delete;

  bool opened() const { return input_ >= 0 && messages_ >= 0; }
  int error() const { return error_; }  // errno when not opened
  int input() const { return input_; }
  int messages() const { return messages_; }

 private:
  int input_ = -1;
  int messages_ = -1;
  int error_ = 0;
};

}  // namespace dosbox
