// Who is at the other end of a connection on the loopback address. Any local process
// may connect to a listener on 127.0.0.1; the console link takes only the connection the
// emulator it started made. Linux tells it: the kernel names the socket at the other end
// by its inode, and a process holds that socket when one of its descriptors
// (/proc/<pid>/fd) is "socket:[inode]". The inode comes from the kernel's socket
// diagnostics (netlink), which look the one connection up at once; where they cannot be
// asked (qemu-user, a kernel without them), from its table of TCP sockets, /proc/net/tcp,
// whose reading walks every slot of the table: milliseconds on a large machine.
// The table's lines are read here (loopback_peer.cpp); the asking is Linux's own
// (loopback_peer_linux.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace dosbox {

// One socket of /proc/net/tcp. The addresses are as sin_addr.s_addr holds them (the
// kernel writes the four bytes in memory order as one hex number); the ports are numbers.
struct TcpTableEntry {
  std::uint32_t local_address = 0;
  int local_port = 0;
  std::uint32_t remote_address = 0;
  int remote_port = 0;
  int state = 0;            // 1 established, 10 listening, 6 time wait, ...
  std::uint64_t inode = 0;  // 0: no socket of any process (time wait, not yet accepted)
  bool operator==(const TcpTableEntry&) const = default;
};

// A line of /proc/net/tcp; nullopt for the header line and anything else not a socket.
std::optional<TcpTableEntry> parse_tcp_table_line(std::string_view line);

// One end of a connection: an IPv4 address as sin_addr.s_addr holds it, and a port.
struct TcpEndpoint {
  std::uint32_t address = 0;
  int port = 0;
};

// The inode of the socket in `table` (the text of /proc/net/tcp) whose own end is `own`
// and whose other end is `other`; nullopt when there is none, or more than one.
std::optional<std::uint64_t> socket_inode(std::string_view table, TcpEndpoint own, TcpEndpoint other);

// The inode of the TCP socket whose own end is `own` and whose other end is `other`, as
// the socket diagnostics tell it, or as /proc/net/tcp does; nullopt when there is none or
// it cannot be asked.
std::optional<std::uint64_t> socket_inode_by_diagnostics(TcpEndpoint own, TcpEndpoint other);
std::optional<std::uint64_t> socket_inode_in_table(TcpEndpoint own, TcpEndpoint other);

// Whether the other end of `connection`, an accepted TCP connection on the loopback
// address, is a socket process `pid` holds open. Whatever cannot be told is "no".
bool peer_is_process(int connection, pid_t pid);

// The process below `pid` (its child, their children, ...) that holds the other end of
// `connection`; nullopt when none does or it cannot be told. A program that starts the
// emulator and does not become it (a wrapper without exec) is found so.
std::optional<pid_t> peer_below_process(int connection, pid_t pid);

}  // namespace dosbox
