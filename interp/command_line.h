// How the command interpreter reads a command text, as the DOS command interpreter
// does: output redirection is taken out of the text first, wherever it stands; then
// the command word, after any leading delimiters, up to a delimiter or a `/`; the
// rest is the command's tail, handed on unchanged (a program gets it as its DOS
// command tail). Pure functions: no file is touched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kcmd {

// The characters that DOS skips before a command word and that end it: blank, tab,
// `=`, `,` and `;`. A command word also ends at `/` (the switch character) and at a
// redirection mark.
bool is_command_delimiter(char c);

struct CommandLine {
  // The file named by ">name" (or ">>name", appended to), with or without blanks
  // around the mark; it receives the command's standard output. An empty name when the
  // mark names nothing. With several marks the last one wins, as in DOS.
  std::optional<std::string> output_file;
  bool append_output = false;
  std::string command;  // the command word as typed; empty for a blank text
  std::string tail;     // everything after the command word, redirection taken out
};

CommandLine split_command_line(std::string_view text);

// The command word and the tail of a text that holds no redirection (any more): the
// command after an IF condition. Views into `text`.
struct CommandWord {
  std::string_view command;
  std::string_view tail;
};
CommandWord split_command_word(std::string_view text);

// "IF [NOT] EXIST name command": the tail after the word IF. Keywords in any case.
// Views into `tail`, so that IF after IF after IF reads the text once.
struct IfExist {
  bool negated = false;
  std::string_view name;          // may hold wildcards and a directory part
  std::string_view command_text;  // the command to run when the condition holds
};
// nullopt when the tail is not of that form (DOS says "Syntax error").
std::optional<IfExist> parse_if_exist(std::string_view tail);

// The arguments of a built-in command: the tail split at delimiters; a `/` starts a
// new argument (a switch), so "*.AUX/W" is "*.AUX" and "/W".
std::vector<std::string> builtin_arguments(std::string_view tail);

// The arguments of a program on a POSIX host: DOS hands a program its tail as one
// text; here it is split at blanks and tabs, so " 10 " is the one argument "10".
std::vector<std::string> program_arguments(std::string_view tail);

// True for the name of a built-in command, in any case.
bool equals_keyword(std::string_view word, std::string_view keyword);

}  // namespace kcmd
