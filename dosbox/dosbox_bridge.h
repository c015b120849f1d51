// Running a DOS program under DOSBox, one emulator start per program:
//
// - drive C: is the working directory and the current directory inside the emulator;
//   a program found in another folder (along PATH, or in a subfolder) is started from
//   drive D:, which is that folder;
// - the program is started by a small loader (dos_loader.asm) with its command tail
//   exactly as the interpreter built it, and its two file control blocks filled as
//   COMMAND.COM fills them; the loader also records the program's exit code;
// - headless by default: SDL's dummy video and audio drivers, standard input NUL,
//   standard output and standard error captured and written, once the program has
//   ended, to the interpreter's own (CR LF becomes the host's line end on a console;
//   into a file named by a redirection the bytes go as they are);
// - KORVANEL_DOSBOX_WINDOW=1 shows the emulator's window instead, with the program's
//   input and output in it;
// - the emulator's configuration is written here (no sound, no MIDI, joystick or
//   serial ports, fastest cycles) and nothing of the user's own DOSBox set-up is read;
//   KORVANEL_DOSBOX_CONF may name a file of the user's that is loaded after it;
// - everything else the bridge needs (the configuration, the loader, the captured
//   output, the emulator's own messages, a home folder for it) lives in a private
//   folder under TMPDIR (or /tmp), never in the working directory, removed afterwards.
//
// The emulator is KORVANEL_DOSBOX when set (a path, or a name looked up along PATH),
// otherwise `dosbox` along PATH.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/interpreter.h"

namespace dosbox {

// Runs the DOS program `program` (a file the program search found) for the command
// word `command_word` with the command tail `tail`, and waits until the emulator has
// ended. Returns the program's exit code; when the emulator could not be started or
// failed, a message on console.err and the emulator's status (1 when it did not start).
int run_dos_program(const std::filesystem::path& program, std::string_view command_word,
                    std::string_view tail, const process::CommandStreams& streams);

// While one of these exists (the driver holds one for its whole run), the headless DOS
// programs of this process share one emulator, started at the first of them and ended
// with this object: a DOSBox start costs about two thirds of a second, a program started
// in the running session a few milliseconds. Inside it a small server
// (dos_session.asm) starts each program as the loader does, after emptying the
// emulator's cache of every drive's directory, so that each program sees the folders as
// they are and not as the emulator last read them; the program starts on C:\ as with an
// emulator of its own, and the folders along PATH are drives D: to W:. A program the
// session cannot reach (in a folder that is not on a drive), or a session that cannot be
// started, falls back to an emulator of its own. The session ends by itself after two
// minutes without a program (the driver waiting at a prompt), and is started again when
// the next program comes; Ctrl-C ends it too. kcmd, which carries out one command and
// ends, holds none.
class KeptDosSession {
 public:
  KeptDosSession();
  ~KeptDosSession();
  KeptDosSession(const KeptDosSession&) = delete;
  KeptDosSession& operator=(const KeptDosSession&) = delete;
};

// The pieces, for the tests.

// KORVANEL_DOSBOX's value (nullptr when unset) or else "dosbox", found as the host's
// shells find a program: a name with a `/` as it stands, any other along `path_variable`.
// nullopt when it names no executable file.
std::optional<std::string> find_emulator(const char* configured, std::string_view path_variable);

// The loader with its parameters behind it (dos_loader.asm), for the program at DOS path
// `program_path` ("C:\GORVI.EXE") and the command tail `tail`; nullopt when the tail is
// longer than DOS's 126 characters or the path longer than 127.
std::optional<std::string> loader_program(bool headless, std::string_view tail,
                                          std::string_view program_path);

// A request to the session server (dos_session.asm): number `number` (not 0xFF), the
// drives to rescan (0 = A:), and the program as for loader_program; `quit` ends the
// session instead. nullopt when the tail or path is too long.
std::optional<std::string> session_request(unsigned char number, bool headless, bool quit,
                                           const std::vector<int>& drives, std::string_view tail,
                                           std::string_view program_path);

// The emulator's configuration; `captures` is the folder for any screen capture it makes.
std::string configuration(const std::filesystem::path& captures);

// The batch file the emulator runs (CR LF lines): D: mounted on `program_folder` when
// the program is not on C:, then C: made current, the loader run and the emulator left.
std::string start_batch(const std::optional<std::filesystem::path>& program_folder);

// What a DOS program wrote, for a host console: every CR LF as "\n".
std::string console_text(std::string_view dos_output);

// The loader's record (STATUS.BIN): the exit code when the program ran, nullopt when
// it could not be started or no record was made; `load_error` gets DOS's error code.
std::optional<int> exit_code(std::string_view record, int* load_error);

// The user's messages, each one line.
std::string no_emulator(std::string_view command_word, const char* configured);
std::string cannot_load(std::string_view command_word, std::string_view why);
std::string emulator_failed(std::string_view command_word, int status);

}  // namespace dosbox
