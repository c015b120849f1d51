// A program started and finished apart, for a child that lives across several steps
// (the emulator kept for a run): start_child() starts it and returns at once,
// finish_child() waits for its end. While it runs, SIGTERM and SIGHUP go on to it and,
// once it has ended, end this process by the same signal (termination_signals.h).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace process {

struct ChildCommand {
  std::string program;            // a path
  std::vector<std::string> argv;  // argv[0] included
  // The child's standard streams, file descriptors of this process.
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

class StartedChild {
 public:
  pid_t pid() const { return pid_; }
  // True once the child has ended; it stays uncollected until finish_child.
  bool has_ended() const;

 private:
  friend std::optional<StartedChild> start_child(const ChildCommand&);
  friend int finish_child(StartedChild&);
  friend void kill_child(StartedChild&);
  explicit StartedChild(pid_t pid) : pid_(pid) {}
  pid_t pid_ = 0;
};

// Starts the command; nullopt, with errno telling why, when it cannot be started. The
// child gets SIGINT and SIGQUIT with their default dispositions unless this process
// ignores them, as spawn_and_wait's do.
std::optional<StartedChild> start_child(const ChildCommand& command);

// Waits until the child has ended and collects it: its exit word as spawn_and_wait
// returns it, -1 when it cannot be waited for.
int finish_child(StartedChild& child);

// Ends the child with SIGKILL and collects it.
void kill_child(StartedChild& child);

}  // namespace process
