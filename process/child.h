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
  // -1 when it cannot be waited for or was finished already.
  int finish();

  // Ends the child with SIGKILL and collects it.
  void kill();

 private:
  explicit Child(pid_t pid) : pid_(pid) {}
  pid_t pid_ = 0;  // 0 once finished
};

}  // namespace process
