// The console's signals around a DOS program in the kept emulator: SIGINTs raised at
// this process are counted, not obeyed, and the caller's own dispositions come back.
#include "process/console_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace process {
namespace {

volatile sig_atomic_t callers_interrupts = 0;
extern "C" void callers_own_handler(int) { callers_interrupts = callers_interrupts + 1; }

void (*disposition_of(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

// Sets a disposition for the test and puts the one before back at its end.
class Disposition {
 public:
  Disposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig_, &action, &before_);
  }
  ~Disposition() { ::sigaction(sig_, &before_, nullptr); }

 private:
  int sig_;
  struct sigaction before_ {};
};

TEST(CountedConsoleInterrupts, CountsEachInterruptAndGivesTheCallersHandlerBack) {
  Disposition interrupt(SIGINT, callers_own_handler);
  Disposition quit(SIGQUIT, SIG_DFL);
  callers_interrupts = 0;
  for (const int raised : {3, 1}) {
    CountedConsoleInterrupts counted;
    EXPECT_EQ(counted.count(), 0);  // a count of its own, not the last one's
    for (int i = 0; i < raised; ++i) ::raise(SIGINT);
    EXPECT_EQ(counted.count(), raised);
    ::raise(SIGQUIT);  // ignored meanwhile, or the test would end here
    EXPECT_EQ(disposition_of(SIGQUIT), SIG_IGN);
  }
  EXPECT_EQ(callers_interrupts, 0);
  EXPECT_EQ(disposition_of(SIGINT), &callers_own_handler);
  EXPECT_EQ(disposition_of(SIGQUIT), SIG_DFL);
}

// A background job's SIGINT is ignored for it; Ctrl-C at the console is not its own.
TEST(CountedConsoleInterrupts, AnIgnoredInterruptStaysIgnoredAndUncounted) {
  Disposition interrupt(SIGINT, SIG_IGN);
  {
    CountedConsoleInterrupts counted;
    EXPECT_EQ(disposition_of(SIGINT), SIG_IGN);
    ::raise(SIGINT);
    EXPECT_EQ(counted.count(), 0);
  }
  EXPECT_EQ(disposition_of(SIGINT), SIG_IGN);
}

}  // namespace
}  // namespace process
