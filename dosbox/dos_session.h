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
//   The offer is KORVANEL_DOS_SESSION in the environment, the private folder's path:
//   the owner starts its programs with it (offer(), session_offer.h).
// - The emulator runs in a process group of its own (a KORVANEL_DOSBOX script's
//   emulator with it), which goes with it. It is killed when its owner ends, however
//   that ends; it also ends itself after two minutes without a program. Ctrl-C, passed
//   on to it, ends the emulator and with it the program (a second Ctrl-C, or a few
//   seconds, if it does not end by itself); the next program starts a new one. SIGTERM
//   and SIGHUP end it (killed when it takes no notice within a few seconds) and then the
//   owner.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/clock.h"
#include "dosbox/session/emulator.h"
#include "dosbox/emulator_settings.h"
#include "dosbox/session/session_offer.h"
#include "dosbox/session/session_protocol.h"
#include "process/command_streams.h"

namespace dosbox {

// The parts, each in a file of its own: the emulator, the session's own or a borrowed
// one (owned_emulator.h, borrowed_emulator.h); the mailbox between the bridge and the
// server (mailbox.h, y_folder_mailbox.h); one program's run (program_run.h), with the
// captured output (growing_file.h) and the host keyboard (host_keyboard.h); where a
// program runs from (program_placement.h).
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

  // What the programs this process starts are to be given in their environment (with
  // environment_with): an offered session once its emulator was started, with no folder
  // once it has ended. nullopt while there is nothing to give (never when not offered).
  const std::optional<SessionOffer>& offer() const { return offer_; }

 private:
  struct Refusal {
    std::string message;  // for streams.err
    std::string why;      // for not_run
  };
  std::optional<Refusal> check_program(const std::filesystem::path& program_file, std::string_view command_word);
  bool have_emulator(std::string& why);
  bool alive();
  bool borrow();
  bool start(const std::filesystem::path& working_directory, std::string& why);
  void end();
  Request program_request(std::string program_path, std::string_view tail, const process::CommandStreams& streams);
  bool post_request(const std::string& bytes, std::string& why);
  struct Ran;
  Ran run_program(const Request& request, const process::CommandStreams& streams);
  void relay_console(const Request& request, const process::CommandStreams& streams,
                     const std::function<bool()>& stop, Ran& ran);
  int report(const Ran& ran, std::string_view command_word, const process::CommandStreams& streams,
             std::string* not_run);
  int emulator_failure(const std::string& why, int status, std::string_view command_word,
                       const process::CommandStreams& streams, std::string* not_run);

  EmulatorSettings settings_;
  bool offered_ = false;
  Clock& clock_;
  std::unique_ptr<Emulator> emulator_;
  std::optional<SessionOffer> offer_;
  bool copied_ = false;  // a copy was put on D: since the last program
  Clock::time_point last_used_;
};

}  // namespace dosbox
