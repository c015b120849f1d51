#include "process/console_signals.h"

namespace process {
namespace {

volatile sig_atomic_t interrupts = 0;
extern "C" void count_interrupt(int) { interrupts = interrupts + 1; }

}  // namespace

CountedConsoleInterrupts::CountedConsoleInterrupts() {
  interrupts = 0;
  struct sigaction count {};
  count.sa_handler = count_interrupt;
  sigemptyset(&count.sa_mask);
  ::sigaction(SIGINT, nullptr, &saved_interrupt_);
  if (saved_interrupt_.sa_handler != SIG_IGN) ::sigaction(SIGINT, &count, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGQUIT, &ignore, &saved_quit_);
}

CountedConsoleInterrupts::~CountedConsoleInterrupts() {
  ::sigaction(SIGINT, &saved_interrupt_, nullptr);
  ::sigaction(SIGQUIT, &saved_quit_, nullptr);
}

int CountedConsoleInterrupts::count() const { return interrupts; }

}  // namespace process
