// Being told which names of a folder changed, whoever changed them: the driver, the
// interpreter, a sibling program, a command interpreter named by COMSPEC or the user
// at another terminal. Platform code: inotify on Linux (folder_watch_inotify.cpp);
// elsewhere there is none (folder_watch_none.cpp), and kept listings are checked
// against the folders' modification times instead (directory_state.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dosfs {

class FolderWatch {
 public:
  struct Change {
    enum class Kind {
      Added,       // `name` is now there (created, or renamed to)
      Removed,     // `name` is gone (deleted, or renamed away)
      FolderGone,  // the folder itself was deleted: its watch has ended
      AllLost,     // changes were lost (too many at once): no listing can be trusted
    };
    Kind kind;
    int watch;  // the watch of the folder (not for AllLost)
    std::string name;
  };

  // Null where the platform offers no watch, or none can be had now.
  static std::unique_ptr<FolderWatch> make();

  virtual ~FolderWatch() = default;
  // Starts watching a folder's names; -1 when it cannot be watched.
  virtual int watch(const std::filesystem::path& folder) = 0;
  virtual void unwatch(int watch) = 0;
  // Appends the changes since the last call, in the order they happened. Everything a
  // process did before it returned (or ended) is there: the system reports a change
  // before the call that made it returns.
  virtual void take_changes(std::vector<Change>& changes) = 0;
};

}  // namespace dosfs
