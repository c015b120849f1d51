// The driver from the route prompt to its ending, routes 1 and 3 and the prompt's
// answers, with stand-in sibling programs: the whole sequence of command texts, the
// console output, the exit status and the files left.
#include <gtest/gtest.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

void run_cases(const std::vector<RouteCase>& cases) {
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    for (const std::string& name : c.present) run.put(name);
    if (*c.scenario) run.scenario(c.scenario);
    const RunResult result = run.run(c.input);
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, c.exit_code) << result;
    EXPECT_EQ(result.err, c.error_output);
    EXPECT_TRUE(same_texts(run.commands(), c.expected));
    // After a wipe no interchange file is left; the other endings leave them.
    if (!c.expected.empty() && c.expected.back() == kWipe && c.exit_code == 0) {
      for (const std::string& name : run.files())
        EXPECT_FALSE(name.size() > 4 && name.substr(name.size() - 4) == ".AUX") << name;
    }
  }
}

TEST(DriverRoutePrompt, EachAnswerClassTakesItsRoute) { run_cases(route_prompt_cases()); }
TEST(DriverRoute1, EveryBranch) { run_cases(route1_cases()); }
TEST(DriverRoute3, EveryBranch) { run_cases(route3_cases()); }

TEST(DriverConsole, PromptsStandBehindTwoEmptyLinesAndTheAnswersCloseTheirLines) {
  DriverRun run;
  RunResult result = run.run("1\nN\n");
  EXPECT_EQ(result.out, prompt_output() + "Do you wish to continue the processing? (Y/N): ");
  result = run.run("0\n");
  EXPECT_EQ(result.out, prompt_output());
}

TEST(DriverStartUp, RecenicePresentIsDeletedByThePlainCommand) {
  DriverRun run;
  run.put("RECENICE.AUX", "old");
  run.run("0\n");
  Texts expected = kStartUp;
  expected.insert(expected.begin() + 1, "        DEL RECENICE.AUX ");
  EXPECT_TRUE(same_texts(run.commands(), expected));
  EXPECT_FALSE(run.has("RECENICE.AUX"));
}

TEST(DriverStartUp, PackageMarkerIsRewrittenAndTheImmediateStopDeletesNothingElse) {
  DriverRun run;
  run.put("PACKAGE.AUX", std::string(300, 'x'));
  run.put("LOSE.AUX", "kept");
  run.put("OTHER.AUX", "kept");
  run.put("CRTEZ.AUX");
  run.put("DOPUN2.AUX");
  run.put("ILLUS0.LST");
  run.run("0\n");
  EXPECT_EQ(run.contents("PACKAGE.AUX"), "KORVANE     \r\n");
  EXPECT_EQ(run.files(), (std::vector<std::string>{"LOSE.AUX", "OTHER.AUX", "PACKAGE.AUX"}));
}

TEST(DriverEndings, MissingFilesEndingDeletesOnlyWhatTheStepsNamed) {
  DriverRun run;
  run.put("LOSE.AUX");
  run.put("IZVOR.AUX", "grid");
  run.put("TOCKE.AUX", "kept");
  run.put("INPUT.BAU", "kept");
  run.run("3\n");
  EXPECT_EQ(run.files(), (std::vector<std::string>{"INPUT.BAU", "IZVOR.AUX", "PACKAGE.AUX", "TOCKE.AUX"}));
}

TEST(DriverEndings, WipeAndStopLeavesEveryFileNoStepNames) {
  for (const char* input : {"1\nN\n", "2\n"}) {
    SCOPED_TRACE(input);
    DriverRun run;
    run.put("DOC/A.BAY", "a");
    run.put("DOC/B.BAY", "b");
    run.put("DOC/NOTE.AUX", "in a sub-folder");
    run.put("INPUT.BAU", "input");
    run.put("MEASURED.DAT", "points");
    run.put("notes.txt", "mine");
    run.put("results.aux.bak", "mine");
    run.put("LOSE.AUX");
    run.put("RESULT.AUX");
    const RunResult result = run.run(input);
    ASSERT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(run.files(), (std::vector<std::string>{"DOC/", "INPUT.BAU", "MEASURED.DAT", "notes.txt",
                                                    "results.aux.bak"}));
    EXPECT_EQ(run.contents("DOC/A.BAY"), "a");
    EXPECT_EQ(run.contents("DOC/NOTE.AUX"), "in a sub-folder");
    EXPECT_EQ(run.contents("INPUT.BAU"), "input");
    EXPECT_EQ(run.contents("notes.txt"), "mine");
  }
}

}  // namespace
}  // namespace e2e
