// The session's mailbox: the files the bridge and the session server leave each other
// (wire/session_wire.h names them and says what each holds). For the emulator they are
// files in the private folder's drive Y: (y_folder_mailbox.h); the tests of a program's
// run keep them in memory and play the server's side themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dosbox {

// A file the other side writes while this side reads it, read by position.
class GrowingSource {
 public:
  virtual ~GrowingSource() = default;
  // Up to `size` bytes from `offset`; 0 when there are none (yet), or no file yet.
  virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // What lies before `offset` was copied out: the disk may have it back.
  virtual void release_before(std::uint64_t offset) = 0;
};

class Mailbox {
 public:
  virtual ~Mailbox() = default;

  // Puts `bytes` there as the file `name`, whole: the other side finds it complete or
  // not at all. False when it could not be put.
  virtual bool put(std::string_view name, std::string_view bytes) = 0;
  // At most `limit` bytes of the file `name`; empty when there is none.
  virtual std::string read(std::string_view name, std::size_t limit) = 0;
  // True when the file `name` is there, empty or not.
  virtual bool has(std::string_view name) = 0;
  virtual void remove(std::string_view name) = 0;
  // The file `name` as the other side writes it, from its start.
  virtual std::unique_ptr<GrowingSource> follow(std::string_view name) = 0;
  // True when the disk the mailbox is on has no room left: a file the other side could
  // not fill there will stay as it is.
  virtual bool out_of_room() = 0;

  // Removes what the last program's run left (its answer, output, keyboard question and
  // answer), before the next program is asked for: the server would add to an old output,
  // and an old answer could be taken for the new one's.
  void clear_program_files();
};

}  // namespace dosbox
