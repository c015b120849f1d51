// The exit line written from the signal handler: only async-signal-safe calls (write,
// clock_gettime, sigaction, sigprocmask, raise) and text made before.
#include "driver/trace_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dosfs/file_descriptors.h"
#include "driver/run_trace.h"

namespace korvanel {
namespace {

struct TracedSignal {
  int sig = 0;
  struct sigaction before {};
  char body[64] = {};  // " exit     ended by signal 15 (SIGTERM)\n"
  std::size_t body_length = 0;
};

TracedSignal traced[3];
int descriptor = -1;
long long start_ns = 0;
volatile sig_atomic_t line_written = 0;

long long monotonic_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void write_all(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(descriptor, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

extern "C" void on_ending_signal(int sig) {
  const int saved_errno = errno;
  const TracedSignal* entry = nullptr;
  for (const TracedSignal& t : traced)
    if (t.sig == sig) entry = &t;
  if (entry == nullptr) return;
  if (!line_written) {
    line_written = 1;
    char line[96];
    std::size_t length = time_column(std::chrono::nanoseconds(monotonic_ns() - start_ns), line);
    std::memcpy(line + length, entry->body, entry->body_length);
    write_all(line, length + entry->body_length);
  }
  if (entry->before.sa_handler == SIG_DFL) {
    // The signal's own end, as before.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(sig, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
  } else if ((entry->before.sa_flags & SA_SIGINFO) == 0 && entry->before.sa_handler != SIG_IGN) {
    entry->before.sa_handler(sig);
  }
  errno = saved_errno;
}

}  // namespace

void trace_ending_signals(int trace_descriptor, std::chrono::steady_clock::time_point start) {
  descriptor = trace_descriptor;
  // steady_clock is CLOCK_MONOTONIC here, which the handler reads.
  start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 3; ++i) {
    TracedSignal& t = traced[i];
    ::sigaction(signals[i], nullptr, &t.before);
    if (t.before.sa_handler == SIG_IGN || (t.before.sa_flags & SA_SIGINFO) != 0) continue;
    const std::string body = trace_line_body("exit", signal_exit_text(signals[i])) + "\n";
    if (body.size() > sizeof t.body) continue;
    std::memcpy(t.body, body.data(), body.size());
    t.body_length = body.size();
    t.sig = signals[i];
    struct sigaction handler {};
    handler.sa_handler = on_ending_signal;
    // One handler at a time, as the handlers chained to block them.
    sigemptyset(&handler.sa_mask);
    for (int other : signals) sigaddset(&handler.sa_mask, other);
    handler.sa_flags = t.before.sa_flags & SA_RESTART;
    ::sigaction(signals[i], &handler, nullptr);
  }
}

bool write_holding_ending_signals(int trace_descriptor, std::string_view bytes) {
  sigset_t ending_signals, before;
  sigemptyset(&ending_signals);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending_signals, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending_signals, &before);
  const bool written = dosfs::write_whole(trace_descriptor, bytes);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

}  // namespace korvanel
