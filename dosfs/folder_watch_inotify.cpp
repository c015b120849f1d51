// Folder watches on Linux: one inotify instance, one watch per folder watched (the
// large kept folders, directory_state.h). Only the events that change which names are
// there are asked for, so a program writing a large file causes none.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dosfs/folder_watch.h"

namespace dosfs {
namespace {

constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

class InotifyWatch : public FolderWatch {
 public:
  explicit InotifyWatch(int fd) : fd_(fd) {}
  // The close waits until the kernel has retired the instance's watches (12 ms or
  // more in a third of the runs); so does the process's exit when it is left open.
  ~InotifyWatch() override { ::close(fd_); }
  InotifyWatch(const InotifyWatch&) = delete;
  InotifyWatch& operator=(const InotifyWatch&) = delete;

  int watch(const std::filesystem::path& folder) override {
    return ::inotify_add_watch(fd_, folder.c_str(), kNameEvents | IN_DELETE_SELF | IN_ONLYDIR);
  }

  void unwatch(int watch) override { ::inotify_rm_watch(fd_, watch); }

  void take_changes(std::vector<Change>& changes) override {
    alignas(inotify_event) char buffer[65536];
    for (;;) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) return;  // EAGAIN: nothing more has happened
      for (ssize_t at = 0; at < length;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        at += static_cast<ssize_t>(sizeof event + event.len);
        if (event.mask & IN_Q_OVERFLOW) {
          changes.push_back({Change::Kind::AllLost, -1, {}});
        } else if (event.mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          changes.push_back({Change::Kind::FolderGone, event.wd, {}});
        } else if (event.len > 0 && (event.mask & (IN_CREATE | IN_MOVED_TO))) {
          changes.push_back({Change::Kind::Added, event.wd, std::string(name)});
        } else if (event.len > 0 && (event.mask & (IN_DELETE | IN_MOVED_FROM))) {
          changes.push_back({Change::Kind::Removed, event.wd, std::string(name)});
        }
      }
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::make() {
  // Close-on-exec: the programs the driver starts never see it.
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<InotifyWatch>(fd);
}

}  // namespace dosfs
