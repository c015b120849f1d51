// krec: a recording command interpreter for the end-to-end tests. COMSPEC names it,
// so the driver starts it as {krec, "/c", text} for every command. It appends the
// command text byte for byte, followed by "\n", to the file that the environment
// variable KREC_LOG names (nothing is recorded when KREC_LOG is unset or empty), and
// then carries the text out with the built-in interpreter, in this process, exiting
// with its result. Any other argument list is refused with a usage message and status
// 1, and records nothing: a recorded text is always one the driver handed over whole.

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "interp/interpreter.h"
#include "process/host_conventions.h"
#include "process/termination_signals.h"

namespace {

constexpr const char* kUsage = "usage: krec /c COMMAND-TEXT\n";

void record(const char* log_path, std::string_view text) {
  std::string line(text);
  line += '\n';
#ifdef _WIN32
  constexpr int kOwnFile = O_BINARY | O_NOINHERIT;
#else
  constexpr int kOwnFile = O_CLOEXEC;
#endif
  const int fd = ::open(log_path, O_WRONLY | O_CREAT | O_APPEND | kOwnFile, 0644);
  // One write, so that a text is never split or interleaved with another.
  const long written = fd < 0 ? -1 : static_cast<long>(::write(fd, line.data(), line.size()));
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  if (written != static_cast<long>(line.size())) {
    std::cerr << "krec: cannot record to " << log_path << ": " << std::strerror(saved) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  process::begin_program(argc, argv);  // as kcmd: on Windows binary streams, UTF-8 arguments
  if (argc != 3 || (std::string_view(argv[1]) != "/c" && std::string_view(argv[1]) != "/C")) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string_view text = argv[2];
  const char* log_path = std::getenv("KREC_LOG");
  if (log_path && *log_path) record(log_path, text);
  // As kcmd does: SIGTERM and SIGHUP go on to the program that the text starts.
  process::pass_on_termination_signals();
  return kcmd::run_command_text(text);
}
