// The console dialogue in a real terminal (tmux): what a user sees and types.
#include <gtest/gtest.h>

#include "tests/e2e/driver_fixture.h"
#include "tests/support/tmux.h"

namespace e2e {
namespace {

TEST(DriverTerminal, AnswersAreTypedBehindThePromptsAfterTwoEmptyLines) {
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  DriverRun run;
  Tmux terminal(run.work().parent_path());
  const std::string command = "cd " + quoted(run.work().string()) + " && COMSPEC=" +
                              quoted(krec_binary().string()) + " KREC_LOG=" +
                              quoted(run.record_file().string()) + " PATH=" +
                              quoted(path_with_first(run.bin())) + " " +
                              quoted(korvanel_binary().string()) + "; echo \"[exit $?]\"; sleep 60";
  ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "100", "-y", "20", command}).exit_code, 0);

  terminal.wait_for("Enter 1,2,3, or 0:");  // the pane drops trailing blanks
  terminal.command({"send-keys", "-t", "t", "1", "Enter"});
  terminal.wait_for("(Y/N):");
  terminal.command({"send-keys", "-t", "t", "N", "Enter"});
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
