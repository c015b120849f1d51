// The peer of a loopback connection as Linux tells it: the kernel's socket diagnostics
// (netlink) or its table /proc/net/tcp, and a process's descriptors in /proc/<pid>/fd.
#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosbox/console/loopback_peer.h"

namespace dosbox {

namespace {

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

namespace {

// The inode of the socket at the other end of `connection`.
std::optional<std::uint64_t> peer_inode(int connection) {
  sockaddr_in ours{}, theirs{};
  socklen_t ours_size = sizeof ours, theirs_size = sizeof theirs;
  if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &ours_size) != 0 ||
      ::getpeername(connection, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0 ||
      ours_size != sizeof ours || theirs_size != sizeof theirs || ours.sin_family != AF_INET ||
      theirs.sin_family != AF_INET || !loopback(ours) || !loopback(theirs))
    return std::nullopt;
  const TcpEndpoint peer{theirs.sin_addr.s_addr, ntohs(theirs.sin_port)};
  const TcpEndpoint own{ours.sin_addr.s_addr, ntohs(ours.sin_port)};
  std::optional<std::uint64_t> inode = socket_inode_by_diagnostics(peer, own);
  if (!inode) inode = socket_inode_in_table(peer, own);
  return inode;
}

// The children of `pid`, as Linux lists them for each of its threads.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (folder == nullptr) return children;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream listed(tasks + "/" + entry->d_name + "/children");
    for (pid_t child; listed >> child;) children.push_back(child);
  }
  ::closedir(folder);
  return children;
}

}  // namespace

bool peer_is_process(int connection, pid_t pid) {
  if (pid <= 0) return false;
  const std::optional<std::uint64_t> inode = peer_inode(connection);
  return inode && holds_socket(pid, *inode);
}

std::optional<pid_t> peer_below_process(int connection, pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::optional<std::uint64_t> inode = peer_inode(connection);
  if (!inode) return std::nullopt;
  // A wrapper's few processes; a bound, so that a program forking without end is no
  // endless walk.
  std::vector<pid_t> below = children_of(pid);
  for (std::size_t i = 0; i < below.size() && i < 64; ++i) {
    if (holds_socket(below[i], *inode)) return below[i];
    for (pid_t child : children_of(below[i])) below.push_back(child);
  }
  return std::nullopt;
}

}  // namespace dosbox
