// argv_dump: a program that only tells what it was started with, so that a test sees
// exactly what it was handed. With ARGV_DUMP_LOG set, each call appends its arguments,
// argv[0] included, to that file: every argument followed by a NUL byte, the call
// ended by a line feed, and nothing else is written. Without it, each argument goes
// to standard output as "[argument]" on a line, and one line to standard error, so
// that a test also sees where each stream went. Exits 0, or with ARGV_DUMP_EXIT set
// with that code (a number, 0x for hex: Windows's codes are 32 bits), after waiting
// ARGV_DUMP_WAIT seconds when that is set.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int exit_code() {
  if (const char* wait = std::getenv("ARGV_DUMP_WAIT"))
    std::this_thread::sleep_for(std::chrono::seconds(std::strtol(wait, nullptr, 10)));
  const char* code = std::getenv("ARGV_DUMP_EXIT");
  return code ? static_cast<int>(std::strtoul(code, nullptr, 0)) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log = std::getenv("ARGV_DUMP_LOG");
  if (log == nullptr || *log == '\0') {
    for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    std::fputs("argv_dump: done\n", stderr);
    return exit_code();
  }
  std::FILE* file = std::fopen(log, "ab");
  if (file == nullptr) return 1;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], file);
    std::fputc('\0', file);
  }
  std::fputc('\n', file);
  if (std::fclose(file) != 0) return 1;
  return exit_code();
}
