// Where the emulator runs a program from: "C:\NAME.EXE" when it lies in the working
// directory, else a copy on drive D:, so that no folder of the host but the working
// directory is in a DOS program's reach. A program whose name DOS could not tell from
// another file's in the working directory (TIVOR.exe beside tivor.exe) runs from such a
// copy too, so that the emulator runs exactly the file that was found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dosbox/session/emulator.h"

namespace dosbox {

// The DOS path `program` runs from in `emulator`; nullopt with `why` when it cannot be
// placed. `copied` is set when a copy was put on D: (the drive to be rescanned then).
std::optional<std::string> place_program(const std::filesystem::path& program, Emulator& emulator, bool& copied,
                                         std::string& why);

}  // namespace dosbox
