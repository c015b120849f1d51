// A real terminal for the end-to-end tests: a tmux server of the test's own, on a
// socket in the scratch directory, with one session "t" that the test starts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/e2e.h"

namespace e2e {

class Tmux {
 public:
  explicit Tmux(const fs::path& dir) : socket_(dir / "tmux.sock") {}
  ~Tmux() { command({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Empty when tmux is not installed.
  static fs::path binary() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
      if (fs::exists(fs::path(dir) / "tmux")) return fs::path(dir) / "tmux";
    }
    return {};
  }

  RunResult command(std::vector<std::string> args) const {
    RunOptions options;
    options.program = binary();
    options.args = {"-S", socket_.string(), "-f", "/dev/null"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.timeout = std::chrono::milliseconds(10000);
    return run(options);
  }

  // What session "t" shows; the pane drops trailing blanks.
  std::string screen() const { return command({"capture-pane", "-p", "-t", "t"}).out; }

  // Waits until the screen holds `text`; returns the screen.
  std::string wait_for(std::string_view text) const {
    std::string shown;
    for (int i = 0; i < 200; ++i) {
      shown = screen();
      if (shown.find(text) != std::string::npos) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen never showed " << visible(text) << ":\n" << shown;
    return shown;
  }

 private:
  fs::path socket_;
};

// A word for the shell, in single quotes.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace e2e
