// The relay of one DOS program's console, from its begin to its end, between the
// console link's connection and the driver's terminal or streams.
//
// To a terminal the program's screen is painted (terminal_painter.h); to anything else
// what it writes to the console goes as it is written, standard output and standard
// error apart, in the order written (CR LF as "\n"). Keys: from a terminal (put in raw
// mode meanwhile) every key goes at once, Ctrl-C as the break (an Esc at the end of a
// read at once too: a terminal writes a key's sequence whole); a second Ctrl-C within
// three seconds ends the relay with interrupted_twice, for the caller to end the
// emulator. From a pipe or file, the program gets only what it waits for: a key, or a
// line, read when it asks, and the end of the input when there is no more.
//
// Typeahead (RelayIo::typeahead) goes to whichever reader comes next, as on DOS: the
// keys the program did not read, which the resident side takes out of the BIOS buffer
// as the program ends ('L'), then those sent after that (which it drops), then those
// not sent yet, are given back, in the order typed; the next relay sends them first.
//
// The end of the program's screen may come another way than the line, handed over by
// the session server: the count of bytes the line carried before it (two bytes, low
// first, mod 65536), then the bytes that follow them, up to the program's end. It joins
// the line's bytes once that many have come. When the counts disagree once the line is
// quiet (a program wrote to the UART itself, or bytes were lost), the line lost step:
// what was handed over is read afresh and the count is the resident side's again. An
// end on the line is then none: only the end handed over ends the relay.
//
// Nothing the line carries reaches a terminal but the painter's sequences: the screen's
// cells go through code page 437, output messages are not taken (none is sent to a
// terminal), and output to a standard error that is a terminal is shown as DOS's console
// shows it. A resize of the terminal (SIGWINCH) and a continue after a stop (SIGCONT)
// repaint the screen, the keyboard raw again.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/clock.h"
#include "dosbox/console/console_screen.h"
#include "dosbox/console/cp437.h"
#include "dosbox/console/key_decoder.h"
#include "dosbox/console/loopback_socket.h"
#include "dosbox/console/terminal.h"
#include "dosbox/console/terminal_painter.h"
#include "dosbox/console/typeahead.h"
#include "dosbox/wire/console_link_wire.h"

namespace dosbox {

// Where a relay takes keys from and puts the program's output.
struct RelayIo {
  int input = 0;
  bool input_is_terminal = false;
  int output = 1;
  bool output_is_terminal = false;
  int errors = 2;  // standard error, when the output is no terminal
  bool line_open = false;  // a terminal's line holds the driver's text (TerminalPainter::begin)
  // Keys a program before this one left, taken first; what this one leaves is given
  // back to it when it ends. None: the link's own (ConsoleLinkState), for the next
  // program only, as the keyboard buffer kept them.
  Typeahead* typeahead = nullptr;
};

// How a relayed program ended.
struct RelayEnd {
  enum class Why { ended, emulator_gone, link_lost, interrupted_twice };
  Why why = Why::ended;
  int exit_word = 0;        // as AH = 4Dh gave it, when ended
  bool broken = false;      // ended by Ctrl-C
};

// What programs write, for the driver's console: CR LF as "\n", also when a piece ends
// between the two.
class ConsoleLineEnds {
 public:
  std::string convert(std::string_view bytes);
  std::string finish();  // a CR left waiting

 private:
  bool carriage_return_ = false;
};

// What the link keeps from one program to the next, as the resident side does.
struct ConsoleLinkState {
  console_wire::ProgramMessageDecoder decoder;
  ConsoleScreen screen;
  unsigned keys_sent = 0;      // mod 256, as the resident side counts them
  std::uint16_t received = 0;  // bytes the line carried, mod 65536, as the resident side counts them
  Typeahead unread;            // keys a program left, for the next, when no typeahead is given
};

// One program's relay. Its waits are timed by `clock`; the waits for the line and the
// input themselves take at most a few milliseconds each.
class ConsoleRelay {
 public:
  ConsoleRelay(LoopbackConnection& link, ConsoleLinkState& state, const RelayIo& io, Clock& clock);

  // `gone` is asked every few milliseconds whether the emulator has ended; `tail`, when
  // given, every millisecond for the end handed over, until it is there.
  RelayEnd run(const std::function<bool()>& gone, const std::function<std::optional<std::string>()>& tail);

 private:
  using Handled = bool;  // false: the line is lost (an answer could not go)
  enum class Source { line, handed_over };

  Handled take(std::string_view bytes, Source source);
  Handled on(const console_wire::Hello&);
  Handled on(const console_wire::ProgramBegins& begins);
  Handled on(const console_wire::ModeChanged& changed);
  Handled on(const console_wire::Scrolled& scrolled);
  Handled on(const console_wire::RowCells& row);
  Handled on(const console_wire::CursorAt& cursor);
  Handled on(const console_wire::FrameEnds& frame);
  Handled on(const console_wire::KeyWanted& wanted);
  Handled on(const console_wire::KeysLeft& left);
  Handled on(const console_wire::ProgramEnds& end);
  Handled on(const console_wire::Output& output);

  // The steps of one turn of the relay; an end when the relay is over.
  std::optional<RelayEnd> read_link();
  std::optional<RelayEnd> join_handed_over(const std::function<std::optional<std::string>()>& tail);
  std::optional<RelayEnd> read_terminal();
  std::optional<RelayEnd> read_piped_input();
  void flush_waiting_keys();
  void give_back_unread();
  void follow_terminal();  // a resize, a continue after a stop

  bool send(const console_wire::DriverMessage& message);
  Typeahead& typeahead() { return io_.typeahead ? *io_.typeahead : state_.unread; }
  std::string key_messages();  // as many keys as the keyboard buffer has room for
  std::string finish();        // below what was shown, when the program is gone without its end
  RelayEnd lost();             // the line lost: what was shown finished

  LoopbackConnection& link_;
  ConsoleLinkState& state_;
  const RelayIo& io_;
  Clock& clock_;
  std::optional<RawKeyboard> raw_;
  std::optional<TerminalEvents> events_;
  TerminalPainter painter_;
  bool errors_are_terminal_ = false;  // standard error a terminal, the output not
  ConsoleLineEnds line_ends_[2];  // standard output, standard error
  console_wire::DriverOptions options_;

  KeyDecoder key_decoder_;
  CodePage437Text piped_text_;
  std::deque<PcKey> keys_;  // typed, not sent yet
  std::deque<PcKey> sent_;  // the last keys sent, the newest last (at most 256: their count is mod 256)
  std::optional<console_wire::KeysLeft> left_;  // what the program left, as it ended
  int keys_taken_ = 0;      // as last reported
  int free_slots_ = 15;     // in the BIOS keyboard buffer, as last reported
  int wanted_ = 0;          // piped input: kWantsKey or kWantsLine
  bool input_ended_ = false;
  bool begun_ = false;
  bool ctrl_c_seen_ = false;
  Clock::time_point last_ctrl_c_{};
  Clock::time_point last_input_{};

  std::string out_;  // for the output, this turn
  std::optional<RelayEnd> ended_;
  bool ends_handed_over_ = false;      // the end comes handed over, never on the line
  std::optional<std::string> handed_;  // the end handed over, waiting for the line's bytes before it
  Clock::time_point handed_at_{};
  Clock::time_point line_heard_at_{};  // the line's last bytes
};

}  // namespace dosbox
