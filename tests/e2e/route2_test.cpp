// Route 2 from the prompt to its end: the domain programs leave DOMAIN.AUX and
// IZVOR.AUX, the driver imports the user's measurement file and writes TRACON.AUX,
// the tracer result chain and the finishing chain follow.
#include <gtest/gtest.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

class Route2 : public ::testing::Test {
 protected:
  DriverRun run;
  void SetUp() override { run.put("MEASURED.DAT", kRoute2Measurements); }
  void chain(const std::string& more) { run.scenario(unit_grid_scenario("MEASURED.DAT") + more); }
};

TEST_F(Route2, WholeRunWritesTraconAndKeepsThePictureAsIllus0) {
  chain(kRoute2WholeChain);
  const RunResult result = run.run("2\n");
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, prompt_output());
  EXPECT_TRUE(same_texts(run.commands(), join({kRoute2Head, kTracerChainHead, kTracerDisplays, kPictureCommands,
                                               {"REN VIDEOXXX.AUX ILLUS0.LST", "  MELDOR.EXE 07 "}, kFinishing})));
  EXPECT_EQ(run.contents("tracon.kept"), kRoute2Tracon);
  EXPECT_EQ(run.contents("ILLUS0.LST"), "the picture\r\n");
  EXPECT_EQ(run.contents("MEASURED.DAT"), kRoute2Measurements);
  EXPECT_EQ(run.files(), (std::vector<std::string>{"ILLUS0.LST", "MEASURED.DAT", "tracon.kept"}));
}

TEST_F(Route2, EachBranchOfTheTracerResultChain) {
  struct Case {
    const char* name;
    const char* scenario;
    Texts tail;
  };
  const Case cases[] = {
      {"no REZUL.AUX after RAFTEL.EXE", "", {"  RAFTEL.EXE    ", kWipe}},
      {"no CRTEZ.AUX after DOSKAL.EXE", "RAFTEL.EXE * touch REZUL.AUX\n", join({kTracerChainHead, {kWipe}})},
      {"no CRTEZB.AUX after PEMRUD.EXE", "RAFTEL.EXE * touch REZUL.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n",
       join({kTracerChainHead, kTracerDisplays, kFinishing})},
      {"no VIDEOXXX.AUX after QUIMBATE.EXE -D",
       "RAFTEL.EXE * touch REZUL.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\n",
       join({kTracerChainHead, kTracerDisplays, kPictureCommands, kFinishing})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun each;
    each.put("MEASURED.DAT", kRoute2Measurements);
    each.scenario(unit_grid_scenario("MEASURED.DAT") + c.scenario);
    const RunResult result = each.run("2\n");
    ASSERT_EQ(result.exit_code, 0) << result;
    EXPECT_TRUE(same_texts(each.commands(), join({kRoute2Head, c.tail})));
    EXPECT_FALSE(each.has("ILLUS0.LST"));
  }
}

TEST_F(Route2, RouteNumbersFromFourUpRunRoute2) {
  chain(kRoute2WholeChain);
  ASSERT_EQ(run.run("99\n").exit_code, 0);
  EXPECT_EQ(run.contents("tracon.kept"), kRoute2Tracon);
}

// The import's failure paths: what the console and standard error show, the exit
// status and where the command sequence stops.
struct FailureCase {
  const char* name;
  std::string scenario;             // the domain programs
  std::string measurements;         // MEASURED.DAT; empty: none
  std::string input;                // the keyboard after the route number
  std::vector<std::string> args;    // the driver's command line
  Texts tail;                       // the commands after the domain programs
  std::string out;                  // the console after the prompt
  std::string err;
  int exit_code;
};


std::string rows(int count, const char* row) {
  std::string text = "heading\n";
  for (int i = 0; i < count; ++i) text += row;
  return text;
}

std::vector<FailureCase> failure_cases() {
  const std::string grid = unit_grid_scenario("MEASURED.DAT");
  const std::string no_point = "No point with a defined concentration    \ninside the frame has been detected.      \n";
  return {
      {"measurement file missing: immediate stop, silently", grid, "", "", {}, {}, "", "", 0},
      {"row error names the line", grid, "heading\nS,1,1,1\nBC,x\n\n  S,junk\nS,2,2,2\nSX 1 2 3\nS,3,3,3\n", "", {},
       {kWipe}, "\n\nIncorrect data in the row:    7.\n", "", 0},
      {"more than 100 points", grid, rows(101, "S,1,1,1\n") + "S,broken\n", "", {},
       join({kTracerChainHead, {kWipe}}), "The number of data cannot exceed:  100\n", "", 0},
      {"no point inside the frame", grid, "heading\nS,-5,-5,1\nS,0,0,1\n", "", {}, {kWipe}, no_point, "", 0},
      {"no point at all", grid, "heading only\n", "", {}, {kWipe}, no_point, "", 0},
      {"blank name: the first argument", unit_grid_scenario(""), kRoute2Measurements, "",
       {"MEASURED.DAT"}, join({kTracerChainHead, {kWipe}}), "", "", 0},
      {"blank name: asked for, an empty answer asks again", unit_grid_scenario("   "),
       kRoute2Measurements, "\n  MEASURED.DAT  \n", {}, join({kTracerChainHead, {kWipe}}),
       "File name missing or blank - please enter file name\nUNIT 13? "
       "File name missing or blank - please enter file name\nUNIT 13? ",
       "", 0},
      {"blank name: end of input stops at once", unit_grid_scenario(""), kRoute2Measurements, "", {}, {},
       "File name missing or blank - please enter file name\nUNIT 13? ", "", 0},
      {"DOMAIN.AUX record 2 malformed",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 x 1 0 1\n", kRoute2Measurements,
       "", {}, {}, "", report(151, 6101, "READ", "DOMAIN.AUX"), 1},
      {"DOMAIN.AUX ends before record 3",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n", kRoute2Measurements,
       "", {}, {}, "", report(152, 6501, "READ", "DOMAIN.AUX"), 1},
      {"IZVOR.AUX missing", unit_grid_scenario("MEASURED.DAT", 1) + "BARDIX.EXE * remove IZVOR.AUX\n", kRoute2Measurements, "",
       {}, {}, "", report(211, 6416, "OPEN", "IZVOR.AUX"), 1},
      {"IZVOR.AUX record 1 short: wipe and stop, no message",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n"
       "LANTERMO.EXE * append DOMAIN.AUX 0 0 0\nBARDIX.EXE * write IZVOR.AUX 10 10 0 0.0 9.0\n",
       kRoute2Measurements, "", {}, {kWipe}, "", "", 0},
      {"IZVOR.AUX record 2 missing",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n"
       "LANTERMO.EXE * append DOMAIN.AUX 0 0 0\nBARDIX.EXE * write IZVOR.AUX 10 10 0 0.0 9.0 0.0\n",
       kRoute2Measurements, "", {}, {}, "", report(214, 6501, "READ", "IZVOR.AUX"), 1},
      {"IZVOR.AUX code group with a letter", unit_grid_scenario("MEASURED.DAT", 1) + "BARDIX.EXE * append IZVOR.AUX 11x\n",
       kRoute2Measurements, "", {}, {}, "", report(216, 6101, "READ", "IZVOR.AUX"), 1},
      {"IZVOR.AUX code groups missing", unit_grid_scenario("MEASURED.DAT", 1), kRoute2Measurements, "", {}, {}, "",
       report(216, 6501, "READ", "IZVOR.AUX"), 1},
  };
}

TEST(Route2Failures, EachFailurePathEndsAsItShould) {
  for (const FailureCase& c : failure_cases()) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    if (!c.measurements.empty()) run.put("MEASURED.DAT", c.measurements);
    run.scenario(c.scenario + "RAFTEL.EXE * touch REZUL.AUX\n");
    const RunResult result = run.run("2\n" + c.input, c.args);
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, c.exit_code) << result;
    EXPECT_EQ(visible(result.out), visible(prompt_output() + c.out));
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(same_texts(run.commands(), join({kRoute2Head, c.tail})));
    if (!c.measurements.empty()) {
      EXPECT_EQ(run.contents("MEASURED.DAT"), c.measurements);
    }
  }
}

TEST(Route2Failures, TraconThatCannotBeWrittenIsARunTimeError) {
  struct Case {
    const char* name;
    void (*prepare)(DriverRun&);
    std::string err;
  };
  const Case cases[] = {
      {"a folder in its place", [](DriverRun& run) { fs::create_directory(run.work() / "TRACON.AUX"); },
       report(220, 6420, "OPEN", "TRACON.AUX")},
      // Only a regular file is written: a device is refused at the open.
      {"a link to a device", [](DriverRun& run) { fs::create_symlink("/dev/full", run.work() / "TRACON.AUX"); },
       report(220, 6420, "OPEN", "TRACON.AUX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    run.put("MEASURED.DAT", kRoute2Measurements);
    run.scenario(unit_grid_scenario("MEASURED.DAT"));
    c.prepare(run);
    const RunResult result = run.run("2\n");
    EXPECT_EQ(result.exit_code, 1) << result;
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(same_texts(run.commands(), kRoute2Head));
    EXPECT_EQ(run.contents("MEASURED.DAT"), kRoute2Measurements);
    EXPECT_TRUE(run.has("DOMAIN.AUX"));  // nothing deleted on that path
  }
}

}  // namespace
}  // namespace e2e
