// What the command interpreter tells the user, word for word as DOS says it. Each goes
// to standard error, except that DIR's "File not found" is part of its listing.
#pragma once

#include <string>
#include <string_view>

namespace kcmd::messages {

// DOS's own words come first, so that what users and scripts know still matches; a
// message about a command, a file or a program then names it: "Bad command or file
// name - TIVOR.EXE".
inline std::string naming(std::string_view dos_words, std::string_view what) {
  return std::string(dos_words) + " - " + std::string(what) + "\n";
}

inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kDuplicateOrNotFound = "Duplicate file name or file not found";
// REN renames one file within its directory: no wildcard, no directory in the new name.
inline constexpr std::string_view kInvalidParameter = "Invalid parameter";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kFileCreationError = "File creation error";
// REN's new name holds a character DOS keeps out of names.
inline constexpr std::string_view kInvalidFileName = "Invalid filename or file not found";
// DEL of a pattern that names every file of a directory asks first; only Y goes on.
inline constexpr std::string_view kDeleteEveryFileQuestion =
    "All files in directory will be deleted!\nAre you sure (Y/N)?";
// Nothing to name in these.
inline constexpr std::string_view kSyntaxError = "Syntax error\n";
inline constexpr std::string_view kInvalidParameterCount = "Invalid number of parameters\n";
inline constexpr std::string_view kUsage =
    "usage: kcmd /c command-text\n"
    "Carries out one command text as the DOS command interpreter does.\n";

// Output into a printer or serial port, which this host does not have: DOS's words for
// a device that takes nothing, with the device's name ("... writing device PRN").
inline std::string write_fault(std::string_view device) {
  return "Write fault error writing device " + std::string(device) + "\n";
}

// A program that was found but that this host cannot run: a DOS program, a file
// without execute permission. "Cannot execute GORVI.EXE: Permission denied".
inline std::string cannot_execute(std::string_view command_word, std::string_view reason) {
  return "Cannot execute " + std::string(command_word) + ": " + std::string(reason) + "\n";
}

}  // namespace kcmd::messages
