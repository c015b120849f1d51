// The driver core: what every step of the driver works with, and the main line.
//
// The driver is one straight-line procedure of numbered steps. Each step is a shell
// command, a sibling program run, an existence test of an interchange file, a console
// dialogue or a step of the measurement import; the interchange files alone decide
// the branches. Every route ends in one of three endings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/command_execution.h"
#include "driver/console.h"
#include "driver/file_system.h"
#include "driver/fixed_text.h"

namespace korvanel {

enum class Ending {
  WipeAndStop,    // "IF EXIST *.AUX DEL *.AUX ", then the end
  MissingFiles,   // "  MELDOR.EXE 05 ", nothing deleted, then the end
  ImmediateStop,  // the end at once, no command
};

struct DriverContext {
  DriverContext(CommandInterpreter& interpreter_, FileSystem& files_, Console& console_)
      : interpreter(interpreter_), files(files_), console(console_) {}

  CommandInterpreter& interpreter;
  FileSystem& files;
  Console& console;
  // The command line is looked at only for the measurement file name of route 2.
  std::optional<std::string> first_argument;

  // The command buffers and fields live for the whole run and keep their contents
  // between steps, as the static storage they were.
  CommandBuffer38 buffer38;
  CommandBuffer25 buffer25;
  CommandBuffer21 buffer21;
  CommandBuffer16 buffer16;
  ProgramField program;
  ArgumentField argument;
  char nul = kNul;
  // Stored and never examined: the driver learns outcomes only from files.
  std::int32_t shell_status = 0;
  float program_status = 0;
};

// Sets the program field and the argument field to the literals and runs the program.
void run_program(DriverContext& context, std::string_view program_field,
                 std::string_view argument_field);

// A display program: its 10-character name, a blank and a NUL in the program field,
// two blanks as argument, so its command text stops after one blank ("VERNO2.EXE ").
void run_display_program(DriverContext& context, std::string_view name);

// The wipe: "IF EXIST *.AUX DEL *.AUX " from the 25-character buffer, no NUL.
void run_wipe(DriverContext& context);

// Carries out the ending's command, if it has one. The caller then ends the driver.
void carry_out_ending(DriverContext& context, Ending ending);

// The whole run: start-up, route prompt, dispatch, one route, its ending. Returns the
// exit status: 0 after every ending, 1 after a run-time error report, which goes to
// `error_output`.
int run_driver(DriverContext& context, std::ostream& error_output);

}  // namespace korvanel
