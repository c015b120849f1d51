// libFuzzer target for the console reading path: the whole driver, from the start-up
// to its ending, with the input as its standard input, read by the driver's own
// keyboard reader (a byte at a time, Ctrl-Z ending the input). The route prompt, the
// continue prompt of route 1 and the file name question of route 2 (DOMAIN.AUX names
// no file) all read from it. The sibling programs do nothing and the working directory
// is in memory. The driver must end with exit status 0, or 1 after a report of the
// keyboard read at one of its two locations (or of the grid missing after a typed file name); its screen shows the route prompt first.
// It reads the keyboard in whole lines: it stops at the end of a line, never within one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "driver/console.h"
#include "app/main_line.h"
#include "driver/driver.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/recording_interpreter.h"

using namespace korvanel;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The file name typed at the question of route 2 may name a file of the folder: it is
// read as the measurement file, and the import then misses IZVOR.AUX.
const std::string kGridMissing = "\nKORVANEL(211) : run-time error F6416: OPEN(IZVOR.AUX)\n\n";

bool is_keyboard_report(const std::string& err) {
  for (const char* location : {"61", "130"}) {
    for (const char* number : {"6100", "6101", "6500", "6501"}) {
      if (err == std::string("\nKORVANEL(") + location + ") : run-time error F" + number + ": READ(CON)\n\n")
        return true;
    }
  }
  return false;
}

// Standard input becomes a file holding exactly the input.
void feed_standard_input(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("keyboard", 0);
  check(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    check(n > 0);
    done += static_cast<std::size_t>(n);
  }
  check(::lseek(fd, 0, SEEK_SET) == 0);
  check(::dup2(fd, STDIN_FILENO) == STDIN_FILENO);
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feed_standard_input(data, size);
  testing::RecordingInterpreter interpreter;
  testing::FakeFileSystem files;
  files.put("DOMAIN.AUX", std::string(30, ' ') + "\n7 8 1.0 0.0 1.0\n0.0 5.0 0.0\n");
  StandardInputLineSource keyboard;
  std::ostringstream screen, errors;
  Console console(screen, keyboard);
  DriverContext context(interpreter, files, console);

  const int status = run_driver(context, errors);

  // Whole lines and no more: the driver stopped at the end of a line or of the input,
  // a Ctrl-Z taking the rest of its line with it.
  const off_t taken = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
  check(taken >= 0 && static_cast<std::size_t>(taken) <= size);
  const std::size_t end = static_cast<std::size_t>(taken);
  check(end == size || (end > 0 && data[end - 1] == '\n'));

  check(screen.str().rfind("\n\nEnter 1,2,3, or 0: ", 0) == 0);
  check(interpreter.texts.size() >= 5);  // the start-up ran before the prompt
  if (status == 1) {
    check(is_keyboard_report(errors.str()) || errors.str() == kGridMissing);
  } else {
    check(status == 0 && errors.str().empty());
  }
  return 0;
}
