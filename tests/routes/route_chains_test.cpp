// Every route case of the end-to-end tables, run in-process: the driver's main line on
// the in-memory file system, the sibling programs played by the in-memory interpreter
// from the same scenarios. The same command texts, exit status and error report must
// come out as from the real programs.
#include <gtest/gtest.h>

#include <sstream>

#include "app/main_line.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fake_interpreter.h"
#include "tests/support/route_cases.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

using testing::FakeFileSystem;
using testing::FakeInterpreter;

struct InProcessRun {
  InProcessRun(std::string_view scenario, std::string keyboard_text)
      : interpreter(files, scenario), keyboard(std::move(keyboard_text)), console(screen, keyboard),
        context(interpreter, files, console) {}

  int run() { return run_driver(context, errors); }

  FakeFileSystem files;
  FakeInterpreter interpreter;
  StringLineSource keyboard;
  std::ostringstream screen;
  std::ostringstream errors;
  Console console;
  DriverContext context;
};

bool is_interchange_file(const std::string& key) { return key.size() > 4 && key.substr(key.size() - 4) == ".AUX"; }

void run_cases(const std::vector<e2e::RouteCase>& cases) {
  for (const e2e::RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessRun run(c.scenario, c.input);
    for (const std::string& name : c.present) run.files.put(name, "");
    EXPECT_EQ(run.run(), c.exit_code);
    EXPECT_EQ(run.errors.str(), c.error_output);
    EXPECT_EQ(run.interpreter.texts, c.expected);
    if (!c.expected.empty() && c.expected.back() == e2e::kWipe && c.exit_code == 0) {
      for (const auto& [key, contents] : run.files.files) EXPECT_FALSE(is_interchange_file(key)) << key;
    }
  }
}

TEST(RouteChains, RoutePromptAnswers) { run_cases(e2e::route_prompt_cases()); }
TEST(RouteChains, Route1) { run_cases(e2e::route1_cases()); }
TEST(RouteChains, Route3) { run_cases(e2e::route3_cases()); }

TEST(RouteChains, Route2ReadsTheThreeInputsOnceAndWritesOnlyItsOwnFiles) {
  InProcessRun run(e2e::unit_grid_scenario("MEASURED.DAT") + e2e::kRoute2WholeChain, "2\n");
  run.files.put("MEASURED.DAT", e2e::kRoute2Measurements);
  ASSERT_EQ(run.run(), 0) << run.errors.str();
  EXPECT_EQ(run.screen.str(), e2e::prompt_output());
  EXPECT_EQ(run.interpreter.texts,
            e2e::join({e2e::kRoute2Head, e2e::kTracerChainHead, e2e::kTracerDisplays, e2e::kPictureCommands,
                       {"REN VIDEOXXX.AUX ILLUS0.LST", "  MELDOR.EXE 07 "}, e2e::kFinishing}));
  // The measurement file is only read; TRACON.AUX is written once and left for RAFTEL.EXE.
  EXPECT_EQ(run.files.log, (std::vector<std::string>{"write PACKAGE.AUX", "write PACKAGE.AUX", "read DOMAIN.AUX",
                                                      "read MEASURED.DAT", "read IZVOR.AUX", "write TRACON.AUX"}));
  EXPECT_EQ(run.files.contents("TRACON.KEPT"), e2e::kRoute2Tracon);
  EXPECT_EQ(run.files.contents("ILLUS0.LST"), "the picture\r\n");
  EXPECT_EQ(run.files.contents("MEASURED.DAT"), e2e::kRoute2Measurements);
  std::vector<std::string> left;
  for (const auto& [key, contents] : run.files.files) left.push_back(key);
  EXPECT_EQ(left, (std::vector<std::string>{"ILLUS0.LST", "MEASURED.DAT", "TRACON.KEPT"}));
}

TEST(RouteChains, Route2TracerResultBranches) {
  for (const e2e::TracerBranchCase& c : e2e::tracer_branch_cases()) {
    SCOPED_TRACE(c.name);
    InProcessRun run(e2e::unit_grid_scenario("MEASURED.DAT") + c.scenario, "2\n");
    run.files.put("MEASURED.DAT", e2e::kRoute2Measurements);
    ASSERT_EQ(run.run(), 0) << run.errors.str();
    EXPECT_EQ(run.interpreter.texts, e2e::join({e2e::kRoute2Head, c.tail}));
    EXPECT_FALSE(run.files.has("ILLUS0.LST"));
  }
}

TEST(RouteChains, Route2FailurePaths) {
  for (const e2e::Route2FailureCase& c : e2e::route2_failure_cases()) {
    SCOPED_TRACE(c.name);
    InProcessRun run(c.scenario + "RAFTEL.EXE * touch REZUL.AUX\n", "2\n" + c.input);
    if (!c.args.empty()) run.context.first_argument = c.args.front();
    if (!c.measurements.empty()) run.files.put("MEASURED.DAT", c.measurements);
    EXPECT_EQ(run.run(), c.exit_code);
    EXPECT_EQ(run.screen.str(), e2e::prompt_output() + c.out);
    EXPECT_EQ(run.errors.str(), c.err);
    EXPECT_EQ(run.interpreter.texts, e2e::join({e2e::kRoute2Head, c.tail}));
    // Whatever the path, the measurement file is never written or deleted.
    for (const std::string& operation : run.files.log) {
      if (operation.find("MEASURED.DAT") != std::string::npos) {
        EXPECT_EQ(operation, "read MEASURED.DAT");
      }
    }
    if (!c.measurements.empty()) {
      EXPECT_EQ(run.files.contents("MEASURED.DAT"), c.measurements);
    }
  }
}

// The run stops at the command whose program ended by Ctrl-C, with nothing more on the
// screen or in the files; any other end of a program leaves the route to its files.
TEST(RouteChains, AProgramEndedByCtrlCStopsTheRun) {
  for (const e2e::CtrlCCase& c : e2e::ctrl_c_cases()) {
    SCOPED_TRACE(c.name);
    InProcessRun run(c.scenario, c.input);
    EXPECT_EQ(run.run(), c.stopped ? kStoppedByCtrlC : 0);
    EXPECT_EQ(run.errors.str(), "");
    EXPECT_EQ(run.interpreter.texts, c.expected);
    std::vector<std::string> left;
    for (const auto& [key, contents] : run.files.files) left.push_back(key);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(run.screen.str(), c.out);
  }
}

}  // namespace
}  // namespace korvanel
