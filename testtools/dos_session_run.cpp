// dos_session_run: runs DOS programs one after another in one DOS session, as the
// driver's interpreter does (dos_session.h): the emulator kept between them, the console
// link in a terminal. For the tests of what a program can do to the session and to the
// programs after it.
//
//   dos_session_run PROGRAM.COM...
//
// After each program a line "[NAME exit N]" (N as DosSession::run returned it); at the
// end "[peak N kB]", this process's own largest resident size (VmHWM), the emulator's
// not counted.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dosbox/dos_session.h"

namespace fs = std::filesystem;

namespace {

long peak_kilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dos_session_run PROGRAM.COM...\n");
    return 2;
  }
  dosbox::DosSession session(dosbox::EmulatorSettings::from_environment());
  const process::CommandStreams streams{stdout, stderr, stdin};
  for (int i = 1; i < argc; ++i) {
    const fs::path program = argv[i];
    const std::string word = program.stem().string();
    const int status = session.run(program, word, "", streams);
    std::printf("[%s exit %d]\n", word.c_str(), status);
    std::fflush(stdout);
  }
  std::printf("[peak %ld kB]\n", peak_kilobytes());
  return 0;
}
