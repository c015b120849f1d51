// The emulator of a session another process owns, as a process this one may signal.
// Its process number comes from the session file, which only its owner writes; but a
// number outlives its process and may be given to another one, of any user. So the
// number is believed only for a process of this user's that was started with the
// session's own configuration ("-conf <folder>/dosbox.conf" among its arguments: the
// private folder's name is unique while it stands), and once believed the process is
// held by a handle that cannot be passed to another process (a pidfd on Linux), so
// that ending or signalling it later never reaches whoever took its number since.
// Linux: session_emulator_process_linux.cpp; elsewhere no process is believed
// (session_emulator_process_none.cpp), and a borrower starts an emulator of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>

namespace dosbox {

class SessionEmulatorProcess {
 public:
  // The process `pid` when it runs and is the emulator of the session in `folder` as
  // above; nullptr otherwise.
  static std::unique_ptr<SessionEmulatorProcess> find(pid_t pid, const std::filesystem::path& folder);
  ~SessionEmulatorProcess();
  SessionEmulatorProcess(const SessionEmulatorProcess&) = delete;
  SessionEmulatorProcess& operator=(const SessionEmulatorProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True once it has ended (collected or not).
  bool has_ended() const;
  // Kills it at once; collecting it is left to its parent.
  void kill() const;

 private:
  SessionEmulatorProcess(pid_t pid, int handle) : pid_(pid), handle_(handle) {}
  pid_t pid_;
  int handle_;
};

// True when `arguments` (a process's arguments, each ended by a zero byte, as
// /proc/<pid>/cmdline gives them) hold "-conf" followed by the configuration of the
// session in `folder`.
bool started_for_session(std::string_view arguments, const std::filesystem::path& folder);

}  // namespace dosbox
