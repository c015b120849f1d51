// The driver core: what every step of the driver works with, start-up, the route
// prompt and the endings. The routes build on it; the program's main line (app/)
// puts start-up, the routes and the endings together.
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
#include "driver/run_observer.h"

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
  // The run trace, when one is written (KORVANEL_TRACE): told which chain the route
  // takes, the import's outcome and the ending.
  RunObserver* observer = nullptr;
};

// A program ended by Ctrl-C stops the run where it is, as Ctrl-C at one of the
// driver's prompts does: no further step, no ending, the files left as they are. The
// driver's statuses are otherwise never looked at (the files decide), but without this
// a route whose program the user stops would go on, and a cycle that a sibling keeps
// failing would take every Ctrl-C for one more pass.
// Ctrl-C at a prompt throws it too (keyboard_wait.h), so that the run is left the same
// way, what it keeps ended on the way out, the private folder of its emulator with it.
struct StoppedByCtrlC {
  bool at_prompt = false;  // not a program's end
};

// Tells the run trace, if there is one, that the route goes on with `chain`.
void enter_chain(DriverContext& context, Chain chain);

// Hands the command text to the interpreter and waits. Its status is not kept: the
// driver learns outcomes only from files. A program ended by Ctrl-C throws
// StoppedByCtrlC.
void run_shell_command(DriverContext& context, std::string_view command_text);

// Runs the sibling program of the program field with the argument field.
void run_sibling_program(DriverContext& context, const ProgramField& program,
                         const ArgumentField& argument);

// Places the literals in the program field and the argument field and runs the program.
void run_program(DriverContext& context, std::string_view program_field,
                 std::string_view argument_field);

// A display program: its 10-character name, a blank and a NUL in the program field,
// two blanks as argument, so its command text stops after one blank ("VERNO2.EXE ").
void run_display_program(DriverContext& context, std::string_view name);

// The wipe: "IF EXIST *.AUX DEL *.AUX " from the 25-character buffer, no NUL.
void run_wipe(DriverContext& context);

// Start-up: the clean-up of the files an earlier run may have left, the package
// marker file, and the first two sibling programs.
void start_up(DriverContext& context);

// The route prompt and its free-format read: the route number, 0 when the read ends
// without a value.
std::int32_t ask_route_number(DriverContext& context);

// Carries out the ending's command, if it has one. The caller then ends the driver.
void carry_out_ending(DriverContext& context, Ending ending);

}  // namespace korvanel
