// The two operations through which every deletion, rename, listing and program start
// happens: run a shell command and run a sibling program. The driver learns their
// outcomes only from interchange files, so it keeps no status.
//
// Each command text is built afresh from its literal: every step places its literal
// over the whole buffer or field it uses, so nothing an earlier step left there can
// reach a later command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/fixed_text.h"

namespace korvanel {

// Receives command texts. The real one starts the command interpreter; tests record.
class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs the command text and waits until it is done. The status follows the DOS exit
  // word: exit code in the low byte, how it ended in the high byte; -1 when nothing
  // could be started.
  virtual std::int32_t run(std::string_view command_text) = 0;
  // Which interpreter carries the commands out, in words, for the run trace.
  virtual std::string name() const { return "the interpreter"; }
};

// Whether a command's exit word says that its program was ended by Ctrl-C: a host
// program by SIGINT, a DOS program by its break (DOS's exit type 1, in the high byte).
// A program that reads Ctrl-C as a key and goes on ends as it likes, not so.
constexpr bool ended_by_ctrl_c(std::int32_t status) { return status != -1 && ((status >> 8) & 0xFF) == 1; }

// The text a shell command literal gives from an N-character buffer: the literal
// padded with blanks to N characters (cut when longer), trailing blanks included.
template <std::size_t N>
std::string padded_command(std::string_view literal) {
  return std::string(FixedText<N>(literal).command_text());
}

// The same with a NUL placed behind the literal: the text stops at the literal's end
// when it fits in the buffer.
template <std::size_t N>
std::string command_up_to_nul(std::string_view literal) {
  FixedText<N> buffer;
  buffer.place_with_nul(literal);
  return std::string(buffer.command_text());
}

// The 16-character command of a sibling program: the program field, then a blank, the
// argument and a blank, or four blanks when the argument field is two blanks.
CommandBuffer16 sibling_command_buffer(const ProgramField& program, const ArgumentField& argument);

// What the interpreter receives from that buffer: cut at the first NUL that a field
// brings in.
inline std::string sibling_command(const ProgramField& program, const ArgumentField& argument) {
  return std::string(sibling_command_buffer(program, argument).command_text());
}

}  // namespace korvanel
