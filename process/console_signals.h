// The console's signals while a program runs, as POSIX system() handles them.
#pragma once

#include <signal.h>

namespace process {

// SIGINT and SIGQUIT are ignored while the child runs, so that Ctrl-C at the console
// ends the child and not the caller; a signal the caller was already ignoring (as a
// background job does) stays ignored in the child, as system() leaves it.
class IgnoredConsoleSignals {
 public:
  IgnoredConsoleSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_interrupt_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~IgnoredConsoleSignals() {
    sigaction(SIGINT, &saved_interrupt_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  IgnoredConsoleSignals(const IgnoredConsoleSignals&) = delete;
  IgnoredConsoleSignals& operator=(const IgnoredConsoleSignals&) = delete;

  // The signals the child gets back with their default dispositions.
  sigset_t to_reset_in_child() const {
    sigset_t reset;
    sigemptyset(&reset);
    if (saved_interrupt_.sa_handler != SIG_IGN) sigaddset(&reset, SIGINT);
    if (saved_quit_.sa_handler != SIG_IGN) sigaddset(&reset, SIGQUIT);
    return reset;
  }

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

// While a DOS program runs in the kept emulator the caller does not end by Ctrl-C either
// (the emulator, in the same process group, gets it), but counts it, so that an
// emulator which takes no notice of it can be ended: a DOS program may wait where DOSBox
// does not look. A SIGINT the caller was ignoring stays ignored, uncounted.
class CountedConsoleInterrupts {
 public:
  CountedConsoleInterrupts();
  ~CountedConsoleInterrupts();
  CountedConsoleInterrupts(const CountedConsoleInterrupts&) = delete;
  CountedConsoleInterrupts& operator=(const CountedConsoleInterrupts&) = delete;

  // The SIGINTs since the construction.
  int count() const;

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace process
