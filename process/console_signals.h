// The console's signals while a program runs, as POSIX system() handles them.
#pragma once

#include <sys/types.h>

#include <memory>

namespace process {

// SIGINT and SIGQUIT are ignored while the child runs, so that Ctrl-C at the console
// ends the child and not the caller. The child started meanwhile gets them back with
// their default dispositions (child.h); a signal the caller was already ignoring (as a
// background job does) stays ignored in the child, as system() leaves it.
class IgnoredConsoleSignals {
 public:
  IgnoredConsoleSignals();
  ~IgnoredConsoleSignals();
  IgnoredConsoleSignals(const IgnoredConsoleSignals&) = delete;
  IgnoredConsoleSignals& operator=(const IgnoredConsoleSignals&) = delete;

 private:
  struct Saved;  // the dispositions before, the platform's
  std::unique_ptr<Saved> saved_;
};

// While a DOS program runs in the kept emulator the caller does not end by Ctrl-C either
// but counts it, so that the run can pass it on to the emulator (in a process group of
// its own, it does not get the terminal's) and end an emulator which takes no notice of
// it: a DOS program may wait where DOSBox does not look. A SIGINT the caller was
// ignoring stays ignored, uncounted. SIGQUIT is ignored meanwhile.
class CountedConsoleInterrupts {
 public:
  CountedConsoleInterrupts();
  ~CountedConsoleInterrupts();
  CountedConsoleInterrupts(const CountedConsoleInterrupts&) = delete;
  CountedConsoleInterrupts& operator=(const CountedConsoleInterrupts&) = delete;

  // The SIGINTs since the construction.
  int count() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// A Ctrl-C passed on: SIGINT to process `pid` (none when 0), to its own process group
// with `whole_group`.
void pass_on_interrupt(pid_t pid, bool whole_group);

}  // namespace process
