// A stand-in sibling program for the tests: writes each of its arguments, argv[0]
// included, as "[argument]" on a line of standard output, and one line on standard
// error, so a test sees exactly what it was handed and where each stream went.
#include <cstdio>

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  std::fputs("argv_echo: done\n", stderr);
  return 0;
}
