// The console link's socket: a TCP listener on the loopback address, which the
// emulator's COM1 connects to (console_serial_line), and the one connection it takes.
// The platform's calls are in loopback_socket_posix.cpp.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dosbox {

// One connection: the descriptor is closed with it.
class LoopbackConnection {
 public:
  explicit LoopbackConnection(int descriptor) : descriptor_(descriptor) {}
  LoopbackConnection(LoopbackConnection&& other) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&& other) noexcept;
  ~LoopbackConnection();

  // All of `bytes`; false when the connection is lost.
  bool send(std::string_view bytes);
  // What came, at most `size` bytes: their count; 0 or less when the connection is lost.
  long receive(char* buffer, std::size_t size);

  // Waits up to `wait` until the connection has bytes (or is lost), or `input`, when
  // watched, has bytes (or ends). Nothing is ready when a signal cut the wait short.
  struct Ready {
    bool failed = false;  // the wait itself failed
    bool connection = false;
    bool input = false;
  };
  Ready wait(int input, bool watch_input, std::chrono::milliseconds wait) const;

 private:
  int descriptor_ = -1;
};

// Listens on 127.0.0.1, on a port the system picks, never on another interface.
class LoopbackListener {
 public:
  // nullopt when it cannot, `why` told why (when given).
  static std::optional<LoopbackListener> open(std::string* why = nullptr);
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&& other) noexcept;
  ~LoopbackListener();

  int port() const { return port_; }
  // Waits up to `timeout` for a connection of process `pid` (loopback_peer.h); one of
  // any other process is closed and the wait goes on, but for one of a process `pid`
  // started, which it would never make itself (a wrapper that does not exec it): the
  // wait ends. It ends too when `gone` (asked every few milliseconds, when given) says
  // `pid` has ended. Keys go one by one on the connection taken (no Nagle delay).
  // nullopt when none was taken, `why` told why (when given).
  std::optional<LoopbackConnection> accept(std::chrono::milliseconds timeout, pid_t pid,
                                           const std::function<bool()>& gone = {}, std::string* why = nullptr);

 private:
  LoopbackListener(int descriptor, int port) : descriptor_(descriptor), port_(port) {}
  int descriptor_ = -1;
  int port_ = 0;
};

}  // namespace dosbox
