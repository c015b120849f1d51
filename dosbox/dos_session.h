// Running DOS programs under DOSBox. One emulator is kept for the run of its owner (the
// driver's interpreter, or kcmd for its one command): a DOSBox start costs about two
// thirds of a second, a program started in the running emulator a few milliseconds.
// Inside it a small server (dos_session.asm) starts each program the bridge asks for,
// after emptying the emulator's cache of the drives, so that each program sees the
// folders as they are and not as the emulator last read them.
//
// - Drive C: is the working directory, and C:\ the current directory. A program found
//   elsewhere (along PATH, in a subfolder) runs from a copy in the private folder, on
//   drive D:, so that no folder of the host but the working directory is in a DOS
//   program's reach. A program whose name DOS could not tell from another file's in the
//   working directory (TIVOR.exe beside tivor.exe) runs from such a copy too, so that
//   the emulator runs exactly the file that was found.
// - Headless by default (SDL's dummy drivers). In a terminal (standard input and output
//   both terminals) the program's screen and keyboard are the terminal's, live, through
//   the console link (dos_console.asm, console_channel.h). Otherwise its keyboard is the
//   interpreter's standard input, read as the program reads it, and its standard output
//   and errors are streamed to the interpreter's own as the program writes them (CR LF
//   becomes the host's line end on a console; into a file named by a redirection the
//   bytes go as they are). KORVANEL_DOSBOX_WINDOW=1 shows one window for the whole run
//   instead, with the programs' input and output in it.
// - The emulator's configuration is the bridge's own (no sound, MIDI, joystick or serial
//   ports, a fixed speed that starts fast); nothing of the user's DOSBox set-up is read, but for
//   KORVANEL_DOSBOX_CONF, loaded after it, which may not take drives C:, D: or Y:.
// - A session can be offered to the programs its owner starts: the driver offers its
//   own, so that an interpreter it hands a command to (kcmd, installed as command.com)
//   runs its DOS programs in the driver's emulator instead of starting one of its own.
//   The offer is KORVANEL_DOS_SESSION in the environment, the private folder's path.
// - The emulator is killed when its owner ends, however that ends; it also ends itself
//   after two minutes without a program. Ctrl-C ends the emulator and with it the
//   program (a second Ctrl-C, or a few seconds, if it does not end by itself); the next
//   program starts a new one. SIGTERM and SIGHUP end it and then the owner.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/console_channel.h"
#include "dosbox/emulator_settings.h"
#include "dosbox/private_folder.h"
#include "dosbox/session_protocol.h"
#include "process/child.h"
#include "process/command_streams.h"
#include "process/termination_signals.h"

namespace dosbox {

class DosSession {
 public:
  // With `offered`, the running emulator is offered to the programs this process starts;
  // otherwise a session offered by the process that started this one is used when there
  // is one for this working directory.
  explicit DosSession(EmulatorSettings settings, bool offered = false);
  ~DosSession();
  DosSession(const DosSession&) = delete;
  DosSession& operator=(const DosSession&) = delete;

  // Runs the DOS program `program` (a file the program search found) for the command
  // word `command_word` with the DOS command tail `tail`, and waits until it has ended.
  // Returns its exit code; when it could not be run, a message on streams.err and 1, or
  // the exit word of a program ended by Ctrl-C. `not_run` (when given) is told why a
  // program was not run.
  int run(const std::filesystem::path& program, std::string_view command_word, std::string_view tail,
          const process::CommandStreams& streams, std::string* not_run = nullptr);

  // Starts the emulator now when none runs, so that the interpreter about to be handed a
  // command that starts a DOS program finds it offered. False when it cannot be started.
  bool make_ready();

 private:
  bool start(std::string& why);
  bool borrow();
  void end();
  bool alive();
  bool emulator_ended();
  pid_t emulator_pid() const;
  unsigned char next_number();
  std::optional<std::string> place_program(const std::filesystem::path& program, std::string& why);

  EmulatorSettings settings_;
  bool offered_ = false;
  std::filesystem::path working_directory_;
  std::filesystem::path root_;             // the private folder, empty while none
  std::unique_ptr<PrivateFolder> folder_;  // when it is this process's own
  std::optional<process::Child> emulator_;
  // The emulator and the private folder, ended with this process by SIGTERM or SIGHUP.
  std::optional<process::EndsWithThisProcess> ends_with_this_process_;
  pid_t borrowed_emulator_ = 0;  // the emulator of a session offered to this process
  // The console link to the user's terminal, when the session has one.
  std::optional<ConsoleChannel> console_;
  bool copied_ = false;  // a copy was put on D: since the last program
  unsigned char number_ = 0;
  std::chrono::steady_clock::time_point last_used_;
};

}  // namespace dosbox
