// --help, -h and --version in a working directory full of interchange files: the text
// on standard output, exit status 0, and nothing else happens: no command, no file
// read from the keyboard's answers, nothing in the folder created, changed or deleted.
#include <gtest/gtest.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

TEST(HelpAndVersion, AnswerWithoutTouchingTheWorkingDirectory) {
  DriverRun run;
  for (const char* name : {"PACKAGE.AUX", "LOSE.AUX", "DOMAIN.AUX", "CRTEZ.AUX", "RECENICE.AUX",
                           "ILLUS0.LST", "notes.txt"})
    run.put(name, std::string("kept ") + name + "\r\n");
  const TreeSnapshot before = snapshot_tree(run.work());

  const struct {
    std::string program;
    std::string argument;
    std::string first_line;
  } cases[] = {
      {korvanel_binary(), "--help", "Usage: korvanel [MEASUREMENT-FILE]\n"},
      {korvanel_binary(), "-h", "Usage: korvanel [MEASUREMENT-FILE]\n"},
      {korvanel_binary(), "--version", "korvanel "},
      {kcmd_binary(), "--help", "usage: kcmd /c command-text\n"},
      {kcmd_binary(), "-h", "usage: kcmd /c command-text\n"},
      {kcmd_binary(), "--version", "kcmd "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.argument);
    RunOptions options = run.options("1\nY\n", {c.argument});
    options.program = c.program;
    const RunResult result = e2e::run(options);
    EXPECT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.starts_with(c.first_line)) << result.out;
    EXPECT_TRUE(result.out.ends_with("\n"));
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(tree_differences(before, snapshot_tree(run.work())).empty())
        << show_texts(tree_differences(before, snapshot_tree(run.work())));
    EXPECT_TRUE(run.commands().empty()) << show_texts(run.commands());
  }
}

// A first argument that only looks like an option is a measurement file name: the
// driver runs as always.
TEST(HelpAndVersion, AnyOtherFirstArgumentStartsARun) {
  DriverRun run;
  const RunResult result = run.run("0\n", {"--HELP"});
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, prompt_output());
  EXPECT_TRUE(same_texts(run.commands(), kStartUp));
}

}  // namespace
}  // namespace e2e
