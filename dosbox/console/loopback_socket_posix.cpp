#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "dosbox/console/loopback_peer.h"
#include "dosbox/console/loopback_socket.h"

namespace dosbox {

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

LoopbackConnection::~LoopbackConnection() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool LoopbackConnection::send(std::string_view bytes) {
  // A program that stops reading its serial port (a DOS program may drive the UART
  // itself) stops the emulator taking what is sent: the connection's buffers fill, and a
  // send that blocked would leave the driver deaf to the terminal, Ctrl-C included. A
  // link that takes nothing for a while is a link lost.
  constexpr int kMostWaitMs = 2000;
  while (!bytes.empty()) {
    const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{descriptor_, POLLOUT, 0};
      if (::poll(&writable, 1, kMostWaitMs) == 1) continue;
      return false;
    }
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

long LoopbackConnection::receive(char* buffer, std::size_t size) {
  return static_cast<long>(::recv(descriptor_, buffer, size, 0));
}

LoopbackConnection::Ready LoopbackConnection::wait(int input, bool watch_input, std::chrono::milliseconds wait) const {
  pollfd fds[2] = {{descriptor_, POLLIN, 0}, {input, POLLIN, 0}};
  const int count = ::poll(fds, watch_input ? 2 : 1, static_cast<int>(wait.count()));
  Ready ready;
  ready.failed = count < 0 && errno != EINTR;
  if (count > 0) {
    ready.connection = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    ready.input = watch_input && (fds[1].revents & (POLLIN | POLLHUP)) != 0;
  }
  return ready;
}

std::optional<LoopbackListener> LoopbackListener::open(std::string* why) {
  const auto failed = [why](const char* step) -> std::optional<LoopbackListener> {
    if (why) *why = std::string("no loopback network (") + step + " on 127.0.0.1: " + std::strerror(errno) + ")";
    return std::nullopt;
  };
  // Not blocking: a connection given up between the poll and the accept must not hold
  // accept() beyond its time.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return failed("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never every interface
  address.sin_port = 0;
  socklen_t size = sizeof address;
  // A backlog of a few: the emulator's connection may wait behind another's.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    ::close(listener);
    errno = error;
    return failed("bind");
  }
  // Bound is not reachable: without a loopback network (its interface down, a network
  // namespace of its own) the emulator's connection would fail where it cannot be
  // seen. A connection of this process's own tells it now; it is taken and closed.
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0 || ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (probe >= 0) ::close(probe);
    ::close(listener);
    errno = error;
    return failed("connect");
  }
  ::close(probe);
  pollfd waiting{listener, POLLIN, 0};
  if (::poll(&waiting, 1, 100) == 1) {
    const int own = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (own >= 0) ::close(own);
  }
  return LoopbackListener(listener, ntohs(address.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), port_(other.port_) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    port_ = other.port_;
  }
  return *this;
}

LoopbackListener::~LoopbackListener() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<LoopbackConnection> LoopbackListener::accept(std::chrono::milliseconds timeout, pid_t pid,
                                                           const std::function<bool()>& gone, std::string* why) {
  const auto fail = [why](std::string text) -> std::optional<LoopbackConnection> {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  if (descriptor_ < 0) return fail("no listener");
  // Any local process may connect first: it would get the user's keys and paint the
  // screen. Such a connection is closed, and the emulator's waited for.
  constexpr std::chrono::milliseconds kLookAtGone(20);
  const auto until = std::chrono::steady_clock::now() + timeout;
  int connection = -1;
  while (connection < 0) {
    if (gone && gone()) return fail("DOSBox ended as it started");
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return fail("DOSBox did not connect within " + std::to_string(timeout.count()) + " ms");
    pollfd waiting{descriptor_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(gone ? std::min(left, kLookAtGone).count() : left.count()));
    if ((ready < 0 && errno == EINTR) || ready == 0) continue;
    if (ready < 0) return fail(std::string("poll: ") + std::strerror(errno));
    connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
      return fail(std::string("accept: ") + std::strerror(errno));
    }
    if (!peer_is_process(connection, pid)) {
      const std::optional<pid_t> below = peer_below_process(connection, pid);
      ::close(connection);
      connection = -1;
      if (below)
        return fail("process " + std::to_string(*below) + ", started by process " + std::to_string(pid) +
                    ", connected in its place (a KORVANEL_DOSBOX wrapper that does not exec DOSBox)");
    }
  }
  const int on = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // keys go one by one
  return LoopbackConnection(connection);
}

}  // namespace dosbox
