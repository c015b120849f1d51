// kcmd: the built-in command interpreter as a program of its own, started as the DOS
// command interpreter is: "kcmd /c command-text". Several words after /c are joined
// with blanks, as they would stand on a DOS command line. --help, -h and --version
// answer on standard output; any other first argument beginning with "-" is a mistyped
// option.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "interp/command_line.h"
#include "interp/interpreter.h"
#include "interp/messages.h"
#include "process/termination_signals.h"

namespace {

bool is_informational(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

}  // namespace

int main(int argc, char** argv) {
  // Asked for, the usage goes to standard output; after a wrong start, to standard error.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fwrite(kcmd::messages::kUsage.data(), 1, kcmd::messages::kUsage.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::fputs("kcmd " KORVANEL_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // A mistyped option: one line, and the status of a wrong command line. Only the first
  // argument can be an option; the words after /c are the command text, dashes and all.
  if (argc >= 2 && argv[1][0] == '-' && !is_informational(argv[1])) {
    std::fprintf(stderr, "kcmd: unknown option %s; usage: kcmd /c command-text (see kcmd --help)\n", argv[1]);
    return 2;
  }
  if (argc < 3 || !kcmd::equals_keyword(argv[1], "/c")) {
    std::fwrite(kcmd::messages::kUsage.data(), 1, kcmd::messages::kUsage.size(), stderr);
    return 1;
  }
  std::string text = argv[2];
  for (int i = 3; i < argc; ++i) text += std::string(" ") + argv[i];

  process::pass_on_termination_signals();
  const int status = kcmd::run_command_text(text);
  std::fflush(nullptr);
  if (status > 0xFF) {
    // The program was ended by a signal: end the same way, so that whoever started
    // this interpreter sees a Ctrl-C as a Ctrl-C.
    const int signal_number = status & 0xFF;
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return 128 + signal_number;
  }
  return status;
}
