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
#include "process/host_conventions.h"
#include "process/termination_signals.h"

namespace {

// --help: the usage line of a wrong start, then what kcmd carries out, how it finds
// programs, its environment and its exit status, as korvanel --help tells its own.
constexpr std::string_view kHelp =
    "\n"
    "The command interpreter built into korvanel, as a program of its own: the program\n"
    "that COMSPEC can name. It carries out one command text in the current folder, as\n"
    "the DOS command interpreter does; several words after /c are joined with blanks.\n"
    "Output redirection (>name, >>name) is taken out first; a command line holds at\n"
    "most 127 characters, the rest is dropped.\n"
    "\n"
    "Commands:\n"
    "  IF [NOT] EXIST name command   the command when a file matches name (or none)\n"
    "  DEL name, ERASE name          deletes the matching files (*.*: asks first)\n"
    "  REN old new, RENAME old new   renames one file; the new name is cut to 8.3\n"
    "  DIR [pattern]                 lists the matching files in DOS's layout\n"
    "  any other word                starts the program it names: NAME.COM or\n"
    "                                NAME.EXE in any case, in the current folder and\n"
    "                                then along PATH, else the host name without the\n"
    "                                extension (GORVI.EXE finds gorvi); a DOS\n"
    "                                executable runs under DOSBox, drive C: the folder\n"
    "\n"
    "Environment:\n"
    "  PATH                   where programs are looked for, after the folder\n"
    "  KORVANEL_DOSBOX        the emulator for DOS programs (default: dosbox along PATH)\n"
    "  KORVANEL_DOSBOX_WINDOW 1: DOS programs in the emulator's window (needs DISPLAY)\n"
    "  KORVANEL_DOSBOX_CONF   a DOSBox configuration file of yours, added to kcmd's\n"
    "\n"
    "Messages (standard error), in DOS's words: Bad command or file name - TIVOR.EXE,\n"
    "Cannot execute GORVI.EXE: Permission denied, File not found - LOSE.AUX,\n"
    "Duplicate file name or file not found, File creation error, Access denied,\n"
    "Invalid filename or file not found, Invalid number of parameters, Syntax error,\n"
    "Write fault error writing device PRN.\n"
    "\n"
    "Exit status: a program's own; a program ended by a signal ends kcmd by the same\n"
    "signal (a DOS program ended by its break, by SIGINT), but for SIGKILL: 137. A\n"
    "built-in command: 0, or 1 after a message. 1 for a program that cannot be found\n"
    "or started (the emulator's failure included) and after the usage of a wrong start,\n"
    "2 after a mistyped option (only the first argument can be one). Options: --help,\n"
    "-h, --version. See kcmd(1).\n";

bool is_informational(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

}  // namespace

int main(int argc, char** argv) {
  process::begin_program(argc, argv);
  // Asked for, the usage goes to standard output; after a wrong start, to standard error.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fwrite(kcmd::messages::kUsage.data(), 1, kcmd::messages::kUsage.size(), stdout);
    std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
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
    // this interpreter sees a Ctrl-C as a Ctrl-C. A DOS program's break (exit type 1,
    // its low byte DOS's own code, no signal) is a Ctrl-C too.
    // (On Windows, Ctrl-C's own exit code, STATUS_CONTROL_C_EXIT: process/.)
    const int signal_number = (status >> 8) == 1 ? SIGINT : status & 0xFF;
    // A SIGKILL dealt to itself would tell whoever waits for kcmd that kcmd was killed
    // outright (by the system, out of memory, say), not that its program was: the
    // status a shell gives a program so ended stands in for it. (SIGKILL is 9 on every
    // POSIX system; Windows has none of its own.)
    constexpr int kKill = 9;
    if (signal_number == kKill) return 128 + kKill;
    process::end_by_signal(signal_number);
  }
  return status;
}
