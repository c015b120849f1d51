// What goes with this process when a termination signal ends it: the children to kill
// (the kept emulators) and the folders to remove with everything in them (their private
// folders). A signal handler reads the list, so it is a fixed table of plain memory: no
// allocation, no lock, and an entry is filled before it is marked in use.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string_view>

namespace process {

class TerminationList {
 public:
  static constexpr int kEntries = 8;
  static constexpr std::size_t kFolderBytes = 4096;  // the terminating zero included

  // Adds an entry: process `pid` (0: none; minus a process group's number for the whole
  // group) and `folder` (empty: none; one too long for the table is left where it is, its
  // process is still killed). Returns the entry's
  // number, -1 when the table is full.
  int add(pid_t pid, std::string_view folder);

  // Takes entry `number` (from add) off the list; -1 is none.
  void remove(int number);

  // Calls `visit(pid, folder)` for each entry in use, with "" for no folder.
  // Async-signal-safe when `visit` is.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.in_use.load(std::memory_order_acquire)) visit(entry.pid, entry.folder);
    }
  }

 private:
  struct Entry {
    std::atomic<bool> in_use{false};
    pid_t pid = 0;
    char folder[kFolderBytes] = {};
  };
  static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");
  Entry entries_[kEntries];
};

}  // namespace process
