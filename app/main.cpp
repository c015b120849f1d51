// korvanel: the driver of the modelling package. Started in the package's working
// directory; takes no arguments of its own (the first one is used only as the
// measurement file name when DOMAIN.AUX names none), but --help, -h and --version.
#include <iostream>

#include "app/main_line.h"
#include "driver/console.h"
#include "driver/host_interpreter.h"
#include "driver/usage.h"
#include "interp/dos_names.h"
#include "interp/termination_signals.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  kcmd::ignore_broken_pipe();
  kcmd::pass_on_termination_signals();
  // --help, -h and --version answer before anything looks at the working directory.
  if (const auto text = korvanel::informational_text(argc > 1 ? std::optional<std::string_view>(argv[1])
                                                               : std::nullopt)) {
    std::cout << *text << std::flush;
    return std::cout ? 0 : 1;
  }
  // Nothing but the driver and the one program it waits for touches the working
  // directory during the run; the driver reports its own changes, each program's end
  // and each wait for the keyboard, so a folder need not be read again in between.
  kcmd::ListingScope one_program_at_a_time;
  korvanel::HostInterpreter interpreter;
  auto files = korvanel::make_working_directory_file_system();
  korvanel::StandardInputLineSource keyboard;
  korvanel::Console console(std::cout, keyboard);
  korvanel::DriverContext context(interpreter, *files, console);
  if (argc > 1) context.first_argument = argv[1];
  return korvanel::run_driver(context, std::cerr);
}
