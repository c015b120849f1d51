#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "dosbox/console/terminal.h"

namespace dosbox {

struct RawKeyboard::Saved {
  termios modes{};
};

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) {
    fd_ = -1;
    return;
  }
  saved_ = std::make_unique<Saved>(Saved{modes});
  termios raw = modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
}

RawKeyboard::~RawKeyboard() {
  if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &saved_->modes);
}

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
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

long read_input(int fd, char* buffer, std::size_t size) {
  const ssize_t got = ::read(fd, buffer, size);
  if (got < 0) return errno == EINTR || errno == EAGAIN ? -1 : 0;
  return static_cast<long>(got);
}

}  // namespace dosbox
