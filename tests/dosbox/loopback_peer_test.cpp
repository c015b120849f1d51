// Who is at the other end of a loopback connection: the kernel's socket table as its
// lines are written, the socket both ways of asking the kernel name for a connection's
// end, and the console link's listener taking the emulator's connection only, with
// another process of this machine connecting first.
#include "dosbox/loopback_peer.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "dosbox/console_channel.h"

namespace dosbox {
namespace {

using namespace std::string_literals;

constexpr std::uint32_t kLoopback = 0x0100007F;   // 127.0.0.1 as a little-endian kernel writes it
constexpr std::uint32_t kLoopback2 = 0x0200007F;  // 127.0.0.2

// Lines of one moment of a real table: a listener on 54805 (0xD615), the client and the
// accepted side of a connection to it from 51726, one from 127.0.0.2 not accepted yet
// (inode 0), and a time wait left of an earlier one (its line is shorter).
const std::string kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode                                                     \n"
    "   0: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1041 1 00000000f8e51304 100 0 0 10 0                      \n"
    "   1: 0100007F:D615 00000000:0000 0A 00000000:00000001 00:00000000 00000000     0        0 5864871 2 00000000bb81fe45 100 0 0 10 0                   \n"
    "   2: 0100007F:D615 0200007F:B6C1 01 00000000:00000000 00:00000000 00000000     0        0 0 1 00000000649184bc 20 0 0 10 -1                         \n"
    "   3: 0100007F:D615 0100007F:CA0E 01 00000000:00000000 00:00000000 00000000     0        0 5864873 1 0000000055c1cc7c 20 0 0 10 -1                   \n"
    "   4: 0200007F:B6C1 0100007F:D615 01 00000000:00000000 00:00000000 00000000     0        0 5864876 2 00000000665eb9b9 20 0 0 10 -1                   \n"
    "   5: 0100007F:CA0E 0100007F:D615 01 00000000:00000000 00:00000000 00000000  1000        0 5864872 2 0000000018b88025 20 0 0 10 -1                   \n"
    "   6: 0100007F:CA16 0100007F:D615 06 00000000:00000000 03:0000176F 00000000     0        0 0 3 00000000a0b3978e                                      \n";

TEST(TcpTable, LinesAsTheKernelWritesThem) {
  const struct {
    std::string line;
    std::optional<TcpTableEntry> entry;
  } cases[] = {
      {"  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode   ",
       std::nullopt},
      {"   0: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1041 1 "
       "00000000f8e51304 100 0 0 10 0                      ",
       TcpTableEntry{0, 0x07E8, 0, 0, 0x0A, 1041}},
      {"   5: 0100007F:CA0E 0100007F:D615 01 00000000:00000000 00:00000000 00000000  1000        0 5864872 2 "
       "0000000018b88025 20 0 0 10 -1",
       TcpTableEntry{kLoopback, 0xCA0E, kLoopback, 0xD615, 0x01, 5864872}},
      {"   4: 0200007F:B6C1 0100007F:D615 01 00000000:00000000 00:00000000 00000000     0        0 5864876 2 "
       "00000000665eb9b9 20 0 0 10 -1\n",
       TcpTableEntry{kLoopback2, 0xB6C1, kLoopback, 0xD615, 0x01, 5864876}},
      {"   6: 0100007F:CA16 0100007F:D615 06 00000000:00000000 03:0000176F 00000000     0        0 0 3 "
       "00000000a0b3978e                                      ",
       TcpTableEntry{kLoopback, 0xCA16, kLoopback, 0xD615, 0x06, 0}},
      {"  12: 0100007F:FFFF 0100007F:0001 08 00000000:00000000 00:00000000 00000000  1000        0 "
       "18446744073709551615 1",
       TcpTableEntry{kLoopback, 0xFFFF, kLoopback, 1, 0x08, 18446744073709551615u}},
      // Not a socket's line: cut short, a field that is no number, an IPv6 address.
      {"   3: 0100007F:D615 0100007F:CA0E 01 00000000:00000000 00:00000000 00000000     0        0", std::nullopt},
      {"   3: 0100007F:D615 0100007F:CA0E 01 00000000:00000000 00:00000000 00000000     0        0 58x4873 1",
       std::nullopt},
      {"   3: 0100007G:D615 0100007F:CA0E 01 00000000:00000000 00:00000000 00000000     0        0 5864873 1",
       std::nullopt},
      {"   3: 0100007F:D615 0100007F:CA0E0 01 00000000:00000000 00:00000000 00000000     0        0 5864873 1",
       std::nullopt},
      {"   0: 00000000000000000000000001000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 "
       "00:00000000 00000000     0        0 2048 1",
       std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tcp_table_line(c.line), c.entry) << c.line;
}

TEST(TcpTable, ThePeersSocketIsTheOneWhoseOwnEndIsThePeer) {
  const TcpEndpoint listener{kLoopback, 0xD615};
  // The client's socket, not the accepted side (3) with the same two ends the other way.
  EXPECT_EQ(socket_inode(kTable, {kLoopback, 0xCA0E}, listener), 5864872u);
  EXPECT_EQ(socket_inode(kTable, {kLoopback2, 0xB6C1}, listener), 5864876u);
  // Same port, another loopback address; a time wait (inode 0); a port nobody has.
  EXPECT_EQ(socket_inode(kTable, {kLoopback2, 0xCA0E}, listener), std::nullopt);
  EXPECT_EQ(socket_inode(kTable, {kLoopback, 0xCA16}, listener), std::nullopt);
  EXPECT_EQ(socket_inode(kTable, {kLoopback, 0xCA0F}, listener), std::nullopt);
  EXPECT_EQ(socket_inode(kTable, {kLoopback, 0xCA0E}, {kLoopback, 0xD616}), std::nullopt);
  // Two sockets for one connection: none is taken.
  const std::string twice = kTable + "   7: 0100007F:CA0E 0100007F:D615 01 00000000:00000000 00:00000000 00000000  "
                                     "1000        0 5864999 2 0000000018b88025 20 0 0 10 -1\n";
  EXPECT_EQ(socket_inode(twice, {kLoopback, 0xCA0E}, listener), std::nullopt);
  // One socket listed twice, as a table read while sockets come and go can list it, is
  // still that socket.
  const std::string listed_twice = kTable + "   7: 0100007F:CA0E 0100007F:D615 01 00000000:00000000 00:00000000 "
                                            "00000000  1000        0 5864872 2 0000000018b88025 20 0 0 10 -1\n";
  EXPECT_EQ(socket_inode(listed_twice, {kLoopback, 0xCA0E}, listener), 5864872u);
}

int connect_to(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

TcpEndpoint end_of(int s) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  return {address.sin_addr.s_addr, ntohs(address.sin_port)};
}

std::uint64_t inode_of(int s) {
  struct stat status {};
  return ::fstat(s, &status) == 0 ? status.st_ino : 0;
}

TEST(TcpTable, BothWaysOfAskingNameTheKernelsOwnSocket) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const int client = connect_to(ntohs(address.sin_port));
  ASSERT_GE(client, 0);
  const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  const TcpEndpoint client_end = end_of(client), server_end = end_of(accepted), nobody{kLoopback, 1};

  // Where this kernel's diagnostics cannot be asked (qemu-user), the table alone answers.
  const int diagnostics = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  const bool asked = diagnostics >= 0;
  if (asked) ::close(diagnostics);
  for (auto* lookup : {&socket_inode_in_table, &socket_inode_by_diagnostics}) {
    const bool by_diagnostics = lookup == &socket_inode_by_diagnostics;
    SCOPED_TRACE(by_diagnostics ? "diagnostics" : "table");
    if (by_diagnostics && !asked) continue;
    EXPECT_EQ(lookup(client_end, server_end), inode_of(client));
    EXPECT_EQ(lookup(server_end, client_end), inode_of(accepted));
    // Asked for a connection nobody has, the kernel may name the listener on the port.
    EXPECT_EQ(lookup(end_of(listener), nobody), std::nullopt);
    EXPECT_EQ(lookup(client_end, nobody), std::nullopt);
  }
  ::close(client);
  ::close(accepted);
  ::close(listener);
  // The side that closed first waits in time wait, no process's socket any more.
  EXPECT_EQ(socket_inode_in_table(client_end, server_end), std::nullopt);
  if (asked) {
    EXPECT_EQ(socket_inode_by_diagnostics(client_end, server_end), std::nullopt);
  }
}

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
  // The emulator's: the program's one output, then its end.
  const OtherProcess emulator(channel->port(), "O\x01\x05" "child" "X\x00\x00\x00"s);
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
