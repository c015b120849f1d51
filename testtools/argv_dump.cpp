// argv_dump: a program that only tells what it was started with. Each call appends
// its arguments, argv[0] included, to the file named by ARGV_DUMP_LOG: every argument
// followed by a NUL byte, the call ended by a line feed. Exits 0.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* log = std::getenv("ARGV_DUMP_LOG");
  if (log == nullptr || *log == '\0') return 0;
  std::FILE* file = std::fopen(log, "ab");
  if (file == nullptr) return 1;
  for (int i = 0; i < argc; ++i) {
    std::fputs(argv[i], file);
    std::fputc('\0', file);
  }
  std::fputc('\n', file);
  return std::fclose(file) == 0 ? 0 : 1;
}
