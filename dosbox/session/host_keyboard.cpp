#include "dosbox/session/host_keyboard.h"

#include <algorithm>

#include "dosbox/wire/session_wire.h"

namespace dosbox {

void HostKeyboard::serve() {
  if (!question_ && !take_question()) return;
  if (question_->kind == KeyboardQuestion::Kind::waiting) return answer_waiting();
  answer_read();
}

bool HostKeyboard::take_question() {
  const std::optional<KeyboardQuestion> question =
      parse_keyboard_question(mailbox_.read(session_wire::kKeyQuestionFile, 8));
  if (!question) return false;
  mailbox_.remove(session_wire::kKeyQuestionFile);
  question_ = *question;
  answer_.emplace(*question);
  return true;
}

// Whether a key is there, and which: the key read now is owed to the read that follows.
void HostKeyboard::answer_waiting() {
  if (owed_.empty() && !at_end_ && readable()) {
    KeyboardAnswer character(KeyboardQuestion{KeyboardQuestion::Kind::character, 1});
    char byte;
    if (read_byte(byte)) {
      character.take(byte);
      owed_ = character.bytes();
    }
  }
  // At the end of the input a character is there: DOS's Ctrl-Z, so that a program
  // waiting for a key does not wait for ever.
  if (!owed_.empty()) return reply(std::string("\1") + owed_[0]);
  if (at_end_) return reply("\1\x1A");
  reply(std::string("\0", 1));
}

void HostKeyboard::answer_read() {
  if (!owed_.empty()) {
    const std::size_t count = std::min(owed_.size(), question_->count);
    const std::string bytes = owed_.substr(0, count);
    owed_.erase(0, count);
    return reply(bytes);
  }
  while (!answer_->complete()) {
    if (at_end_) {
      answer_->end_of_input();
      break;
    }
    if (!readable()) return;  // asked again at the next look
    char byte;
    if (read_byte(byte)) answer_->take(byte);
  }
  owed_ = answer_->left_over();
  if (at_end_ && owed_.empty() && answer_->bytes().empty()) note_read_at_end();
  reply(answer_->bytes());
}

// A read answered with the end of the input: the program is ended when it reads on and
// on. The server finds the end file once it has the answer, so it goes first.
void HostKeyboard::note_read_at_end() {
  const Clock::time_point now = clock_.now();
  if (reads_at_end_ == 0 || now - first_read_at_end_ > kReadsAtEndWithin) {
    first_read_at_end_ = now;
    reads_at_end_ = 0;
  }
  if (++reads_at_end_ < kReadsAtEndToEnd || ended_program_) return;
  ended_program_ = mailbox_.put(session_wire::kKeyEndFile, "");
}

bool HostKeyboard::readable() { return !converted_.empty() || input_.readable(); }

// The next byte in code page 437: a character in UTF-8 is read whole (its bytes come
// together), one with no byte there is left out, as a typed one is.
bool HostKeyboard::read_byte(char& byte) {
  while (converted_.empty()) {
    char raw;
    if (!input_done_ && input_.read_byte(raw)) {
      converted_ = text_.take(raw);
      continue;
    }
    input_done_ = true;
    converted_ = text_.finish();
    if (converted_.empty()) {
      at_end_ = true;
      return false;
    }
  }
  byte = converted_.front();
  converted_.erase(0, 1);
  return true;
}

void HostKeyboard::reply(const std::string& bytes) {
  mailbox_.put(session_wire::kKeyAnswerFile, bytes);
  question_.reset();
  answer_.reset();
}

}  // namespace dosbox
