// The signals that would end a program which starts others and waits for them (the
// driver, kcmd).
//
// SIGTERM and SIGHUP (a shutdown, a closed terminal) must not end the driver while a
// sibling program runs: the sibling would go on writing into the folder after the
// driver has gone. They are passed on to the running program; once it has ended, this
// process ends by the same signal, so that its parent sees how it ended. Nothing else
// runs on that path: no ending, no clean-up, apart from what is on the termination list
// (EndsWithThisProcess). With no program running it ends by the signal at once.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace process {

// SIGPIPE ignored: a console that is gone (a closed pipe) shows up as a write that
// fails and is reported, not as a silent death.
void ignore_broken_pipe();

// SIGTERM and SIGHUP passed on as above. A signal that was ignored when this is called
// (under nohup, say) stays ignored, here and in the programs started.
void pass_on_termination_signals();

// Ends this process by `sig` with the signal's default action, after flushing its
// streams and ending what is on the termination list; nothing else runs.
[[noreturn]] void end_by_signal(int sig);

// An entry on the termination list: while it is kept, process `pid` (0: none), with its
// own process group when `whole_group`, is killed and `folder` (empty: none) removed
// with everything in it when SIGTERM or SIGHUP ends this process, whenever it comes (at a
// prompt too): the kept emulator and its private folder. The list has room for a few; an entry it has no room for is not
// listed, and the child then goes only by dies_with_parent (child.h).
class EndsWithThisProcess {
 public:
  EndsWithThisProcess(pid_t pid, const std::string& folder, bool whole_group = false);
  ~EndsWithThisProcess();
  EndsWithThisProcess(EndsWithThisProcess&& other) noexcept;
  EndsWithThisProcess& operator=(EndsWithThisProcess&& other) noexcept;
  EndsWithThisProcess(const EndsWithThisProcess&) = delete;
  EndsWithThisProcess& operator=(const EndsWithThisProcess&) = delete;

  bool listed() const { return entry_ >= 0; }

 private:
  int entry_ = -1;
};

// SIGTERM and SIGHUP held back while it lives (and delivered once it ends), so that a
// child started meanwhile is on the termination list before either can end this process.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  struct Saved;  // the signal mask before, the platform's
  std::unique_ptr<Saved> saved_;
};

// One program between its start and its end, for spawn_and_wait and for a DOS program
// run in the kept emulator. SIGTERM and SIGHUP are held back from the construction
// until started(), so that one arriving in between is passed on and not lost.
class ChildRun {
 public:
  ChildRun();
  ~ChildRun();
  ChildRun(const ChildRun&) = delete;
  ChildRun& operator=(const ChildRun&) = delete;

  // From here on SIGTERM and SIGHUP go on to `child` (to its own process group, with
  // `whole_group`), until it is finished (Child::finish stops passing them on before it
  // collects the child, whose pid is then free for another process).
  void started(pid_t child, bool whole_group = false);

  // For a child that is not waited for here (the kept emulator between two programs):
  // SIGTERM and SIGHUP stop going on to it and are held back again; returns the one
  // passed on to it meanwhile, 0 for none. The caller then ends what it must and this
  // process by that signal (end_by_signal).
  int stop_passing_on();

  // The signal passed on to the child so far, 0 for none.
  int signal_passed_on() const;

  // Once the child is finished: when SIGTERM or SIGHUP was passed on to it, this
  // process ends by that signal now (end_by_signal) instead of returning.
  void end_if_passed_on();

 private:
  struct Saved;  // the signal mask before, the platform's
  std::unique_ptr<Saved> saved_;
};

}  // namespace process
