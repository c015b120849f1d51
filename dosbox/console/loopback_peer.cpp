#include "dosbox/console/loopback_peer.h"

#include <charconv>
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

}  // namespace dosbox
