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


// A keyboard line is read to its end before its answer is judged, as DOS read it whole:
// nothing typed on it is left in the terminal for the shell that started the driver.
// The user's shell runs in tmux with a PATH whose first folder holds a command under
// every name that a leftover of the typed lines would start; each notes its name.
TEST(DriverTerminal, NothingTypedOnAnAnswerLineReachesTheShellAfterTheDriver) {
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> answers;  // the keys typed at each prompt, Enter after them
    int exit_code;
  };
  const Case cases[] = {
      {"letters at the route prompt", {{"abc"}}, 1},
      {"a digit, then letters", {{"1rm x"}}, 1},
      {"a number beyond the largest", {{"99999999999 rm x"}}, 1},
      {"Ctrl-Z (typed after Ctrl-V), then a command", {{"C-v", "C-z", "rm x"}}, 1},
      {"the continue prompt's answer and more", {{"1"}, {"nrm x"}}, 0},
  };
  const char* const prompts[] = {"Enter 1,2,3, or 0:", "(Y/N):"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    run.put("x", "kept");
    const fs::path leftovers = run.work().parent_path() / "leftovers";
    const fs::path noted = run.work().parent_path() / "leftovers.log";
    fs::create_directories(leftovers);
    for (const char* name : {"bc", "m", "rm", "abc", "nrm"})
      write_file(leftovers / name, "#!/bin/sh\necho \"$0 $*\" >> " + quoted(noted.string()) + "\n");
    for (const auto& entry : fs::directory_iterator(leftovers))
      fs::permissions(entry.path(), fs::perms::owner_all);
    Tmux terminal(run.work().parent_path());
    const std::string shell = "cd " + quoted(run.work().string()) + " && exec env PATH=" +
                              quoted(path_with_first(leftovers)) + " PS1='$ ' bash --norc --noprofile -i";
    ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "100", "-y", "30", shell}).exit_code, 0);
    const std::string driver = "COMSPEC=" + quoted(krec_binary().string()) + " KREC_LOG=" +
                               quoted(run.record_file().string()) + " PATH=" + quoted(path_with_first(run.bin())) +
                               " " + quoted(korvanel_binary().string()) + "; echo \"[exit $?]\"";
    terminal.command({"send-keys", "-t", "t", "-l", driver});
    terminal.command({"send-keys", "-t", "t", "Enter"});
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
      terminal.wait_for(prompts[k]);
      for (const std::string& keys : c.answers[k]) {
        std::vector<std::string> send{"send-keys", "-t", "t"};
        if (!keys.starts_with("C-")) send.push_back("-l");
        send.push_back(keys);
        terminal.command(send);
      }
      terminal.command({"send-keys", "-t", "t", "Enter"});
    }
    terminal.wait_for("[exit ");
    // The shell carries out a line typed after the driver's end only once it has read
    // whatever the driver left: when its answer shows, a leftover would have run.
    terminal.command({"send-keys", "-t", "t", "-l", "echo \"[shell $((6 * 7))]\""});
    terminal.command({"send-keys", "-t", "t", "Enter"});
    const std::string screen = terminal.wait_for("[shell 42]");

    EXPECT_NE(screen.find("[exit " + std::to_string(c.exit_code) + "]"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(noted)) << read_file(noted) << screen;
    EXPECT_EQ(run.contents("x"), "kept");
    EXPECT_EQ(screen.find("command not found"), std::string::npos) << screen;
  }
}

}  // namespace
}  // namespace e2e
