#include "dosbox/console/console_channel.h"

#include <utility>

namespace dosbox {

std::string console_serial_line(int port) {
  // transparent:1: the bytes as they are, no line-state messages of the emulator's own;
  // txdelay:0: each byte the UART sent goes to the socket at once, not gathered for 12 ms
  // (the end of a program waits for its last bytes).
  return "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(port) + " transparent:1 txdelay:0";
}

std::optional<ConsoleChannel> ConsoleChannel::listen() {
  std::optional<LoopbackListener> listener = LoopbackListener::open();
  if (!listener) return std::nullopt;
  return ConsoleChannel(std::move(*listener));
}

bool ConsoleChannel::accept(std::chrono::milliseconds timeout, pid_t emulator) {
  if (connection_) return true;
  if (!listener_) return false;
  connection_ = listener_->accept(timeout, emulator);
  if (!connection_) return false;
  listener_.reset();
  return true;
}

RelayEnd ConsoleChannel::relay(const RelayIo& io, const std::function<bool()>& gone,
                               const std::function<std::optional<std::string>()>& tail, Clock& clock) {
  if (!connection_) return {RelayEnd::Why::link_lost};
  return ConsoleRelay(*connection_, link_, io, clock).run(gone, tail);
}

}  // namespace dosbox
