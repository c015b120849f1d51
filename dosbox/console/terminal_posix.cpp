/*
 * Terminal modes, signal flags and descriptor reads and writes, through termios, sigaction and
 * ioctl. RawKeyboard keeps the modes it found and puts them back when destroyed. The signal
 * handlers only set flags shared by the whole process, which TerminalEvents reads and clears when
 * asked.
 */
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "dosbox/console/terminal.h"

namespace dosbox {

namespace {

void make_raw(termios& modes) {
  // Without ISIG Ctrl-C arrives as byte 03h; without ICRNL Enter stays 0Dh.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
  // A read waits for one byte at least, with no time limit.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

}  // namespace

struct RawKeyboard::Saved {
  termios modes{};
};

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) {
    // Marks that there is nothing to restore: saved_ stays null, so the destructor and again()
    // must not touch it.
    fd_ = -1;
    return;
  }
  saved_ = std::make_unique<Saved>(Saved{modes});
  termios raw = modes;
  make_raw(raw);
  ::tcsetattr(fd, TCSANOW, &raw);
}

RawKeyboard::~RawKeyboard() {
  if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &saved_->modes);
}

void RawKeyboard::again() {
  if (fd_ < 0) return;
  // Starts from the modes as they are now; saved_ is left alone, so the destructor still restores
  // the first ones.
  termios raw{};
  if (::tcgetattr(fd_, &raw) != 0) return;
  make_raw(raw);
  ::tcsetattr(fd_, TCSANOW, &raw);
}

namespace {

volatile std::sig_atomic_t resized_flag = 0;
volatile std::sig_atomic_t continued_flag = 0;

void on_resize(int) { resized_flag = 1; }
void on_continue(int) { continued_flag = 1; }

}  // namespace

struct TerminalEvents::Saved {
  struct sigaction resize {};
  struct sigaction continuing {};
};

TerminalEvents::TerminalEvents() : saved_(std::make_unique<Saved>()) {
  // Cleared before the handlers go in, so that a signal told to an earlier object is not told
  // again.
  resized_flag = 0;
  continued_flag = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = on_resize;
  ::sigaction(SIGWINCH, &action, &saved_->resize);
  // SIGCONT continues the process whatever its handler; the handler only tells it.
  action.sa_handler = on_continue;
  ::sigaction(SIGCONT, &action, &saved_->continuing);
}

TerminalEvents::~TerminalEvents() {
  ::sigaction(SIGWINCH, &saved_->resize, nullptr);
  ::sigaction(SIGCONT, &saved_->continuing, nullptr);
}

bool TerminalEvents::resized() {
  if (!resized_flag) return false;
  // Cleared before the caller acts, so that a resize arriving meanwhile is told at the next call.
  resized_flag = 0;
  return true;
}

bool TerminalEvents::continued() {
  if (!continued_flag) return false;
  continued_flag = 0;
  return true;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalSize> terminal_size(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return TerminalSize{size.ws_row, size.ws_col};
  return std::nullopt;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    // A write may take only a part: of 10 bytes with 4 written, the last 6 go next.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

long read_input(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ::read(fd, buffer, size);
  // EAGAIN, a non-blocking descriptor with nothing yet, counts as interrupted.
  if (got < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
  return static_cast<long>(got);
}

}  // namespace dosbox
