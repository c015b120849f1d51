#include "dosbox/loopback_peer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dosbox {

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t\r\n", at);
    if (end == std::string_view::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// All of `text` as a number in `base`, and no more than `digits` digits (0: any).
template <typename Number>
std::optional<Number> number(std::string_view text, int base, std::size_t digits = 0) {
  if (text.empty() || (digits != 0 && text.size() != digits)) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "0100007F:1F90": the address as eight hex digits, the port as four.
bool endpoint(std::string_view text, std::uint32_t& address, int& port) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto a = number<std::uint32_t>(text.substr(0, colon), 16, 8);
  const auto p = number<int>(text.substr(colon + 1), 16, 4);
  if (!a || !p) return false;
  address = *a;
  port = *p;
  return true;
}

std::optional<std::string> whole_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool holds_socket(pid_t pid, std::uint64_t inode) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* descriptors = ::opendir(folder.c_str());
  if (descriptors == nullptr) return false;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(descriptors);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    char target[64];
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    found = size > 0 && std::string_view(target, static_cast<std::size_t>(size)) == wanted;
  }
  ::closedir(descriptors);
  return found;
}

bool loopback(const sockaddr_in& address) { return (ntohl(address.sin_addr.s_addr) >> 24) == 127; }

}  // namespace

std::optional<TcpTableEntry> parse_tcp_table_line(std::string_view line) {
  //   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode
  //    3: 0100007F:D615 0100007F:CA0E 01 00000000:00000000 00:00000000 00000000  1000        0 5864873 ...
  const std::vector<std::string_view> f = fields(line);
  if (f.size() < 10 || f[0].size() < 2 || f[0].back() != ':' || !number<unsigned>(f[0].substr(0, f[0].size() - 1), 10))
    return std::nullopt;
  TcpTableEntry entry;
  const auto state = number<int>(f[3], 16, 2);
  const auto inode = number<std::uint64_t>(f[9], 10);
  if (!endpoint(f[1], entry.local_address, entry.local_port) ||
      !endpoint(f[2], entry.remote_address, entry.remote_port) || !state || !inode)
    return std::nullopt;
  entry.state = *state;
  entry.inode = *inode;
  return entry;
}

std::optional<std::uint64_t> socket_inode(std::string_view table, TcpEndpoint own, TcpEndpoint other) {
  std::optional<std::uint64_t> found;
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    const std::optional<TcpTableEntry> entry = parse_tcp_table_line(line);
    // An inode of 0 is no process's socket (a time wait left of an earlier connection).
    if (!entry || entry->inode == 0 || entry->local_address != own.address || entry->local_port != own.port ||
        entry->remote_address != other.address || entry->remote_port != other.port)
      continue;
    // The same socket may be listed twice when the table changes while it is read;
    // two sockets for one connection leave nothing to go by.
    if (found && *found != entry->inode) return std::nullopt;
    found = entry->inode;
  }
  return found;
}

std::optional<std::uint64_t> socket_inode_by_diagnostics(TcpEndpoint own, TcpEndpoint other) {
  const int diagnostics = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diagnostics < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } question{};
  question.header.nlmsg_len = sizeof question;
  question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  question.header.nlmsg_flags = NLM_F_REQUEST;  // the one socket, no listing of all
  question.request.sdiag_family = AF_INET;
  question.request.sdiag_protocol = IPPROTO_TCP;
  question.request.idiag_states = ~0u;
  question.request.id.idiag_src[0] = own.address;
  question.request.id.idiag_sport = htons(static_cast<std::uint16_t>(own.port));
  question.request.id.idiag_dst[0] = other.address;
  question.request.id.idiag_dport = htons(static_cast<std::uint16_t>(other.port));
  question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<std::uint64_t> inode;
  alignas(nlmsghdr) char answer[1024];
  // The kernel answers while it takes the question: the answer is there, or none comes.
  if (::sendto(diagnostics, &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      static_cast<ssize_t>(sizeof question)) {
    const ssize_t size = ::recv(diagnostics, answer, sizeof answer, MSG_DONTWAIT);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (size > 0 && NLMSG_OK(header, static_cast<unsigned>(size)) && header->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        header->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      const auto* named = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      // Without a connection of those two ends the kernel may name a listener on the
      // port instead, or one in time wait (inode 0): neither is the peer.
      if (named->idiag_family == AF_INET && named->idiag_inode != 0 && named->id.idiag_src[0] == own.address &&
          named->id.idiag_sport == question.request.id.idiag_sport && named->id.idiag_dst[0] == other.address &&
          named->id.idiag_dport == question.request.id.idiag_dport)
        inode = named->idiag_inode;
    }
  }
  ::close(diagnostics);
  return inode;
}

std::optional<std::uint64_t> socket_inode_in_table(TcpEndpoint own, TcpEndpoint other) {
  // The kernel writes the table as it walks it, not as one picture: a socket may be
  // missed while others come and go, so a miss is read again, twice at most.
  std::optional<std::uint64_t> inode;
  for (int reading = 0; reading < 3 && !inode; ++reading) {
    const std::optional<std::string> table = whole_file("/proc/net/tcp");
    if (!table) return std::nullopt;
    inode = socket_inode(*table, own, other);
  }
  return inode;
}

bool peer_is_process(int connection, pid_t pid) {
  if (pid <= 0) return false;
  sockaddr_in ours{}, theirs{};
  socklen_t ours_size = sizeof ours, theirs_size = sizeof theirs;
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &ours_size) != 0 ||
      ::getpeername(connection, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0 ||
      ours_size != sizeof ours || theirs_size != sizeof theirs || ours.sin_family != AF_INET ||
      theirs.sin_family != AF_INET || !loopback(ours) || !loopback(theirs))
    return false;
  const TcpEndpoint peer{theirs.sin_addr.s_addr, ntohs(theirs.sin_port)};
  const TcpEndpoint own{ours.sin_addr.s_addr, ntohs(ours.sin_port)};
  std::optional<std::uint64_t> inode = socket_inode_by_diagnostics(peer, own);
  if (!inode) inode = socket_inode_in_table(peer, own);
  return inode && holds_socket(pid, *inode);
}

}  // namespace dosbox
