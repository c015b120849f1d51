// The keyboard's input for POSIX systems (host_keyboard.h): the stream's file, asked
// whether a byte is there before each read, so that a read never waits.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "dosbox/session/host_keyboard.h"

namespace dosbox {
namespace {

class FileKeyboardInput final : public KeyboardInput {
 public:
  explicit FileKeyboardInput(int fd) : fd_(fd) {}
  bool readable() override {
    pollfd input{fd_, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
  }
  bool read_byte(char& byte) override {
    ssize_t got;
    do {
      got = ::read(fd_, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<KeyboardInput> keyboard_input_of(std::FILE* stream) {
  return std::make_unique<FileKeyboardInput>(fileno(stream));
}

}  // namespace dosbox
