// korvanel: the driver of the modelling package. Started in the package's working
// directory; takes no arguments of its own (the first one is used only as the
// measurement file name when DOMAIN.AUX names none).
#include <iostream>

#include "driver/console.h"
#include "driver/driver.h"
#include "driver/host_interpreter.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  korvanel::HostInterpreter interpreter;
  auto files = korvanel::make_working_directory_file_system();
  korvanel::StandardInputLineSource keyboard;
  korvanel::Console console(std::cout, keyboard);
  korvanel::DriverContext context(interpreter, *files, console);
  if (argc > 1) context.first_argument = argv[1];
  return korvanel::run_driver(context, std::cerr);
}
