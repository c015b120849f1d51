// Who is at the other end of a loopback connection: the kernel's socket table as its
// lines are written, and the socket both ways of asking the kernel name for a
// connection's end.
#include "dosbox/console/loopback_peer.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/loopback_client.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
using korvanel::testing::connect_to;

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

}  // namespace
}  // namespace dosbox
