// Where the host's own rules differ from system to system and the DOS machine's rules
// meet them: how PATH is written, which names a host program has, which variable names
// another command interpreter, where temporary folders go. The definitions are in
// host_conventions_posix.cpp and host_conventions_windows.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// The number the end by a hang-up is told by: SIGHUP's on every POSIX system (1), and
// on Windows the console's close, logoff or shutdown event, which ends a program as
// SIGHUP does.
inline constexpr int kHangUpSignal = 1;

// The character between the folders of PATH: `:` on POSIX, `;` on Windows.
char path_list_separator();

// The endings a host program's name is tried with when it has none: on POSIX only the
// name itself (""); on Windows those of PATHEXT (".COM;.EXE;.BAT;.CMD" when unset).
std::vector<std::string> program_name_endings();

// The environment variable that names a command interpreter program to hand commands
// to: COMSPEC on POSIX. On Windows COMSPEC always names cmd.exe, whose DEL reaches
// files through their 8.3 aliases, so the built-in interpreter is the default there
// and KORVANEL_COMSPEC names another.
const char* interpreter_variable();

// Whether a host program named command.com along PATH is taken as the interpreter when
// the variable above is unset: on POSIX, where kcmd may be installed so; not on Windows.
bool looks_for_command_com();

// The folder temporary folders are made in when the user named none: /tmp on POSIX;
// on Windows TEMP, else TMP, else the system's own.
std::filesystem::path default_temporary_folder();

// A path from text the host gave as text (an environment variable, a command line): on
// POSIX the bytes as they are; on Windows UTF-8, the program's code page (its
// manifest), which MinGW's run-time would otherwise read byte by byte as Latin-1.
std::filesystem::path host_path(std::string_view text);

// What a program of this project does first, before it reads its arguments or writes:
// on Windows its standard streams are put in binary mode (the files it writes and the
// console get the bytes as they are, with no CR added before each LF) and its
// arguments are taken from the wide-character command line as UTF-8; on POSIX nothing.
void begin_program(int& argc, char**& argv);

}  // namespace process
