// dosbox_standin: an emulator that stands in for DOSBox in the tests of the DOS bridge
// where the emulator's own timing or failure must be chosen: it speaks the bridge's
// side of the session (dos_session.asm) on the control folder that the bridge mounts as
// drive Y: ("-c" "mount y FOLDER"), without running any DOS program.
//
// It takes a request Y:\REQ.BIN as the session server does (reads it, deletes it) and
// then does what DOSBOX_STANDIN_MODE says:
//
//     answer        answer every request correctly (its number, its token, exit code 0)
//                   and end at a request to end the session; the default
//     answer+TERM   answer the first request correctly and at once send SIGTERM to the
//     answer+HUP    bridge's process (this one's parent), or SIGHUP; then take no notice
//                   of either signal and stay 5 seconds, as an emulator still busy would
//     exit0         end with status 0 without answering
//     abort         end by SIGABRT without answering
//     hang          never answer and never end
//     deaf-hang     as hang, and take no notice of SIGTERM or SIGHUP from the start on:
//                   an emulator that a signal caught at its start and left hanging on a
//                   lock of its own
//     forge         answer as a program writing Y:\STATUS.BIN itself would: the number
//                   and exit code 0, but no token; then keep taking requests and never
//                   answer them
//
// Every start, every request taken and every forged answer is a line appended to the
// file DOSBOX_STANDIN_RECORD, when set ("start PID", "request NUMBER PROGRAM",
// "quit NUMBER", "forged NUMBER"), so that a test can tell what the bridge asked.
// One line on standard error names the mode: the bridge's log of the emulator's messages.
// It ends by itself after 120 seconds, as the server does, should everything else fail.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "dosbox/wire/session_wire.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kLifetime = std::chrono::seconds(120);
constexpr auto kBusyAfterSignal = std::chrono::seconds(5);

namespace wire = dosbox::session_wire;

void record(const std::string& line) {
  const char* file = std::getenv("DOSBOX_STANDIN_RECORD");
  if (!file || !*file) return;
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << line << '\n';
}

void sleep_ms(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Y:'s host folder, from the "-c" "mount y FOLDER" argument the bridge gives.
std::optional<fs::path> control_folder(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view option = argv[i];
    const std::string_view command = argv[i + 1];
    if (option == "-c" && command.starts_with("mount y ")) return fs::path(command.substr(8));
  }
  return std::nullopt;
}

// The next request, taken as the server takes it: read and deleted.
std::optional<std::string> take_request(const fs::path& y) {
  std::ifstream in(y / wire::kRequestFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (bytes.size() < wire::kShortestRequest) return std::nullopt;  // not yet whole
  std::error_code ignored;
  fs::remove(y / wire::kRequestFile, ignored);
  return bytes;
}

// The answer file, put there whole.
void answer(const fs::path& y, const std::string& request, bool with_token) {
  std::string status(1, request[wire::kRequestNumberAt]);
  status += with_token ? request.substr(wire::kTokenAt, wire::kTokenSize) : std::string(wire::kTokenSize, '\0');
  status += std::string(2, '\0');  // the exit word: exit code 0, ended normally
  {
    std::ofstream out(y / "status.new", std::ios::binary | std::ios::trunc);
    out << status;
  }
  std::error_code ignored;
  fs::rename(y / "status.new", y / wire::kAnswerFile, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode_variable = std::getenv("DOSBOX_STANDIN_MODE");
  const std::string mode = mode_variable && *mode_variable ? mode_variable : "answer";
  record("start " + std::to_string(::getpid()));
  std::fprintf(stderr, "dosbox stand-in: %s\n", mode.c_str());
  std::fflush(stderr);
  if (mode == "deaf-hang") {
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
  }
  const std::optional<fs::path> y = control_folder(argc, argv);
  if (!y) {
    std::fprintf(stderr, "dosbox stand-in: no \"mount y\" among the arguments\n");
    return 2;
  }

  const auto give_up = std::chrono::steady_clock::now() + kLifetime;
  while (std::chrono::steady_clock::now() < give_up) {
    const std::optional<std::string> request = take_request(*y);
    if (!request) {
      sleep_ms(1);
      continue;
    }
    const bool quit = (static_cast<unsigned char>((*request)[wire::kRequestFlagsAt]) & wire::kQuit) != 0;
    const std::string number = std::to_string(static_cast<unsigned char>((*request)[wire::kRequestNumberAt]));
    const std::size_t end = request->find('\0', wire::kProgramAt);
    record(quit ? "quit " + number
                : "request " + number + " " + request->substr(wire::kProgramAt, end - wire::kProgramAt));
    if (mode == "exit0") return 0;
    if (mode == "abort") std::abort();
    if (mode == "hang" || mode == "deaf-hang") {
      while (std::chrono::steady_clock::now() < give_up) sleep_ms(100);
      return 0;
    }
    if (mode == "forge") {
      if (!quit) {
        answer(*y, *request, false);
        record("forged " + number);
      }
      continue;
    }
    if (quit) return 0;
    answer(*y, *request, true);
    if (mode == "answer+TERM" || mode == "answer+HUP") {
      // Deaf first: the bridge passes the signal straight back.
      ::signal(SIGTERM, SIG_IGN);
      ::signal(SIGHUP, SIG_IGN);
      ::kill(::getppid(), mode == "answer+TERM" ? SIGTERM : SIGHUP);
      sleep_ms(std::chrono::milliseconds(kBusyAfterSignal).count());
      return 0;
    }
  }
  return 0;
}
