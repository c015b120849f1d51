// The console link's listener against a process standing in for the emulator: it takes
// the emulator's connection only, with another process of this machine connecting
// first, and relays the program's output from it. The stand-in is a forked process and
// the listener waits on it in real time, so these are end-to-end tests
// (tests/dosbox/CMakeLists.txt).
#include "dosbox/console/console_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "tests/support/loopback_client.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
using korvanel::testing::connect_to;

// A process of its own that, told to, connects to `port`, sends `bytes` and keeps the
// connection open until it is destroyed. It starts before anything else connects: a
// socket opened before the fork would be its too. The tests that use it stand it in
// for the emulator (suite EmulatorStandIn, which qemu-user cannot run: a forked child
// spins there).
class OtherProcess {
 public:
  OtherProcess(int port, std::string bytes) {
    int held[2];
    if (::pipe(held) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(held[1]);
      char byte;
      if (::read(held[0], &byte, 1) == 1) {
        const int s = connect_to(port);
        if (s >= 0) (void)!::write(s, bytes.data(), bytes.size());
        while (::read(held[0], &byte, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(held[0]);
    held_ = held[1];
  }
  void connect_now() const { (void)!::write(held_, "c", 1); }
  ~OtherProcess() {
    if (held_ >= 0) ::close(held_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int held_ = -1;
};

// What `s` gets within two seconds: "eof" when the other side closed it.
std::string what_comes(int s) {
  pollfd waiting{s, POLLIN, 0};
  if (::poll(&waiting, 1, 2000) != 1) return "nothing";
  char byte;
  const ssize_t got = ::recv(s, &byte, 1, 0);
  if (got == 0 || (got < 0 && errno == ECONNRESET)) return "eof";
  return got > 0 ? std::string(1, byte) : "error";
}

TEST(EmulatorStandIn, TakesTheEmulatorsConnectionNotOneThatCameFirst) {
  std::optional<ConsoleChannel> channel = ConsoleChannel::listen();
  ASSERT_TRUE(channel);
  // The emulator's: the program's begin, its one output, then its end.
  const OtherProcess emulator(channel->port(), "P\x03\x50\x19" "O\x01\x05" "child" "X\x00\x00\x00"s);
  ASSERT_GT(emulator.pid(), 0);
  const int intruder = connect_to(channel->port());
  ASSERT_GE(intruder, 0);
  emulator.connect_now();

  ASSERT_TRUE(channel->accept(std::chrono::seconds(5), emulator.pid()));
  EXPECT_EQ(what_comes(intruder), "eof");
  ::close(intruder);

  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const RelayEnd end = channel->relay({no_input, false, output[1], false, output[1]},
                                      [&] { return std::chrono::steady_clock::now() > until; });
  ::close(output[1]);
  ::close(no_input);
  EXPECT_EQ(end.why, RelayEnd::Why::ended);
  char written[16];
  const ssize_t size = ::read(output[0], written, sizeof written);
  ::close(output[0]);
  EXPECT_EQ(std::string(written, size > 0 ? static_cast<std::size_t>(size) : 0), "child");
}

TEST(EmulatorStandIn, OnlyAnotherProcessConnectingIsNoEmulator) {
  std::optional<ConsoleChannel> channel = ConsoleChannel::listen();
  ASSERT_TRUE(channel);
  const OtherProcess emulator(channel->port(), "");  // not told to connect
  ASSERT_GT(emulator.pid(), 0);
  const int intruder = connect_to(channel->port());
  ASSERT_GE(intruder, 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(channel->accept(std::chrono::milliseconds(300), emulator.pid()));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  EXPECT_EQ(what_comes(intruder), "eof");
  ::close(intruder);
}

}  // namespace
}  // namespace dosbox
