// Between the POSIX files of process/: what a child started here gets of this process's
// signal state, and the hand-over of a finished child from the signals to its collection.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace process::posix {

struct ChildSignals {
  sigset_t to_default;  // dispositions set back to SIG_DFL in the child
  sigset_t mask;        // the child's signal mask
};

// Every disposition this process changed for itself goes back to the default in the
// child (a signal ignored here would be ignored across exec), as does SIGINT and SIGQUIT
// unless this process was started ignoring them; the mask is the one this process had
// before it held SIGTERM and SIGHUP back.
ChildSignals signals_for_child();

// SIGTERM and SIGHUP held back while it lives: around a fork, so that the handler never
// runs in a child that has not yet set its signals.
class HeldTerminationSignals {
 public:
  HeldTerminationSignals();
  ~HeldTerminationSignals();
  HeldTerminationSignals(const HeldTerminationSignals&) = delete;
  HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;

 private:
  sigset_t before_;
};

// For a child that has ended and is about to be collected: when SIGTERM and SIGHUP go on
// to it, they stop and are held back until its ChildRun ends, so that its pid, free
// once collected, is never signalled.
void before_collecting(pid_t child);

}  // namespace process::posix
