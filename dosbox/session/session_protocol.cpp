#include "dosbox/session/session_protocol.h"

#include "dosbox/wire/session_wire.h"
#include "dosfs/dos_text.h"

namespace dosbox {

std::optional<std::string> request_bytes(const Request& request) {
  using namespace session_wire;
  // DOS keeps the tail in 128 bytes: its length, at most 126 characters, and CR.
  if (request.tail.size() > kMostTailCharacters || request.program_path.size() > kMostProgramCharacters ||
      request.drives.size() > kMostDrives || request.number == kNoRequestYet)
    return std::nullopt;
  std::string bytes(kProgramAt, '\0');
  bytes[kRequestNumberAt] = static_cast<char>(request.number);
  bytes[kRequestFlagsAt] =
      static_cast<char>((request.captured ? kCaptured : 0) | (request.quit ? kQuit : 0) |
                        (request.errors_with_output ? kErrorsWithOutput : 0) |
                        (request.host_keyboard ? kHostKeyboard : 0) | (request.console_link ? kConsoleLink : 0));
  bytes[kDriveCountAt] = static_cast<char>(request.drives.size());
  for (std::size_t i = 0; i < request.drives.size(); ++i) bytes[kDrivesAt + i] = static_cast<char>(request.drives[i]);
  for (std::size_t i = 0; i < kTokenSize; ++i) bytes[kTokenAt + i] = static_cast<char>(request.token[i]);
  bytes[kTailAt] = static_cast<char>(request.tail.size());
  bytes.replace(kTailAt + 1, request.tail.size(), request.tail);
  bytes[kTailAt + 1 + request.tail.size()] = '\r';
  bytes += request.program_path;
  bytes += '\0';
  return bytes;
}

std::optional<Answer> parse_answer(std::string_view record, const Request& request) {
  using namespace session_wire;
  if (record.size() < kStartedAnswerSize || static_cast<unsigned char>(record[kAnswerNumberAt]) != request.number)
    return std::nullopt;
  for (std::size_t i = 0; i < kTokenSize; ++i) {
    if (static_cast<unsigned char>(record[kAnswerTokenAt + i]) != request.token[i]) return std::nullopt;
  }
  const std::string_view rest = record.substr(kAnswerResultAt);
  Answer answer;
  if (record.size() == kStartedAnswerSize) {
    answer.started = true;
    answer.exit_code = static_cast<unsigned char>(rest[0]);
    answer.broken = static_cast<unsigned char>(rest[1]) == 1;
    return answer;
  }
  if (record.size() == kLoadErrorAnswerSize && rest[0] == kLoadErrorMark) {
    answer.load_error = static_cast<unsigned char>(rest[1]) | static_cast<unsigned char>(rest[2]) << 8;
    return answer;
  }
  return std::nullopt;
}

// The emulator's speed: the dynamic core (the normal one emulates at a third of its
// speed); real mode at a fixed count this machine keeps up with (about 330,000 to
// 390,000 instructions a millisecond here), so that the session's own short steps (the
// server's looks, a rescan) keep the DOS clock in real time; protected mode at the most
// the host can do. The server enters protected mode for a moment before each program
// (dos_session.asm), so that every program runs at full speed, DOSBox finding the most
// it can do from the fixed count instead of from the slow start of `cycles=max`. 105%:
// DOSBox leaves a tenth of the host's time to drawing and sound otherwise, of which a
// headless session has none (the most it allows; long computations 3 to 5% faster).
std::string configuration(std::string_view captures, std::string_view serial1) {
  return "[sdl]\n"
         "fullscreen=false\n"
         "[dosbox]\n"
         "captures=" + std::string(captures) + "\n"
         "[cpu]\n"
         "core=dynamic\n"
         "cycles=auto 300000 105%\n"
         "[mixer]\n"
         "nosound=true\n"
         "[midi]\n"
         "mpu401=none\n"
         "mididevice=none\n"
         "[sblaster]\n"
         "sbtype=none\n"
         "[gus]\n"
         "gus=false\n"
         "[speaker]\n"
         "pcspeaker=false\n"
         "tandy=off\n"
         "disney=false\n"
         "[joystick]\n"
         "joysticktype=none\n"
         "[serial]\n"
         "serial1=" + (serial1.empty() ? std::string("disabled") : std::string(serial1)) + "\n"
         "serial2=disabled\n"
         "serial3=disabled\n"
         "serial4=disabled\n"
         "[ipx]\n"
         "ipx=false\n";
}

std::string start_batch(const std::vector<Mount>& mounts, bool window, bool console_link) {
  std::string batch = "@echo off\r\n";
  std::string path = "PATH=";
  for (const Mount& mount : mounts) {
    const std::string drive(1, static_cast<char>(dosfs::upper(mount.drive) - 'A' + 'a'));
    batch += "mount -u " + drive + " >NUL\r\nmount " + drive + " " + mount.folder + " >NUL\r\n";
    if (path.size() > 5) path += ";";
    path += std::string(1, mount.drive) + ":\\";
  }
  // Then DOSBox's own drive, where its tools are, as a DOS PATH would end.
  path += path.size() > 5 ? ";Z:\\" : "Z:\\";
  batch += "set " + path + "\r\n";
  if (window) batch += "cls\r\n";
  if (console_link) batch += "y:\\console.com\r\n";
  batch += "c:\r\n"
           "y:\\server.com\r\n"
           "exit\r\n";
  return batch;
}

std::optional<std::string> load_problem(std::string_view head, std::uint64_t size) {
  if (size == 0) return "the file is empty";
  const bool exe = head.size() >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
  if (!exe) {
    // A memory image in one 64 KB segment, less the PSP and a stack word.
    if (size > 0xFF00 - 2) return "Program too big to fit in memory";
    return std::nullopt;
  }
  if (head.size() < 28) return "Error in EXE file";
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(head[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(head[at + 1])) << 8;
  };
  const unsigned last_page_bytes = word(2);
  const unsigned pages = word(4);
  const unsigned header_paragraphs = word(8);
  if (pages == 0 || last_page_bytes > 511) return "Error in EXE file";
  const std::uint64_t image_end = (static_cast<std::uint64_t>(pages) - (last_page_bytes ? 1 : 0)) * 512 +
                                  last_page_bytes;
  const std::uint64_t header_size = static_cast<std::uint64_t>(header_paragraphs) * 16;
  if (header_size < 28 || header_size > image_end || header_size > size) return "Error in EXE file";
  return std::nullopt;
}

std::optional<KeyboardQuestion> parse_keyboard_question(std::string_view bytes) {
  using namespace session_wire;
  if (bytes.size() != kKeyQuestionSize) return std::nullopt;
  KeyboardQuestion question;
  question.count = static_cast<unsigned char>(bytes[1]) | static_cast<std::size_t>(static_cast<unsigned char>(bytes[2])) << 8;
  switch (bytes[0]) {
    case kAskCharacter:
      question.kind = KeyboardQuestion::Kind::character;
      question.count = 1;
      return question;
    case kAskWaiting:
      question.kind = KeyboardQuestion::Kind::waiting;
      question.count = 1;
      return question;
    case kAskLine:
    case kAskWholeLine:
      question.kind = bytes[0] == kAskLine ? KeyboardQuestion::Kind::line : KeyboardQuestion::Kind::whole_line;
      if (question.count == 0 || question.count > kMostLineCount) return std::nullopt;
      return question;
  }
  return std::nullopt;
}

bool KeyboardAnswer::take(char byte) {
  if (complete_) {
    left_over_ += byte;
    return true;
  }
  switch (question_.kind) {
    case KeyboardQuestion::Kind::character:
    case KeyboardQuestion::Kind::waiting:
      answer_ = std::string(1, byte == '\n' ? '\r' : byte);
      complete_ = true;
      break;
    case KeyboardQuestion::Kind::whole_line:
      if (byte == '\n') {
        if (!answer_.empty() && answer_.back() == '\r') answer_.pop_back();
        if (answer_.size() + 2 > question_.count) answer_.resize(question_.count - std::min<std::size_t>(question_.count, 2));
        answer_ += "\r\n";
        answer_.resize(std::min(answer_.size(), question_.count));
        complete_ = true;
      } else if (answer_.size() < question_.count) {
        answer_ += byte;  // beyond the count the line's characters are dropped
      }
      break;
    case KeyboardQuestion::Kind::line:
      if (byte == '\n') {
        if (!answer_.empty() && answer_.back() == '\r') answer_.pop_back();  // a CR LF line
        answer_ += "\r\n";
        if (answer_.size() > question_.count) {
          left_over_ = answer_.substr(question_.count);
          answer_.resize(question_.count);
        }
        complete_ = true;
      } else {
        answer_ += byte;
        // A line longer than the read: the rest waits for the next one.
        complete_ = answer_.size() == question_.count && byte != '\r';
      }
      break;
  }
  return complete_;
}

std::string ConsoleText::convert(std::string_view piece) {
  std::string text;
  convert(piece, text);
  return text;
}

void ConsoleText::convert(std::string_view piece, std::string& text) {
  text.clear();
  text.reserve(piece.size() + 1);
  for (const char c : piece) {
    if (held_cr_) {
      held_cr_ = false;
      if (c == '\n') {
        text += '\n';
        continue;
      }
      text += '\r';
    }
    if (c == '\r') {
      held_cr_ = true;
      continue;
    }
    text += c;
  }
}

std::string ConsoleText::finish() {
  if (!held_cr_) return {};
  held_cr_ = false;
  return "\r";
}

std::string no_emulator(std::string_view command_word, std::string_view configured) {
  std::string message = "Cannot execute " + std::string(command_word) + ": it is a DOS program and ";
  if (!configured.empty())
    message += "KORVANEL_DOSBOX (" + std::string(configured) + ") names no program";
  else
    message += "no dosbox was found along PATH";
  return message + " (install dosbox, or set KORVANEL_DOSBOX to the emulator)\n";
}

std::string cannot_run(std::string_view command_word, std::string_view why) {
  return "Cannot execute " + std::string(command_word) + " under DOSBox: " + std::string(why) + "\n";
}

std::string emulator_failed(std::string_view command_word, std::string_view why) {
  return "Cannot execute " + std::string(command_word) + ": DOSBox " + std::string(why) + "; its messages follow\n";
}

}  // namespace dosbox
