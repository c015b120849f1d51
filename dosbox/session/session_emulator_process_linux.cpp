// The offered emulator as a process, on Linux (session_emulator_process.h): its owner
// and arguments read from /proc, and a pidfd to signal it by.
#include "dosbox/session/session_emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "dosbox/session/session_files.h"

namespace dosbox {
namespace {

int open_process_handle(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

std::unique_ptr<SessionEmulatorProcess> SessionEmulatorProcess::find(pid_t pid, const std::filesystem::path& folder) {
  if (pid <= 0) return nullptr;
  // The handle first, then what /proc says of the number: were the process the handle
  // holds gone and the number another's by then, /proc would describe that other one,
  // which (started later) was not started for this folder.
  const int handle = open_process_handle(pid);
  if (handle < 0) return nullptr;  // no such process, or no pidfd on this kernel
  std::unique_ptr<SessionEmulatorProcess> process(new SessionEmulatorProcess(pid, handle));
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat owner {};
  if (::stat(proc.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) return nullptr;
  // Well beyond the emulator's own arguments (a few paths and the mounts).
  if (!started_for_session(read_small_file(proc + "/cmdline", 1 << 16), folder)) return nullptr;
  if (process->has_ended() || !process_runs(pid)) return nullptr;
  return process;
}

SessionEmulatorProcess::~SessionEmulatorProcess() { ::close(handle_); }

bool SessionEmulatorProcess::has_ended() const {
  // A pidfd reads as ready once its process has ended.
  struct pollfd ready {handle_, POLLIN, 0};
  return ::poll(&ready, 1, 0) != 0;
}

void SessionEmulatorProcess::kill() const {
#ifdef SYS_pidfd_send_signal
  ::syscall(SYS_pidfd_send_signal, handle_, SIGKILL, nullptr, 0);
#endif
}

}  // namespace dosbox
