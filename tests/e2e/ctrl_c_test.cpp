// Ctrl-C that ends a sibling program ends the run there, as Ctrl-C at a prompt does:
// the driver ends by SIGINT, with no further command and the files as they are. The
// stand-in plays the program that Ctrl-C ended by ending itself with SIGINT, as the
// console's Ctrl-C ends it (the driver ignores SIGINT while a program runs). Every run
// goes once through the built-in interpreter and once through kcmd as COMSPEC, which
// ends by the same signal as its program.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

// The programs among the command texts, as the stand-in logs their calls.
std::vector<std::string> programs_of(const Texts& texts) {
  std::vector<std::string> programs;
  for (const std::string& text : texts) {
    std::istringstream words(text);
    std::string word, call;
    words >> word;
    if (word == "IF" || word.starts_with("DIR") || word == "DEL" || word == "REN") continue;
    call = word;
    while (words >> word) call += " " + word;
    programs.push_back(call);
  }
  return programs;
}

std::vector<std::string> trace_lines(const fs::path& trace) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(trace));
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(8));  // the time
  return lines;
}

TEST(CtrlC, AProgramEndedByCtrlCStopsTheRun) {
  for (const CtrlCCase& c : ctrl_c_cases()) {
    if (!c.host_only) continue;  // a DOS break: the in-memory route tests
    for (const bool through_kcmd : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (through_kcmd ? ", kcmd as COMSPEC" : ", the built-in interpreter"));
      DriverRun run;
      run.scenario(c.scenario);
      RunOptions options = run.options(c.input);
      options.env["COMSPEC"] = through_kcmd ? std::optional<std::string>(kcmd_binary().string()) : std::nullopt;
      options.env["PATH"] = run.bin().string() + ":/usr/bin:/bin";  // no command.com anywhere along it
      options.env["KORVANEL_TRACE"] = run.trace_file().string();
      const RunResult result = e2e::run(options);
      EXPECT_FALSE(result.timed_out) << result;
      if (c.stopped) {
        EXPECT_EQ(result.signal, SIGINT) << result;
      } else {
        EXPECT_TRUE(result.exited()) << result;
        EXPECT_EQ(result.exit_code, 0) << result;
      }
      EXPECT_EQ(read_standin_log(run.work()), programs_of(c.expected));
      EXPECT_EQ(run.files(), c.left);
      EXPECT_EQ(result.out, c.out);
      const std::vector<std::string> lines = trace_lines(run.trace_file());
      ASSERT_GE(lines.size(), 2u);
      if (c.stopped) {
        const std::string last_program = programs_of(c.expected).back();
        EXPECT_EQ(lines[lines.size() - 2], "ending   " + last_program.substr(0, last_program.find(' ')) +
                                               " ended by Ctrl-C: the run stops as at Ctrl-C at a prompt, no "
                                               "ending, the files left as they are");
        EXPECT_EQ(lines.back(), "exit     ended by signal 2 (Ctrl-C)");
      } else {
        EXPECT_EQ(lines.back(), "exit     status 0");
      }
    }
  }
}

// A driver ended by SIGTERM or SIGHUP (passed on to the program running, the driver
// ending by it after), or by Ctrl-C at its prompt, ends its trace with the exit line
// all the same.
TEST(CtrlC, ADriverEndedByASignalEndsItsTraceWithTheExitLine) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    DriverRun run;
    run.scenario("TIVOR.EXE 2 touch waiting\nTIVOR.EXE 2 sleep 0.3\n");
    RunOptions options = run.options("2\n");
    options.env["KORVANEL_TRACE"] = run.trace_file().string();
    const fs::path waiting = run.work() / "waiting";
    options.while_running = [&](pid_t driver) {
      if (!fs::exists(waiting)) return false;
      ::kill(driver, sig);  // the driver alone
      return true;
    };
    const RunResult result = e2e::run(options);
    EXPECT_EQ(result.signal, sig) << result;
    const std::vector<std::string> lines = trace_lines(run.trace_file());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit     ended by signal " + std::to_string(sig) + (sig == SIGTERM ? " (SIGTERM)" : " (SIGHUP)"));
  }
  // Ctrl-C at the route prompt, whose input stays open and empty.
  DriverRun run;
  RunOptions options = run.options("");
  options.program = "/bin/sh";
  options.args = {"-c", "sleep 20 | \"$0\"", korvanel_binary().string()};
  options.env["KORVANEL_TRACE"] = run.trace_file().string();
  options.while_running = [&](pid_t group) {
    if (!fs::exists(run.trace_file()) || read_file(run.trace_file()).find("screen   \"Enter") == std::string::npos)
      return false;
    ::kill(-group, SIGINT);  // the console's Ctrl-C, to the whole group
    return true;
  };
  const RunResult result = e2e::run(options);
  EXPECT_FALSE(result.timed_out) << result;
  const std::vector<std::string> lines = trace_lines(run.trace_file());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "exit     ended by signal 2 (Ctrl-C)");
  EXPECT_TRUE(run.has("PACKAGE.AUX"));  // nothing ran after it
}

}  // namespace
}  // namespace e2e
