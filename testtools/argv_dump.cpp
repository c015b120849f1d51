// argv_dump: a program that only tells what it was started with, so that a test sees
// exactly what it was handed. With ARGV_DUMP_LOG set, each call appends its arguments,
// argv[0] included, to that file: every argument followed by a NUL byte, the call
// ended by a line feed, and nothing else is written. Without it, each argument goes
// to standard output as "[argument]" on a line, and one line to standard error, so
// that a test also sees where each stream went. Exits 0.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log = std::getenv("ARGV_DUMP_LOG");
  if (log == nullptr || *log == '\0') {
    for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    std::fputs("argv_dump: done\n", stderr);
    return 0;
  }
  std::FILE* file = std::fopen(log, "ab");
  if (file == nullptr) return 1;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], file);
    std::fputc('\0', file);
  }
  std::fputc('\n', file);
  return std::fclose(file) == 0 ? 0 : 1;
}
