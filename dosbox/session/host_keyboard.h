// The program's keyboard, when it is the driver's standard input: each question of the
// server's (Y:\KEYREQ.BIN) is answered (Y:\KEYANS.BIN) once the input holds the answer,
// a byte read at a time, so that no more is taken from the input than the program reads
// (at most the line it asks for), and what a host program started next reads is still there.
// Text beyond ASCII, in the user's UTF-8 (or Latin-1), reaches the program as code page
// 437, as the same text typed at the terminal does.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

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

class HostKeyboard {
 public:
  HostKeyboard(Mailbox& mailbox, KeyboardInput& input) : mailbox_(mailbox), input_(input) {}

  // Called between the looks at the emulator: takes a question, answers it when it can.
  void serve();

 private:
  bool take_question();
  void answer_waiting();
  void answer_read();
  bool readable();
  bool read_byte(char& byte);
  void reply(const std::string& bytes);

  Mailbox& mailbox_;
  KeyboardInput& input_;
  std::optional<KeyboardQuestion> question_;
  std::optional<KeyboardAnswer> answer_;
  std::string owed_;  // answered bytes the last answer could not hold
  CodePage437Text text_;
  std::string converted_;  // in code page 437, not taken yet
  bool input_done_ = false;
  bool at_end_ = false;
};

}  // namespace dosbox
