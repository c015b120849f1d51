// The signals that would end a program which starts others and waits for them (the
// driver, kcmd), and the dispositions the programs it starts get.
//
// SIGTERM and SIGHUP (a shutdown, a closed terminal) must not end the driver while a
// sibling program runs: the sibling would go on writing into the folder after the
// driver has gone. They are passed on to the running program; once it has ended, this
// process ends by the same signal, so that its parent sees how it ended. Nothing else
// runs on that path: no ending, no clean-up. With no program running it ends by the
// signal at once.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <string>

namespace process {

// SIGPIPE ignored: a console that is gone (a closed pipe) shows up as a write that
// fails and is reported, not as a silent death.
void ignore_broken_pipe();

// SIGTERM and SIGHUP passed on as above. A signal that was ignored when this is called
// (under nohup, say) stays ignored, here and in the programs started.
void pass_on_termination_signals();

// One program between its start and its end, for spawn_and_wait. SIGTERM and SIGHUP
// are held back from the construction until started(), so that one arriving in
// between is passed on and not lost.
// Ends this process by `sig` with the signal's default action; nothing else runs.
[[noreturn]] void end_by_signal(int sig);

// When SIGTERM or SIGHUP ends this process, whenever it comes, process `pid` is killed
// and `folder` removed with everything in it first (the kept emulator and its private
// folder); 0 and "" for none.
void end_with_this_process(pid_t pid, const std::string& folder);

class ChildRun {
 public:
  ChildRun();
  ~ChildRun();
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // The child gets back every disposition this process changed for itself (those in
  // `to_default` too) and the signal mask this process had before.
  void set_child_signals(posix_spawnattr_t& attributes, sigset_t to_default) const;

  // From here on SIGTERM and SIGHUP go on to `child`.
  void started(pid_t child);

  // Waits until the child has ended and collects it; its wait status, or -1 when it
  // cannot be waited for. When SIGTERM or SIGHUP came meanwhile, this process ends by
  // it instead of returning.
  int wait();

  // For a child that is not waited for here (the kept emulator between two programs):
  // SIGTERM and SIGHUP stop going on to it and are held back again; returns the one
  // passed on to it meanwhile, 0 for none. The caller then ends what it must and this
  // process by that signal (end_by_signal).
  int stop_passing_on();

  // The signal passed on to the child so far, 0 for none.
  int signal_passed_on() const;

  // The child's signal dispositions and mask set as set_child_signals sets them, for a
  // child started by fork (async-signal-safe).
  void reset_signals_in_forked_child(sigset_t to_default) const;

 private:
  sigset_t mask_before_{};
  pid_t child_ = 0;
};

}  // namespace process
