#include "process/command_streams.h"

namespace process {

int fail(const CommandStreams& streams, std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), streams.err);
  return 1;
}

}  // namespace process
