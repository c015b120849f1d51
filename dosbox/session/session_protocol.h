// The pure pieces of the bridge: what it writes for the emulator and the session server
// (dos_session.asm) and what it reads back, in the wire format of wire/session_wire.h.
// Nothing here touches a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dosbox/wire/session_wire.h"

namespace dosbox {

// A request's token: the answer repeats it, and the program started never sees it (the
// server deletes the request before the program starts), so an answer a program wrote
// itself is never taken for the server's.
using Token = std::array<unsigned char, session_wire::kTokenSize>;

struct Request {
  unsigned char number = 0;  // not 0xFF, which the server takes as none yet
  bool captured = true;      // standard input from NUL, output and errors into files
  bool errors_with_output = false;  // both into the one file, in the order written
  bool quit = false;                // end the session instead
  bool host_keyboard = false;       // the program's keyboard reads are asked of the bridge
  bool console_link = false;        // the program's screen and keys go through the link
  std::vector<int> drives;          // rescanned first (0 = A:), at most 13
  Token token{};
  std::string tail;          // the DOS command tail, at most 126 characters
  std::string program_path;  // "C:\GORVI.EXE", at most 127 characters
};

// The request's bytes; nullopt when a part does not fit.
std::optional<std::string> request_bytes(const Request& request);

// The server's answer (STATUS.BIN) to `request`: the exit code, or DOS's error code
// when the program could not be started. nullopt when the record is not (or not yet) the
// answer to this request.
struct Answer {
  bool started = false;
  int exit_code = 0;   // when started
  int load_error = 0;  // DOS's error code otherwise
  bool broken = false; // when started: ended by Ctrl-C (DOS's exit type 1)
};
std::optional<Answer> parse_answer(std::string_view record, const Request& request);

// The emulator's configuration; `captures` is the folder for any screen capture it makes,
// `serial1` the first serial port's line (disabled when empty).
std::string configuration(std::string_view captures, std::string_view serial1 = "");

// The batch file the emulator runs at its start (CR LF lines): the drives mounted (each
// unmounted first, should the user's [autoexec] have taken it), the
// DOS PATH set to them, C: made current and the server started. In a window the screen
// is cleared first, so that the programs' screens are not behind the emulator's banner.
struct Mount {
  char drive;          // 'D'
  std::string folder;  // the host folder
};
// With `console_link`, the console link (Y:\CONSOLE.COM) is made resident first.
std::string start_batch(const std::vector<Mount>& mounts, bool window = false, bool console_link = false);

// The reason DOS gives for not loading a program whose first bytes (at most the first
// 32) are `head` and whose size is `size`, found before the emulator is troubled with it:
// an .EXE header that does not fit its file makes DOSBox run garbage or hang. nullopt
// when DOS would load it.
std::optional<std::string> load_problem(std::string_view head, std::uint64_t size);

// A keyboard question of the server's (Y:\KEYREQ.BIN), and how it is answered from what
// the driver's standard input gives, a byte at a time.
struct KeyboardQuestion {
  // A line read keeps what its count does not hold for the next read (as DOS's handle
  // reads do); a whole-line read drops it, as DOS's buffered line input does.
  enum class Kind { character, line, whole_line, waiting } kind = Kind::character;
  std::size_t count = 1;  // for a line: at most this many bytes, its end included
};
std::optional<KeyboardQuestion> parse_keyboard_question(std::string_view bytes);

// Builds the answer to one question from the input's bytes, as they are given: a
// character read is Enter ("\r") for a line end; a line read is its text and CR LF (as
// much as the count holds; what is left over is owed to the next read), or what was
// there at the end of the input.
class KeyboardAnswer {
 public:
  explicit KeyboardAnswer(KeyboardQuestion question) : question_(question) {}
  // Takes one more byte of the input; true once the answer is complete.
  bool take(char byte);
  // The input ended: the answer as it stands (empty: DOS's end of file).
  void end_of_input() { complete_ = true; }
  bool complete() const { return complete_; }
  const std::string& bytes() const { return answer_; }
  // Bytes taken from the input that this answer could not hold.
  std::string left_over() const { return left_over_; }

 private:
  KeyboardQuestion question_;
  std::string answer_;
  std::string left_over_;
  bool complete_ = false;
};

// What a DOS program wrote, for a host console, as it comes: every CR LF becomes "\n",
// a CR at the end of a piece is held until the next one shows what follows it.
class ConsoleText {
 public:
  std::string convert(std::string_view piece);
  void convert(std::string_view piece, std::string& text);  // into `text`, its room kept
  std::string finish();  // the held CR, if any

 private:
  bool held_cr_ = false;
};

// The user's messages, each one line.
std::string no_emulator(std::string_view command_word, std::string_view configured);
std::string cannot_run(std::string_view command_word, std::string_view why);
std::string emulator_failed(std::string_view command_word, std::string_view why);

}  // namespace dosbox
