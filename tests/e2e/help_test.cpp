// --help, -h and --version in a working directory full of interchange files: the text
// on standard output, exit status 0, and nothing else happens: no command, no file
// read from the keyboard's answers, nothing in the folder created, changed or deleted.
// A mistyped option likewise, with a usage error.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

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

// A mistyped option (the first argument begins with "-", is none of the three and names
// no file) gets one line on standard error and exit status 2, and nothing else happens:
// not even the trace file that KORVANEL_TRACE names is written. kcmd's options stand
// first too; what follows /c is command text.
TEST(HelpAndVersion, AMistypedOptionIsAUsageErrorThatTouchesNothing) {
  DriverRun run;
  for (const char* name : {"PACKAGE.AUX", "LOSE.AUX", "ILLUS0.LST", "RECENICE.AUX", "-verison"})
    run.put(name, std::string("kept ") + name + "\r\n");
  const TreeSnapshot before = snapshot_tree(run.work());
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {korvanel_binary(), {"--verison"},
       "korvanel: unknown option --verison (and no measurement file of that name here); see korvanel --help\n"},
      {korvanel_binary(), {"-x", "MEASURED.DAT"},
       "korvanel: unknown option -x (and no measurement file of that name here); see korvanel --help\n"},
      {kcmd_binary(), {"--verison"}, "kcmd: unknown option --verison; usage: kcmd /c command-text (see kcmd --help)\n"},
      {kcmd_binary(), {"-c", "DEL LOSE.AUX"}, "kcmd: unknown option -c; usage: kcmd /c command-text (see kcmd --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.arguments.front());
    RunOptions options = run.options("1\nY\n", c.arguments);
    options.program = c.program;
    options.env["KORVANEL_TRACE"] = (run.work() / "trace.log").string();
    const RunResult result = e2e::run(options);
    EXPECT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(tree_differences(before, snapshot_tree(run.work())).empty())
        << show_texts(tree_differences(before, snapshot_tree(run.work())));
    EXPECT_TRUE(run.commands().empty()) << show_texts(run.commands());
  }
}

// A first argument that begins with "-" but names a file of the folder (a DOS name, in
// any case) is the measurement file, as is any other first argument.
TEST(HelpAndVersion, AFileNamedLikeAnOptionIsTheMeasurementFile) {
  DriverRun run;
  run.put("-Points.dat", kRoute2Measurements);
  run.scenario(unit_grid_scenario(""));
  const RunResult result = run.run("2\n", {"-POINTS.DAT"});
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, prompt_output());
  // The import read the points: the tracer chain began.
  EXPECT_TRUE(same_texts(run.commands(), join({kRoute2Head, {"  RAFTEL.EXE    ", kWipe}})));
  EXPECT_EQ(run.contents("-Points.dat"), kRoute2Measurements);
}

// kcmd --help tells as much as the driver's: its commands, how it finds programs, every
// setting of the emulator that the driver's help names, its messages and exit status.
TEST(HelpAndVersion, KcmdsHelpIsAsFullAsTheDrivers) {
  DriverRun run;
  RunOptions options = run.options("", {"--help"});
  const RunResult driver = e2e::run(options);
  options.program = kcmd_binary();
  const RunResult kcmd = e2e::run(options);
  ASSERT_EQ(kcmd.exit_code, 0) << kcmd;
  std::vector<std::string> wanted = {"IF [NOT] EXIST", "DEL", "ERASE", "REN", "RENAME", "DIR", "PATH",
                                     "Bad command or file name", "Invalid number of parameters", "Syntax error",
                                     "Exit status", "--version", "kcmd(1)"};
  // The driver's settings that reach the programs kcmd starts: the emulator's.
  std::istringstream lines(driver.out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("  KORVANEL_DOSBOX")) wanted.push_back(line.substr(2, line.find(' ', 2) - 2));
  ASSERT_GE(wanted.size(), 16u) << driver.out;
  for (const std::string& text : wanted) EXPECT_NE(kcmd.out.find(text), std::string::npos) << text;
  EXPECT_GT(std::count(kcmd.out.begin(), kcmd.out.end(), '\n'), 30);
}

}  // namespace
}  // namespace e2e
