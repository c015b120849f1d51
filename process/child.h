// A program started and finished apart, for a child that lives across several steps
// (the emulator kept for a run), and the one place where this program starts others:
// spawn_and_wait (process.h) is a start and a finish. While a ChildRun
// (termination_signals.h) names the child, SIGTERM and SIGHUP go on to it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace process {

struct ChildCommand {
  std::string program;            // a path
  std::vector<std::string> argv;  // argv[0] included
  // The child's standard streams, file descriptors of this process; those above the
  // three standard ones are not left open in the child.
  int input_fd = 0;
  int output_fd = 1;
  int error_fd = 2;
  // The child's working directory; empty: this process's.
  std::string working_directory;
  // "NAME=value" entries; nullptr: this process's own environment.
  const std::vector<std::string>* environment = nullptr;
  // The child is killed when this process ends, however it ends (SIGKILL included),
  // so that nothing it started outlives it.
  bool dies_with_parent = false;
  // The child leads a process group of its own, and everything in that group is the
  // child's: killed with it, and killed when it has ended and is collected. So a wrapper
  // script that starts the real program without exec does not leave that program behind.
  // Signals from the terminal (Ctrl-C) then reach only this process's group: the owner
  // passes on what the child is to get.
  bool own_process_group = false;
};

// A started child, until it is finished or killed. A child dropped unfinished is killed
// and collected, so that no emulator outlives its owner and no zombie is left.
class Child {
 public:
  // Starts the command and returns at once; nullopt, with errno telling why, when it
  // cannot be started. What this process wrote is flushed first. The child gets back
  // every signal disposition this process changed for itself (SIGINT and SIGQUIT ignored
  // while a child runs, SIGPIPE ignored, SIGTERM and SIGHUP passed on) and the signal
  // mask this process had before it held any back; a signal ignored when this process
  // was started (a background job, nohup) stays ignored in the child.
  static std::optional<Child> start(const ChildCommand& command);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }

  // True once the child has ended; it stays uncollected until finish().
  bool has_ended() const;

  // Waits until the child has ended and collects it: the DOS exit word (process.h),
  // -1 when it cannot be waited for or was finished already. What is left of its own
  // process group is killed first.
  int finish();

  // Ends the child (with its own process group) with SIGKILL and collects it.
  void kill();

  // Sends `sig` to the child, or to its own process group, without waiting.
  void signal(int sig) const;

  bool leads_process_group() const { return own_group_; }

 private:
  Child(pid_t pid, bool own_group) : pid_(pid), own_group_(own_group) {}
  pid_t pid_ = 0;  // 0 once finished
  bool own_group_ = false;
};

}  // namespace process
