// Endings from outside: SIGTERM and SIGHUP sent to the driver alone while a sibling
// program runs, and a console whose reader has gone (`korvanel | head -c1`).
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

// The run ends only when the driver has ended and nothing it started still holds its
// output, so a sibling left running would have written `late` by then.
TEST(Signals, TerminationGoesOnToTheRunningProgramAndEndsTheDriverByIt) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (bool built_in : {false, true}) {
      SCOPED_TRACE(std::string(sig == SIGTERM ? "SIGTERM, " : "SIGHUP, ") +
                   (built_in ? "the built-in interpreter" : "COMSPEC names krec"));
      DriverRun run;
      // TIVOR.EXE with "00" leaves GEOMET.AUX, which the failure clean-up after
      // LANTERMO.EXE would delete, and would write `late` a second later.
      run.scenario(
          "TIVOR.EXE 2 touch GEOMET.AUX\nTIVOR.EXE 2 touch waiting\n"
          "TIVOR.EXE 2 sleep 1\nTIVOR.EXE 2 touch late\n");
      RunOptions options = run.options("2\n");
      if (built_in) {
        options.env["COMSPEC"] = std::nullopt;
        options.env["PATH"] = run.bin().string();  // no command.com anywhere along it
      }
      const fs::path waiting = run.work() / "waiting";
      options.while_running = [&](pid_t driver) {
        if (!fs::exists(waiting)) return false;
        ::kill(driver, sig);  // the driver alone, not its process group
        return true;
      };
      const RunResult result = e2e::run(options);
      EXPECT_FALSE(result.timed_out) << result;
      EXPECT_EQ(result.signal, sig) << result;
      EXPECT_FALSE(run.has("late"));
      EXPECT_TRUE(same_texts(read_standin_log(run.work()), {"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00"}));
      // Nothing ran after the program: no listing, no clean-up.
      EXPECT_EQ(run.files(), (std::vector<std::string>{"GEOMET.AUX", "PACKAGE.AUX", "waiting"}));
      if (!built_in) {
        EXPECT_TRUE(same_texts(run.commands(), join({kStartUp, kAfterPrompt, {kWipe, "TIVOR.EXE    00 "}})));
      }
    }
  }
}

TEST(Signals, AClosedOutputPipeIsReportedAsAFailedWrite) {
  DriverRun run;
  run.scenario("TIVOR.EXE 2 sleep 0.3\n");  // time enough for head to be gone
  RunOptions options = run.options("1\n");
  options.program = "/bin/bash";
  // head leaves once the route prompt has come through whole ("\n\nEnter 1,2,3, or 0: ",
  // 21 bytes), so every record up to the prompt is written while the pipe is open, however
  // slow head is to go; the next record, the continue prompt of route 1, meets the closed
  // pipe.
  options.args = {"-c", "\"$0\" | head -c21 >/dev/null; exit \"${PIPESTATUS[0]}\"", korvanel_binary().string()};
  const RunResult result = e2e::run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 1) << result;
  EXPECT_EQ(result.err, "\nKORVANEL(129) : run-time error F6502: WRITE(CON)\n\n");
  EXPECT_TRUE(same_texts(run.commands(), join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra})));
}

}  // namespace
}  // namespace e2e
