#include "dosbox/console/console_channel.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <utility>

namespace dosbox {

std::string console_serial_line(int port) {
  // transparent:1: the bytes as they are, no line-state messages of the emulator's own;
  // txdelay:0: each byte the UART sent goes to the socket at once, not gathered for 12 ms
  // (the end of a program waits for its last bytes).
  return "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(port) + " transparent:1 txdelay:0";
}

namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> serial_port_taken(std::istream& configuration) {
  // As DOSBox reads it: a line "[name]" starts a section, "#" a comment, "name=value"
  // a setting of the section it is in, names in any case.
  bool in_serial = false;
  int number = 0;
  for (std::string line; std::getline(configuration, line);) {
    ++number;
    const std::string_view text = trimmed(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      const std::size_t end = text.find(']');
      in_serial = end != std::string_view::npos && same_word(trimmed(text.substr(1, end - 1)), "serial");
      continue;
    }
    const std::size_t equals = text.find('=');
    if (in_serial && equals != std::string_view::npos && same_word(trimmed(text.substr(0, equals)), "serial1"))
      return "KORVANEL_DOSBOX_CONF sets serial1 (line " + std::to_string(number) + ")";
  }
  return std::nullopt;
}

std::string console_link_off(std::string_view cause) {
  return "DOSBox's screen cannot be shown in this terminal: " + std::string(cause) +
         "; DOS programs run as with a pipe\n";
}

std::optional<ConsoleChannel> ConsoleChannel::listen(std::string* why) {
  std::optional<LoopbackListener> listener = LoopbackListener::open(why);
  if (!listener) return std::nullopt;
  return ConsoleChannel(std::move(*listener));
}

std::optional<ConsoleChannel> ConsoleChannel::open_for(const std::string& user_configuration) {
  std::string why;
  std::error_code error;
  if (!user_configuration.empty() && std::filesystem::is_regular_file(user_configuration, error)) {
    std::ifstream configuration(user_configuration);
    if (const std::optional<std::string> taken = serial_port_taken(configuration)) why = *taken;
  }
  std::optional<ConsoleChannel> channel;
  if (why.empty()) channel = listen(&why);
  if (!channel) write_all(2, console_link_off(why));
  return channel;
}

bool ConsoleChannel::accept_or_say(std::chrono::milliseconds timeout, pid_t emulator,
                                   const std::function<bool()>& gone) {
  std::string why;
  if (accept(timeout, emulator, gone, &why)) return true;
  write_all(2, console_link_off(why));
  return false;
}

bool ConsoleChannel::accept(std::chrono::milliseconds timeout, pid_t emulator, const std::function<bool()>& gone,
                            std::string* why) {
  if (connection_) return true;
  if (!listener_) return false;
  connection_ = listener_->accept(timeout, emulator, gone, why);
  if (!connection_) return false;
  listener_.reset();
  return true;
}

RelayEnd ConsoleChannel::relay(const RelayIo& io, const std::function<bool()>& gone,
                               const std::function<std::optional<std::string>()>& tail, Clock& clock) {
  if (!connection_) return {RelayEnd::Why::link_lost};
  // The terminal's typeahead goes on from program to program, and to the driver's reads.
  RelayIo with_typeahead = io;
  if (io.input_is_terminal && !io.typeahead) with_typeahead.typeahead = &terminal_typeahead();
  return ConsoleRelay(*connection_, link_, with_typeahead, clock).run(gone, tail);
}

}  // namespace dosbox
