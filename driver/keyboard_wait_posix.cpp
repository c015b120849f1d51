// The keyboard wait on POSIX systems (keyboard_wait.h): SIGINT held back but for the
// one call that waits (ppoll, pselect where there is none), so that it either ends the
// wait or stays pending until the wait begins.
#include "driver/keyboard_wait.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

namespace korvanel {
namespace {

volatile sig_atomic_t interrupted = 0;
extern "C" void note_interrupt(int) { interrupted = 1; }

}  // namespace

KeyboardWait wait_for_keyboard(int descriptor) {
  struct sigaction before {};
  if (::sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return KeyboardWait::Ready;
  sigset_t interrupt, outside;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_BLOCK, &interrupt, &outside);
  struct sigaction noting {};
  noting.sa_handler = note_interrupt;
  sigemptyset(&noting.sa_mask);
  interrupted = 0;
  ::sigaction(SIGINT, &noting, nullptr);
  sigset_t waiting = outside;
  sigdelset(&waiting, SIGINT);
  struct pollfd input {descriptor, POLLIN, 0};
  while (::ppoll(&input, 1, nullptr, &waiting) < 0 && errno == EINTR && !interrupted) {
  }
  ::sigaction(SIGINT, &before, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  return interrupted ? KeyboardWait::Interrupted : KeyboardWait::Ready;
}

}  // namespace korvanel
