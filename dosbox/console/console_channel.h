// The console link's host side: a DOS program's text screen shown in the driver's
// terminal while it runs, and the terminal's keys put into its keyboard.
//
// Inside the emulator a resident program (dos_console.asm) sends what changes on the
// text screen through COM1, which DOSBox connects (`serial1=nullmodem ...`) to a TCP
// listener of this side on 127.0.0.1; keys go back the same way. The pieces, each in a
// file of its own:
//
// - wire/console_link_wire.h: the link's messages both ways (begin, mode, scroll, row,
//   cursor, end of frame, key wanted, end, output; key, break, end of input, options),
//   their encoder and decoders, shared with the resident program as a nasm include;
// - console_screen.h: the DOS screen as those messages make it;
// - terminal_painter.h: the screen shown in a terminal (code page 437 in cp437.h). A
//   program that writes lines scrolls them into the terminal as a native program does
//   (a line that leaves the top of the DOS screen stays in the terminal's history); a
//   program that draws the whole screen is shown as one, redrawing the rows that
//   changed, in colour; its last screen stays; a graphics mode is told in one line;
// - key_decoder.h: a terminal's keys (raw mode: arrows, function keys, Enter,
//   Backspace, Ctrl-C, with Shift, Ctrl and Alt) as PC keys, scan code, ASCII and the
//   shift keys held;
// - typeahead.h: the keys typed that no program read, for whichever reader comes next;
// - console_relay.h: the relay of one program, between its begin and its end; when the
//   driver's output is no terminal, what the program writes to the console comes
//   instead as it is written, standard output and standard error apart;
// - here, ConsoleChannel: the listener and the connection, kept for the emulator's
//   life, with what the link keeps from one program to the next.
// The platform's calls are in loopback_socket_posix.cpp (the socket), loopback_peer_*
// (who connected) and terminal_posix.cpp (raw mode, the terminal's size).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/clock.h"
#include "dosbox/console/console_relay.h"
#include "dosbox/console/loopback_socket.h"

namespace dosbox {

// The configuration line that connects the emulator's COM1 to the listener on `port`.
std::string console_serial_line(int port);

// Why the user's DOSBox configuration `configuration` (KORVANEL_DOSBOX_CONF, read after
// the bridge's own) keeps COM1 from the link: a serial1 of its own in [serial], which
// DOSBox takes over the bridge's. nullopt when it sets none.
std::optional<std::string> serial_port_taken(std::istream& configuration);

// The one line said, on standard error, when the console link does not come up: the
// programs then run as they do with piped input and output.
std::string console_link_off(std::string_view cause);

// The listener the emulator connects to, then the connection.
class ConsoleChannel {
 public:
  // Listens on 127.0.0.1, on a port the system picks; nullopt when it cannot, `why`
  // told why (when given).
  static std::optional<ConsoleChannel> listen(std::string* why = nullptr);

  // The listener for an emulator started with the user's configuration file
  // `user_configuration` (none when empty); when the link cannot come up, nullopt, and
  // the one line (console_link_off) said on standard error.
  static std::optional<ConsoleChannel> open_for(const std::string& user_configuration);

  int port() const { return port_; }
  // Waits up to `timeout` for the emulator, process `emulator`, which connects as it
  // starts; the listener is closed then. A connection of any other process is closed
  // and the wait goes on; one of a process the emulator's started (a wrapper that does
  // not exec it), or the emulator's end (`gone`, when given), ends the wait at once.
  // False when the emulator did not connect, `why` told why (when given).
  bool accept(std::chrono::milliseconds timeout, pid_t emulator, const std::function<bool()>& gone = {},
              std::string* why = nullptr);
  // The same, the one line said on standard error when the emulator did not connect.
  bool accept_or_say(std::chrono::milliseconds timeout, pid_t emulator, const std::function<bool()>& gone);

  // Relays one program, from its begin to its end (console_relay.h). `gone` is asked
  // every few milliseconds whether the emulator has ended; `tail`, asked every
  // millisecond when given, returns the end of the program's screen once the server
  // has handed it over. The relay's timeouts are told by `clock`.
  RelayEnd relay(const RelayIo& io, const std::function<bool()>& gone,
                 const std::function<std::optional<std::string>()>& tail = {}, Clock& clock = real_clock());

 private:
  explicit ConsoleChannel(LoopbackListener listener) : port_(listener.port()), listener_(std::move(listener)) {}

  int port_ = 0;
  std::optional<LoopbackListener> listener_;
  std::optional<LoopbackConnection> connection_;
  ConsoleLinkState link_;
};

}  // namespace dosbox
