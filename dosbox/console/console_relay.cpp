#include "dosbox/console/console_relay.h"

#include <utility>
#include <variant>

#include "dosbox/wire/session_wire.h"

namespace dosbox {

namespace {

using namespace std::chrono_literals;

// A second Ctrl-C this soon after the first ends the relay: the program ignores the break.
constexpr auto kSecondCtrlC = 3s;
// The rest of a sequence (or of a UTF-8 character) cut between two reads comes within
// this long; an Esc alone at the end of a read is the Esc key at once.
constexpr auto kEscPause = 30ms;
// The handed-over end waits this long for the line's bytes before it; once the line has
// been quiet this long, no more are coming (the resident side's are in flight for at
// most a few milliseconds), and the line lost step.
constexpr auto kHandedOverWait = 2s;
constexpr auto kQuietLine = 250ms;
// Output waiting for the terminal beyond this much goes at once, within the turn: what
// the relay holds stays bounded however much the line carries.
constexpr std::size_t kMostOutputHeld = 64 * 1024;
// The longest wait for the line and the input in one turn: short while the end may be
// handed over, which is asked for every turn.
constexpr auto kTurnWithTail = 1ms;
constexpr auto kTurn = 10ms;
// Keys typed ahead beyond this many are dropped, as a full keyboard buffer drops them.
constexpr std::size_t kMostKeysWaiting = 4096;

}  // namespace

std::string ConsoleLineEnds::convert(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 1);
  for (char c : bytes) {
    if (carriage_return_ && c != '\n') out += '\r';
    carriage_return_ = c == '\r';
    if (!carriage_return_) out += c;
  }
  return out;
}

std::string ConsoleLineEnds::finish() {
  const bool waiting = std::exchange(carriage_return_, false);
  return waiting ? "\r" : "";
}

ConsoleRelay::ConsoleRelay(LoopbackConnection& link, ConsoleLinkState& state, const RelayIo& io, Clock& clock)
    : link_(link),
      state_(state),
      io_(io),
      clock_(clock),
      painter_(TerminalSize{}.rows, TerminalSize{}.columns),
      errors_are_terminal_(!io.output_is_terminal && is_terminal(io.errors)) {
  if (io.input_is_terminal) raw_.emplace(io.input);
  if (io.output_is_terminal) {
    if (const auto size = terminal_size(io.output)) painter_.resize(size->rows, size->columns);
  }
  if (io.input_is_terminal || io.output_is_terminal) events_.emplace();
  // Piped keys are read only when the program waits for them; output that no terminal
  // shows goes as it is written.
  options_.bits = static_cast<unsigned char>((io.input_is_terminal ? 0 : console_wire::kAskForKeys) |
                                             (io.output_is_terminal ? 0 : console_wire::kStreamOutput));
}

bool ConsoleRelay::send(const console_wire::DriverMessage& message) { return link_.send(console_wire::encode(message)); }

std::string ConsoleRelay::key_messages() {
  // As many keys as the keyboard buffer has room for, less those on their way.
  const int in_flight = static_cast<int>((state_.keys_sent - static_cast<unsigned>(keys_taken_)) & 0xFF);
  std::string bytes;
  for (int room = free_slots_ - in_flight; room > 0 && !keys_.empty(); --room) {
    bytes += console_wire::encode(console_wire::KeyTyped{keys_.front()});
    sent_.push_back(keys_.front());
    if (sent_.size() > 256) sent_.pop_front();
    keys_.pop_front();
    ++state_.keys_sent;
  }
  return bytes;
}

std::string ConsoleRelay::finish() {
  if (io_.output_is_terminal) return painter_.end(state_.screen);
  write_all(io_.errors, line_ends_[1].finish());
  return line_ends_[0].finish();
}

RelayEnd ConsoleRelay::lost() {
  write_all(io_.output, finish());
  return {RelayEnd::Why::link_lost};
}

// ---------------------------------------------------------------- the program's messages

ConsoleRelay::Handled ConsoleRelay::take(std::string_view bytes, Source source) {
  std::vector<console_wire::ProgramMessage> messages;
  state_.decoder.feed(bytes, messages);
  for (const console_wire::ProgramMessage& message : messages) {
    if (source == Source::line) {
      // Before its begin, this relay's program has said nothing: what the line brings
      // is a former program's, late (or forged), and belongs to no screen shown now.
      if (!begun_ && !std::holds_alternative<console_wire::ProgramBegins>(message) &&
          !std::holds_alternative<console_wire::Hello>(message))
        continue;
      // When the server hands the end over, the resident side never sends it on the
      // line: an end there is a program's own bytes, and the screen goes on.
      if (ends_handed_over_ && std::holds_alternative<console_wire::ProgramEnds>(message)) continue;
    }
    if (!std::visit([this](const auto& m) { return on(m); }, message)) return false;
    if (out_.size() > kMostOutputHeld) {
      write_all(io_.output, out_);
      out_.clear();
    }
  }
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::Hello&) {
  // The link has just become resident: what was sent before it was there (the
  // options) went nowhere, so it is sent again. It does so before a program begins;
  // a hello after that is a program's own, and gets no answer.
  if (begun_) return true;
  return send(options_);
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::ProgramBegins& begins) {
  state_.screen.apply(begins);
  if (io_.output_is_terminal) out_ += painter_.begin(io_.line_open && !begun_);
  begun_ = true;
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::ModeChanged& changed) {
  state_.screen.apply(changed);
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::Scrolled& scrolled) {
  state_.screen.apply(scrolled);
  painter_.scrolled(scrolled.rows);
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::RowCells& row) {
  state_.screen.apply(row);
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::CursorAt& cursor) {
  state_.screen.apply(cursor);
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::FrameEnds& frame) {
  keys_taken_ = frame.keys_taken;
  free_slots_ = frame.free_slots;
  if (begun_ && io_.output_is_terminal) out_ += painter_.frame(state_.screen);
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::KeyWanted& wanted) {
  // Asked while keys are on their way: those keys are the answer.
  if (keys_.empty() && static_cast<unsigned>(wanted.keys_taken) == (state_.keys_sent & 0xFF)) {
    wanted_ = wanted.wants;
    if (input_ended_ && !send(console_wire::InputEnded{})) return false;
  }
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::KeysLeft& left) {
  left_ = left;
  return true;
}

// The keys the program did not read, in the order typed: those it left in the keyboard
// buffer, those sent after it ended (which the resident side dropped), those not sent.
void ConsoleRelay::give_back_unread() {
  std::vector<PcKey> unread;
  if (left_) {
    unread = left_->keys;
    const std::size_t dropped = (state_.keys_sent - static_cast<unsigned>(left_->keys_taken)) & 0xFF;
    if (dropped <= sent_.size()) unread.insert(unread.end(), sent_.end() - static_cast<long>(dropped), sent_.end());
  }
  unread.insert(unread.end(), keys_.begin(), keys_.end());
  key_decoder_.flush(unread);
  keys_.clear();
  typeahead().give_back(unread);
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::ProgramEnds& end) {
  give_back_unread();
  if (io_.output_is_terminal) {
    out_ += painter_.end(state_.screen);
  } else {
    write_all(io_.output, out_ + line_ends_[0].finish());
    out_.clear();
    write_all(io_.errors, line_ends_[1].finish());
  }
  ended_ = RelayEnd{RelayEnd::Why::ended, end.exit_word, end.broken};
  return true;
}

ConsoleRelay::Handled ConsoleRelay::on(const console_wire::Output& output) {
  // A terminal is sent the screen, never what a program wrote: the link sends no
  // output to one, and what comes is a program's own bytes.
  if (io_.output_is_terminal) return true;
  if (output.handle == 2) {
    write_all(io_.output, out_);  // in the order written
    out_.clear();
    const std::string text = line_ends_[1].convert(output.bytes);
    write_all(io_.errors, errors_are_terminal_ ? dos_console_text(text) : text);
  } else {
    out_ += line_ends_[0].convert(output.bytes);
  }
  return true;
}

// ---------------------------------------------------------------- a turn of the relay

std::optional<RelayEnd> ConsoleRelay::read_link() {
  char buffer[16384];
  const long got = link_.receive(buffer, sizeof buffer);
  if (got <= 0) return lost();
  state_.received = static_cast<std::uint16_t>(state_.received + got);
  line_heard_at_ = clock_.now();
  if (!take(std::string_view(buffer, static_cast<std::size_t>(got)), Source::line))
    return RelayEnd{RelayEnd::Why::link_lost};
  return std::nullopt;
}

std::optional<RelayEnd> ConsoleRelay::join_handed_over(const std::function<std::optional<std::string>()>& tail) {
  if (tail && !ended_ && !handed_) {
    handed_ = tail();
    handed_at_ = clock_.now();
    if (handed_ && handed_->size() < session_wire::kScreenTailCountSize) return lost();  // the server could not write it
  }
  if (!handed_ || ended_) return std::nullopt;
  const auto carried = static_cast<std::uint16_t>(static_cast<unsigned char>((*handed_)[0]) |
                                                  static_cast<unsigned char>((*handed_)[1]) << 8);
  if (carried != state_.received) {
    // The counts disagree: bytes still on their way, or bytes the resident side never
    // sent (a program's own, written to the UART) or lost. Once the line is quiet, the
    // count is the resident side's again, and what was handed over read afresh.
    const Clock::time_point now = clock_.now();
    if (now - std::max(line_heard_at_, handed_at_) < kQuietLine && now - handed_at_ <= kHandedOverWait)
      return std::nullopt;
    state_.decoder.drop_pending();
    state_.received = carried;
  }
  if (!take(std::string_view(*handed_).substr(session_wire::kScreenTailCountSize), Source::handed_over) || !ended_) return lost();
  return std::nullopt;
}

std::optional<RelayEnd> ConsoleRelay::read_terminal() {
  char buffer[16384];
  const long got = read_input(io_.input, buffer, sizeof buffer);
  if (got <= 0) return std::nullopt;
  std::vector<PcKey> decoded;
  key_decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), decoded);
  if (key_decoder_.lone_escape()) key_decoder_.flush(decoded);
  last_input_ = clock_.now();
  for (const PcKey& key : decoded) {
    if (key == kCtrlC) {
      const Clock::time_point now = clock_.now();
      if (ctrl_c_seen_ && now - last_ctrl_c_ < kSecondCtrlC) {
        write_all(io_.output, out_ + finish());
        return RelayEnd{RelayEnd::Why::interrupted_twice};
      }
      ctrl_c_seen_ = true;
      last_ctrl_c_ = now;
      // What was typed before it goes first, as far as the keyboard buffer takes it;
      // the rest DOS would drop at the break anyway.
      if (!link_.send(key_messages()) || !send(console_wire::CtrlBreak{})) return RelayEnd{RelayEnd::Why::link_lost};
      keys_.clear();
    } else if (keys_.size() < kMostKeysWaiting) {
      keys_.push_back(key);
    }
  }
  return std::nullopt;
}

std::optional<RelayEnd> ConsoleRelay::read_piped_input() {
  // One byte at a time: the program takes no more than it waits for.
  char byte = 0;
  const long got = read_input(io_.input, &byte, 1);
  if (got == 0) {
    for (const char dos : piped_text_.finish()) {
      if (const auto key = key_for_input_byte(static_cast<unsigned char>(dos))) keys_.push_back(*key);
    }
    input_ended_ = true;
    wanted_ = 0;
    if (!send(console_wire::InputEnded{})) return RelayEnd{RelayEnd::Why::link_lost};
  } else if (got == 1) {
    // the user's text as code page 437, as the same keys typed give it
    const std::string dos = piped_text_.take(byte);
    for (const char c : dos) {
      if (const auto key = key_for_input_byte(static_cast<unsigned char>(c))) keys_.push_back(*key);
    }
    if (!dos.empty() && (wanted_ == console_wire::kWantsKey || byte == '\n')) wanted_ = 0;
  }
  return std::nullopt;
}

void ConsoleRelay::flush_waiting_keys() {
  if (!key_decoder_.waiting() || clock_.now() - last_input_ <= kEscPause) return;
  std::vector<PcKey> decoded;
  key_decoder_.flush(decoded);
  keys_.insert(keys_.end(), decoded.begin(), decoded.end());
}

void ConsoleRelay::follow_terminal() {
  if (!events_) return;
  const bool continued = events_->continued();
  const bool resized = events_->resized();
  // After a stop the shell had the terminal, in its own modes and with its own lines.
  if (continued && raw_) raw_->again();
  if (!io_.output_is_terminal || !(continued || resized)) return;
  if (resized) {
    if (const auto size = terminal_size(io_.output)) painter_.resize(size->rows, size->columns);
  }
  if (begun_) out_ += painter_.redraw(state_.screen);
}

RelayEnd ConsoleRelay::run(const std::function<bool()>& gone,
                           const std::function<std::optional<std::string>()>& tail) {
  ends_handed_over_ = static_cast<bool>(tail);
  if (!send(options_)) return {RelayEnd::Why::link_lost};
  const std::vector<PcKey> earlier = typeahead().take_all();
  keys_.insert(keys_.begin(), earlier.begin(), earlier.end());
  last_input_ = clock_.now();
  line_heard_at_ = clock_.now();
  while (true) {
    const bool read_input = !input_ended_ && (io_.input_is_terminal || (wanted_ != 0 && keys_.empty()));
    const LoopbackConnection::Ready ready = link_.wait(io_.input, read_input, tail ? kTurnWithTail : kTurn);
    if (ready.failed) return {RelayEnd::Why::link_lost};
    out_.clear();

    if (ready.connection) {
      if (auto end = read_link()) return *end;
    }
    if (auto end = join_handed_over(tail)) return *end;
    if (ready.input) {
      if (auto end = io_.input_is_terminal ? read_terminal() : read_piped_input()) return *end;
    }
    flush_waiting_keys();
    follow_terminal();

    const std::string key_bytes = key_messages();
    if (!key_bytes.empty() && !link_.send(key_bytes)) return {RelayEnd::Why::link_lost};

    if (!out_.empty()) write_all(io_.output, out_);
    if (ended_) return *ended_;
    if (gone && gone()) {
      write_all(io_.output, finish());
      return {RelayEnd::Why::emulator_gone};
    }
  }
}

}  // namespace dosbox
