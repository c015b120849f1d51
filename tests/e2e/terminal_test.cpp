// The console dialogue in a real terminal (tmux): what a user sees and types.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

class Terminal {
 public:
  explicit Terminal(const fs::path& socket_dir) : socket_(socket_dir / "tmux.sock") {}
  ~Terminal() { tmux({"kill-server"}); }

  RunResult tmux(std::vector<std::string> args) const {
    RunOptions options;
    options.program = tmux_binary();
    options.args = {"-S", socket_.string(), "-f", "/dev/null"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.timeout = std::chrono::milliseconds(10000);
    return run(options);
  }

  std::string screen() const { return tmux({"capture-pane", "-p", "-t", "t"}).out; }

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

  static fs::path tmux_binary() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
      fs::path candidate = fs::path(dir) / "tmux";
      if (fs::exists(candidate)) return candidate;
    }
    return {};
  }

 private:
  fs::path socket_;
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

TEST(DriverTerminal, AnswersAreTypedBehindThePromptsAfterTwoEmptyLines) {
  if (Terminal::tmux_binary().empty()) GTEST_SKIP() << "tmux is not installed";
  DriverRun run;
  Terminal terminal(run.work().parent_path());
  const std::string command = "cd " + quoted(run.work().string()) + " && COMSPEC=" +
                              quoted(krec_binary().string()) + " KREC_LOG=" +
                              quoted(run.record_file().string()) + " PATH=" +
                              quoted(path_with_first(run.bin())) + " " +
                              quoted(korvanel_binary().string()) + "; echo \"[exit $?]\"; sleep 60";
  ASSERT_EQ(terminal.tmux({"new-session", "-d", "-s", "t", "-x", "100", "-y", "20", command}).exit_code, 0);

  terminal.wait_for("Enter 1,2,3, or 0:");  // the pane drops trailing blanks
  terminal.tmux({"send-keys", "-t", "t", "1", "Enter"});
  terminal.wait_for("(Y/N):");
  terminal.tmux({"send-keys", "-t", "t", "N", "Enter"});
  const std::string screen = terminal.wait_for("[exit ");

  EXPECT_EQ(screen.substr(0, screen.find("[exit")),
            "\n\nEnter 1,2,3, or 0: 1\nDo you wish to continue the processing? (Y/N): N\n");
  EXPECT_NE(screen.find("[exit 0]"), std::string::npos) << screen;
  const Texts commands = run.commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), kWipe);
}

}  // namespace
}  // namespace e2e
