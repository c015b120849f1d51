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
  for (const TracerBranchCase& c : tracer_branch_cases()) {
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

TEST(Route2Failures, EachFailurePathEndsAsItShould) {
  for (const Route2FailureCase& c : route2_failure_cases()) {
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
  // Put in place by the last program before the import: the first wipe would remove
  // the link (a folder it leaves).
  struct Case {
    const char* name;
    void (*prepare)(DriverRun&);
    std::string err;
  };
  const Case cases[] = {
      {"a folder in its place", [](DriverRun& run) { fs::create_directory(run.work() / "BLOCKER"); },
       report(220, 6420, "OPEN", "TRACON.AUX")},
      // Only a regular file is written: a device is refused at the open.
      {"a link to a device", [](DriverRun& run) { fs::create_symlink("/dev/full", run.work() / "BLOCKER"); },
       report(220, 6420, "OPEN", "TRACON.AUX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    run.put("MEASURED.DAT", kRoute2Measurements);
    run.scenario(unit_grid_scenario("MEASURED.DAT") + "WELMONT.EXE 1 rename BLOCKER TRACON.AUX\n");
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
