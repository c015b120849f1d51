// The run trace (KORVANEL_TRACE): what it tells about a run, and what it never does.
// Every run of DriverRun is also made with a trace and compared (driver_fixture.h);
// these are the cases that need more.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each wanted text, in this order, each in a line of its own.
::testing::AssertionResult holds_in_order(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& wanted) {
  auto line = lines.begin();
  for (const std::string& text : wanted) {
    line = std::find_if(line, lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    if (line == lines.end()) {
      std::string all;
      for (const std::string& l : lines) all += l + "\n";
      return ::testing::AssertionFailure() << "no line with " << text << " (in order) in\n" << all;
    }
    ++line;
  }
  return ::testing::AssertionSuccess();
}

TEST(RunTrace, TellsWhyARouteEndedEarly) {
  DriverRun run;
  // Route 1 with sibling programs that leave nothing: no DOMAIN.AUX after LANTERMO.EXE.
  ASSERT_EQ(run.run("1\ny\n").exit_code, 0);
  const std::string krec = krec_binary().string();
  EXPECT_TRUE(holds_in_order(
      lines_of(read_file(run.trace_file())),
      {" start    korvanel ", " command  \"IF EXIST ILLUS0.LST DEL ILLUS0.LST\" (34) by " + krec + ": exit status ",
       " exists   RECENICE.AUX: no", " file     PACKAGE.AUX: opened for writing",
       " program  TIVOR.EXE, tail \" 10 \", text \"   TIVOR.EXE 10 \" (16) by " + krec + ": exit status 0 after ",
       " screen   \"Enter 1,2,3, or 0: \"", " keyboard \"1\" at \"Enter 1,2,3, or 0: \"",
       " chain    new-domain preparation", " keyboard \"y\" at \"Do you wish to continue the processing? (Y/N): \"",
       " program  LANTERMO.EXE, tail \"    \"", " exists   DOMAIN.AUX: no", " chain    failure clean-up",
       " ending   DOMAIN.AUX missing after LANTERMO.EXE: failure clean-up, then wipe and stop",
       " command  \"IF EXIST *.AUX DEL *.AUX \" (25)", " exit     status 0"}));
}

TEST(RunTrace, TellsTheImportsOutcomeWithItsCounts) {
  DriverRun run;
  run.put("MEASURED.DAT", "heading\nS,1,1,5\nS,3,2,1\nS,40,40,1\n");
  run.scenario(unit_grid_scenario("MEASURED.DAT") + "RAFTEL.EXE * touch REZUL.AUX\n");
  ASSERT_EQ(run.run("2\n").exit_code, 0);
  EXPECT_TRUE(holds_in_order(
      lines_of(read_file(run.trace_file())),
      {" chain    measurement import", " file     DOMAIN.AUX: opened for reading",
       " file     MEASURED.DAT: opened for reading", " file     IZVOR.AUX: opened for reading",
       " file     TRACON.AUX: opened for writing",
       " import   TRACON.AUX written: 3 points read from MEASURED.DAT, 2 inside the 10 x 10 grid",
       " chain    tracer result chain", " exists   REZUL.AUX: yes", " exists   CRTEZ.AUX: no",
       " ending   CRTEZ.AUX missing after DOSKAL.EXE: wipe and stop"}));
}

// Names which interpreter carried each command out, and the run-time error report.
TEST(RunTrace, NamesTheBuiltInInterpreterAndTheRunTimeError) {
  DriverRun run;
  RunOptions options = run.options("abc\n");
  options.env["COMSPEC"] = std::nullopt;
  options.env["PATH"] = run.bin().string();
  options.env["KORVANEL_TRACE"] = run.trace_file().string();
  const RunResult result = e2e::run(options);
  ASSERT_EQ(result.exit_code, 1) << result;
  EXPECT_TRUE(holds_in_order(lines_of(read_file(run.trace_file())),
                             {" program  MELDOR.EXE, tail \" 01 \", text \"  MELDOR.EXE 01 \" (16) by the built-in "
                              "interpreter (" + (run.bin() / "MELDOR.EXE").string() + "): exit status 0 after ",
                              // The answer's line is read whole before the letter ends the driver.
                              " keyboard \"abc\" at \"Enter 1,2,3, or 0: \"",
                              " error    KORVANEL(61) : run-time error F6101: READ(CON)", " exit     status 1"}));
}

// A trace file that cannot be written: one warning on standard error at the start, and
// the run is the run without a trace.
TEST(RunTrace, AFileThatCannotBeWrittenGivesOneWarningAndTheRunGoesOn) {
  DriverRun run;
  const std::string nowhere = (run.work().parent_path() / "no folder" / "trace.log").string();
  RunOptions options = run.options("1\ny\n");
  options.env["KORVANEL_TRACE"] = nowhere;
  const RunResult traced = e2e::run(options);
  const Texts commands = run.commands();
  fs::remove(run.record_file());
  options.env["KORVANEL_TRACE"] = std::nullopt;
  const RunResult plain = e2e::run(options);
  EXPECT_EQ(traced.err, "korvanel: cannot write the trace file " + nowhere +
                            " (No such file or directory); the run goes on without a trace\n");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.exit_code, plain.exit_code);
  EXPECT_TRUE(same_texts(commands, run.commands()));
  EXPECT_FALSE(fs::exists(nowhere));
}

// The programs the driver starts do not inherit the trace file.
TEST(RunTrace, IsNotHandedToThePrograms) {
  DriverRun run;
  const fs::path open_files = run.work().parent_path() / "tivor-open-files";
  fs::remove(run.bin() / "TIVOR.EXE");
  write_file(run.bin() / "TIVOR.EXE", "#!/bin/sh\nls -l /proc/$$/fd/ >> '" + open_files.string() + "'\n");
  fs::permissions(run.bin() / "TIVOR.EXE", fs::perms(0755));
  RunOptions options = run.options("0\n");
  options.env["KORVANEL_TRACE"] = run.trace_file().string();
  ASSERT_EQ(e2e::run(options).exit_code, 0);
  const std::string listing = read_file(open_files);
  EXPECT_NE(listing.find("->"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("trace.log"), std::string::npos) << listing;
  EXPECT_NE(read_file(run.trace_file()).find(" program  TIVOR.EXE"), std::string::npos);
}

// The places where the trace once misled: a file left by an earlier program than the
// one just run, the finishing chain's one test, a program that is not there.
TEST(RunTrace, NamesWhoLeftAFileAndWhatEndedTheFinishingChain) {
  {
    DriverRun run;
    run.scenario("KELB.EXE * touch LOSE.AUX\nLANTERMO.EXE * touch DOMAIN.AUX\n");
    ASSERT_EQ(run.run("1\ny\n").exit_code, 0);
    EXPECT_TRUE(holds_in_order(lines_of(read_file(run.trace_file())),
                               {" program  GORVI.EXE", " exists   LOSE.AUX: yes, left by KELB.EXE",
                                " ending   LOSE.AUX there after GORVI.EXE, left by KELB.EXE: failure clean-up, then "
                                "wipe and stop"}));
  }
  for (const bool polupo : {false, true}) {
    DriverRun run;
    for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"}) run.put(name);
    run.scenario(std::string("DOSKAL.EXE * touch CRTEZ.AUX\n") + (polupo ? "CAVEND.EXE * touch POLUPO.AUX\n" : ""));
    ASSERT_EQ(run.run("3\n").exit_code, 0);
    EXPECT_TRUE(holds_in_order(
        lines_of(read_file(run.trace_file())),
        {" exists   DOMAIN.AUX: yes, there from before the run",
         polupo ? " ending   end of the finishing chain (POLUPO.AUX there after CAVEND.EXE, HOLTUR.EXE run): wipe and stop"
                : " ending   end of the finishing chain (POLUPO.AUX missing after CAVEND.EXE, so HOLTUR.EXE not run): "
                  "wipe and stop"}));
  }
}

TEST(RunTrace, AProgramThatIsNotThereIsNotFound) {
  DriverRun run;
  fs::remove(run.bin() / "TIVOR.EXE");
  fs::remove(run.bin() / "MELDOR.EXE");
  write_file(run.bin() / "MELDOR.EXE", "#!/bin/sh\n");  // found, but not executable
  fs::permissions(run.bin() / "MELDOR.EXE", fs::perms(0644));
  RunOptions options = run.options("0\n");
  options.env["COMSPEC"] = std::nullopt;
  options.env["PATH"] = run.bin().string();
  options.env["KORVANEL_TRACE"] = run.trace_file().string();
  const RunResult result = e2e::run(options);
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_TRUE(holds_in_order(
      lines_of(read_file(run.trace_file())),
      {" program  TIVOR.EXE, tail \" 10 \", text \"   TIVOR.EXE 10 \" (16) by the built-in interpreter (TIVOR.EXE not "
       "found): exit status 1 after ",
       " program  MELDOR.EXE, tail \" 01 \", text \"  MELDOR.EXE 01 \" (16) by the built-in interpreter (" +
           (run.bin() / "MELDOR.EXE").string() + " not executable): exit status 1 after "}));
}

// The standard error output as the trace: what it is, not "No such file or directory".
TEST(RunTrace, DevStderrIsRefusedForWhatItIs) {
  DriverRun run;
  RunOptions options = run.options("0\n");
  options.env["KORVANEL_TRACE"] = "/dev/stderr";  // a pipe to the test
  const RunResult result = e2e::run(options);
  EXPECT_EQ(result.err, "korvanel: cannot write the trace file /dev/stderr (a pipe, not a regular file); the run "
                        "goes on without a trace\n");
  EXPECT_EQ(result.out, prompt_output());
}

}  // namespace
}  // namespace e2e
