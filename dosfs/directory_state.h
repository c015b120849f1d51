// DOS names looked up in the folders of a POSIX file system, with the folders' names
// kept in memory between look-ups.
//
// Each component of a DOS name (`\` or `/` between them; a leading one starts at the
// root) is matched case-insensitively in its folder, the exact spelling first, among
// several other spellings the first in byte order. A name that is not there under its
// exact spelling means knowing every name of the folder, and every command looks
// along PATH and in the working directory, which may hold thousands of names; so a
// folder is read once and its names are kept.
//
// How a kept listing stays true:
// - A large folder, where the platform can watch one (Linux), is watched: the state is
//   told of every name that comes or goes, whoever makes the change: the driver
//   itself, a sibling program, a command interpreter of COMSPEC, the user at another
//   terminal. The listing is kept up to date change by change and never read again; a
//   folder deleted, or replaced by another of the same name, or changes lost in a
//   flood, make it read afresh.
//   A watch is not free: ending it waits for the kernel to retire it, 12 ms or more
//   in a third of the runs, and the process's exit (which ends it too) waits as long,
//   as does a close on a thread of its own. A small folder is read again in microseconds, so it is kept by
//   the rule below, and a run that keeps no large folder makes no watch at all.
// - Elsewhere, for a small folder, or when no watch can be had, a listing is trusted
//   while the folder's modification time stands as it was when it was read, and then
//   only until the next change reported with note_change(), unless that time lay well
//   before the reading: a file system's coarse clock can leave the time unchanged by a
//   change made in the same tick.
//   Whoever owns the object reports its own changes, the end of every program and
//   every wait for the keyboard; on a watched folder such a report costs nothing.
//
// One object belongs to one run of the driver (its working-directory file system owns
// it and lends it to the built-in interpreter), or to one command of the standalone
// interpreter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dosfs/file_identity.h"
#include "dosfs/folder_names.h"
#include "dosfs/folder_watch.h"

namespace dosfs {

// What DOS calls a file: any entry but a folder. A link is followed to decide, so a
// link to a folder is a folder; a broken link, a FIFO or a device is a file, which
// IF EXIST sees and DEL removes (the entry itself, never what a link points to).
bool is_file_entry(const std::filesystem::path& path);

class DirectoryState {
 public:
  // The smallest folder that is watched, by its size as the file system gives it
  // (FolderStatus::size: about the bytes of its entries on ext4, xfs and tmpfs; four blocks of
  // ext4 hold some 300 names of 8.3 files). Reading a folder again costs about half a
  // microsecond a name, some twenty times a route; the end of a watch costs 3 to 4 ms
  // on average, over 10 ms in a third of the runs. The two meet at about this size.
  static constexpr std::int64_t kSmallestWatchedFolder = 16384;

  // Watches the large folders it keeps where the platform can (FolderWatch::make(),
  // called when the first such folder is kept).
  DirectoryState();
  // With the given watch, for folders of `smallest_watched` bytes or more; a null watch
  // keeps every listing by the modification-time rule.
  explicit DirectoryState(std::unique_ptr<FolderWatch> watch,
                          std::int64_t smallest_watched = kSmallestWatchedFolder);
  ~DirectoryState();
  DirectoryState(const DirectoryState&) = delete;
  DirectoryState& operator=(const DirectoryState&) = delete;

  // The host path of an existing entry (file or folder) named by a DOS name relative
  // to `dir`; nullopt when absent.
  std::optional<std::filesystem::path> find_existing(const std::filesystem::path& dir,
                                                     std::string_view dos_name);

  // The existing file (is_file_entry) of that name; nullopt when absent or a folder.
  std::optional<std::filesystem::path> find_file(const std::filesystem::path& dir,
                                                 std::string_view dos_name);

  // The host path for a DOS name: the existing entry when there is one, else the name
  // as spelled (with `\` turned into `/`), for creating it; a new file in a folder that
  // is there under another spelling goes into that folder.
  std::filesystem::path host_path(const std::filesystem::path& dir, std::string_view dos_name);

  // The files (is_file_entry) of the folder part of a DOS pattern (relative to `dir`)
  // that the pattern's last component matches, sorted by name. A last component
  // without wildcards is an exact name, found as find_file finds it (so it may name a
  // file DOS could not hold): at most one file.
  std::vector<std::filesystem::path> match_files(const std::filesystem::path& dir,
                                                 std::string_view dos_pattern);

  // Something may have changed what the folders hold (a file created, deleted or
  // renamed, a program ended, a wait for the keyboard).
  void note_change() { ++generation_; }

 private:
  struct Listing {
    FolderNames names;
    int watch = -1;  // -1: kept by the modification-time rule below
    FileTime modified;
    bool settled = false;       // unchanged for some seconds when it was read
    unsigned long generation = 0;  // the note_change() count when last trusted
  };
  using FolderKey = FileIdentity;

  std::optional<std::filesystem::path> find_entry(const std::filesystem::path& dir,
                                                  std::string_view name);
  const FolderNames* names_of(const std::filesystem::path& dir);
  Listing* kept(const FolderStatus& folder);
  Listing& read_and_keep(const std::filesystem::path& dir, const FolderStatus& folder);
  void take_changes();
  void forget(std::map<FolderKey, Listing>::iterator listing);
  void forget_all();

  // The watch for the large folders, if one is needed and can be had.
  FolderWatch* watch_for(const FolderStatus& folder);

  std::unique_ptr<FolderWatch> watch_;  // null: none made yet, or none to be had
  bool may_make_watch_ = false;         // make one with FolderWatch::make() when needed
  std::int64_t smallest_watched_ = kSmallestWatchedFolder;
  std::map<FolderKey, Listing> listings_;
  std::map<int, FolderKey> watched_;
  std::vector<FolderWatch::Change> changes_;
  unsigned long generation_ = 1;
};

}  // namespace dosfs
