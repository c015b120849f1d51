// The program's keyboard, when it is the driver's standard input: each question of the
// server's (Y:\KEYREQ.BIN) is answered (Y:\KEYANS.BIN) once the input holds the answer,
// a byte read at a time, so that no more is taken from the input than the program reads
// (at most the line it asks for), and what a host program started next reads is still there.
//
// At the end of the input every read is answered with DOS's end of file (Ctrl-Z to a
// character read). A program that waits for one particular key would spin on it for
// ever: one that keeps reading, many reads at the end within a short time, is ended
// instead (the server is told beside the answer; see dos_session.asm). A program that
// reads to the end of its input, or asks again now and then, reads a few times at the end.
//
// Text beyond ASCII, in the user's UTF-8 (or Latin-1), reaches the program as code page
// 437, as the same text typed at the terminal does.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "dosbox/clock.h"
#include "dosbox/console/cp437.h"
#include "dosbox/session/mailbox.h"
#include "dosbox/session/session_protocol.h"

namespace dosbox {

// The input the keyboard's answers are read from.
class KeyboardInput {
 public:
  virtual ~KeyboardInput() = default;
  // True when a byte can be read without waiting (or the input has ended).
  virtual bool readable() = 0;
  // One byte; false at the end of the input (or a failed read, taken as its end).
  virtual bool read_byte(char& byte) = 0;
};

// The input of `stream` (the driver's standard input), read past its buffer, byte by
// byte. Defined in host_input_posix.cpp.
std::unique_ptr<KeyboardInput> keyboard_input_of(std::FILE* stream);

// A program that reads this often at the end of its input within this time is ended:
// one spinning on its reads asks a thousand times a second and more.
inline constexpr std::size_t kReadsAtEndToEnd = 100;
inline constexpr std::chrono::milliseconds kReadsAtEndWithin{1000};

class HostKeyboard {
 public:
  HostKeyboard(Mailbox& mailbox, KeyboardInput& input, Clock& clock)
      : mailbox_(mailbox), input_(input), clock_(clock) {}

  // Called between the looks at the emulator: takes a question, answers it when it can.
  void serve();
  // True once the program was ended for reading on at the end of its input.
  bool ended_program() const { return ended_program_; }

 private:
  bool take_question();
  void answer_waiting();
  void answer_read();
  bool readable();
  bool read_byte(char& byte);
  void reply(const std::string& bytes);
  void note_read_at_end();

  Mailbox& mailbox_;
  KeyboardInput& input_;
  Clock& clock_;
  std::optional<KeyboardQuestion> question_;
  std::optional<KeyboardAnswer> answer_;
  std::string owed_;  // answered bytes the last answer could not hold
  CodePage437Text text_;
  std::string converted_;  // in code page 437, not taken yet
  bool input_done_ = false;
  bool at_end_ = false;
  std::size_t reads_at_end_ = 0;  // since first_read_at_end_
  Clock::time_point first_read_at_end_{};
  bool ended_program_ = false;
};

}  // namespace dosbox
