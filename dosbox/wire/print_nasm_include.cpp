// Prints a wire format's nasm include (scripts/dos-images.sh writes it into
// dosbox/wire/): print_nasm_include session|console
#include <cstdio>
#include <cstring>

#include "dosbox/wire/console_link_wire.h"
#include "dosbox/wire/session_wire.h"

// Turns the one argument into a choice of constant table, has nasm_include format it, and writes
// the text to stdout.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "session") == 0) {
    // The temporary string lives until fputs returns, so its c_str() stays valid.
    std::fputs(dosbox::wire::nasm_include("dosbox/wire/session_wire.h", dosbox::session_wire::kNasmConstants).c_str(),
               stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "console") == 0) {
    std::fputs(
        dosbox::wire::nasm_include("dosbox/wire/console_link_wire.h", dosbox::console_wire::kNasmConstants).c_str(),
        stdout);
    return 0;
  }
  // No argument, an extra one or an unknown name ends here, with stdout left empty.
  std::fputs("usage: print_nasm_include session|console\n", stderr);
  return 2;
}
