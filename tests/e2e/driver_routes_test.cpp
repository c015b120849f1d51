// The driver from the route prompt to its ending, routes 1 and 3 and the prompt's
// answers, with stand-in sibling programs: the whole sequence of command texts, the
// console output, the exit status and the files left.
#include <gtest/gtest.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

struct RouteCase {
  const char* name;
  std::vector<std::string> present;  // files in the working directory before the run
  const char* scenario;              // what the stand-ins leave behind
  const char* input;                 // the keyboard
  Texts expected;                    // every command text, in order
  int exit_code = 0;
  std::string error_output = {};
};

// The tail that route 2 takes when LANTERMO.EXE leaves no DOMAIN.AUX.
const Texts kRoute2WithoutDomain =
    join({kStartUp, kAfterPrompt, kNewDomainHead, {"LANTERMO.EXE    "}, kFailureCleanup});
const Texts kMissingFiles = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 05 "}});

// Route 1 until the computation cycle, with a domain that LANTERMO.EXE leaves.
const Texts kRoute1ToCycle =
    join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, kDomainPrograms, {"  JORPEL.EXE    "}});
const char* const kDomainLeft = "LANTERMO.EXE * touch DOMAIN.AUX\n";

std::string report(int location, int number) {
  return "\nKORVANEL(" + std::to_string(location) + ") : run-time error F" + std::to_string(number) +
         ": READ(CON)\n\n";
}

std::vector<RouteCase> route_prompt_cases() {
  const Texts stop = kStartUp;
  return {
      {"zero stops at once", {}, "", "0\n", stop},
      {"negative stops at once", {}, "", "-2\n", stop},
      {"leading comma leaves 0", {}, "", ",3\n", stop},
      {"leading slash leaves 0", {}, "", "/3\n", stop},
      {"three", {}, "", "3\n", kMissingFiles},
      {"three between blanks", {}, "", "   3   \n", kMissingFiles},
      {"three, comma, another number", {}, "", "3,1\n", kMissingFiles},
      {"three and words", {}, "", "3 or so I think\n", kMissingFiles},
      {"repeat form", {}, "", "2*3\n", kMissingFiles},
      {"base form", {}, "", "16#3\n", kMissingFiles},
      {"two", {}, "", "2\n", kRoute2WithoutDomain},
      {"empty line, then two", {}, "", "\n\n2\n", kRoute2WithoutDomain},
      {"four runs route 2", {}, "", "4\n", kRoute2WithoutDomain},
      {"ninety-nine runs route 2", {}, "", "99\n", kRoute2WithoutDomain},
      {"one", {}, "", "1\ny\n",
       join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"a real", {}, "", "3.0\n", stop, 1, report(61, 6101)},
      {"letters", {}, "", "abc\n", stop, 1, report(61, 6101)},
      {"too large", {}, "", "2147483648\n", stop, 1, report(61, 6100)},
      {"end of input", {}, "", "", stop, 1, report(61, 6501)},
      {"only empty lines, then the end", {}, "", "\n\n", stop, 1, report(61, 6501)},
  };
}

std::vector<RouteCase> route1_cases() {
  const Texts ask = join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra});
  const Texts first_pass_fails = join({kCyclePass, kCycleRepeat});
  return {
      {"answer N wipes and stops", {}, "", "1\nN\n", join({ask, {kWipe}})},
      {"answer n wipes and stops", {}, "", "1\nno thanks\n", join({ask, {kWipe}})},
      {"empty answer goes on", {}, "", "1\n\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"blank answer goes on", {}, "", "1\n N\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"other answer goes on", {}, "", "1\nx\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"end of input at the question", {}, "", "1\n", ask, 1, report(130, 6501)},
      {"LOSE.AUX after GORVI.EXE", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nGORVI.EXE * touch LOSE.AUX\n",
       "1\nY\n", join({ask, {"LANTERMO.EXE    ", "   GORVI.EXE    "}, kFailureCleanup})},
      {"SLOJ.AUX at the route 1 step", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nWELMONT.EXE * touch SLOJ.AUX\n",
       "1\nY\n", join({ask, kDomainPrograms, {kWipe}})},
      {"LOSE.AUX after JORPEL.EXE", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nJORPEL.EXE * touch LOSE.AUX\n",
       "1\nY\n", join({kRoute1ToCycle, kFailureCleanup})},
      {"no CRTEZ.AUX after DOSKAL.EXE", {}, kDomainLeft, "1\nY\n",
       join({kRoute1ToCycle, kCyclePass, {"  DOSKAL.EXE    ", kWipe}})},
      {"CRTEZ.AUX at the cycle's entry", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nJORPEL.EXE * touch CRTEZ.AUX\n", "1\nY\n",
       join({kRoute1ToCycle, kEntryDisplay, kCyclePass, {"  DOSKAL.EXE    ", kWipe}})},
      {"cycle passes once, displays, no CRTEZB.AUX, no POLUPO.AUX", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n", "1\nY\n",
       join({kRoute1ToCycle, kCyclePass, kResultDisplays, kFinishingHead, {kWipe}})},
      {"cycle repeats once, CRTEZB.AUX and POLUPO.AUX left", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n"
       "PEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\n",
       "1\nY\n",
       join({kRoute1ToCycle, first_pass_fails, kCyclePass, kResultDisplays, {"VERNO3.EXE "}, kFinishingHead,
             {"  HOLTUR.EXE    ", kWipe}})},
      {"cycle repeats three times", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\nZINFOL.EXE 2 touch LOSE.AUX\n"
       "ZINFOL.EXE 3 touch LOSE.AUX\n",
       "1\nY\n",
       join({kRoute1ToCycle, first_pass_fails, first_pass_fails, first_pass_fails, kCyclePass,
             {"  DOSKAL.EXE    ", kWipe}})},
  };
}

std::vector<RouteCase> route3_cases() {
  const std::vector<std::string> domain = {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"};
  const Texts rerun = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes});
  return {
      {"no domain files", {}, "", "3\n", kMissingFiles},
      {"DOMAIN.AUX missing", {"IZVOR.AUX", "SLOJ.AUX"}, "", "3\n", kMissingFiles},
      {"IZVOR.AUX missing", {"DOMAIN.AUX", "SLOJ.AUX"}, "", "3\n", kMissingFiles},
      {"SLOJ.AUX missing", {"DOMAIN.AUX", "IZVOR.AUX"}, "", "3\n", kMissingFiles},
      {"PRODAT.AUX present: ZINFOL.EXE first", {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "PRODAT.AUX"}, "",
       "3\n", join({rerun, {"  ZINFOL.EXE    ", "  DOSKAL.EXE    ", kWipe}})},
      {"PRODAT.AUX absent: YANDER.EXE, then ZINFOL.EXE", domain, "", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    ", "  DOSKAL.EXE    ", kWipe}})},
      {"repeat runs the whole cycle", domain, "ZINFOL.EXE 1 touch LOSE.AUX\n", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kCycleRepeat, kCyclePass,
             {"  DOSKAL.EXE    ", kWipe}})},
      {"POLUPO.AUX left over is deleted before CAVEND.EXE",
       {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "POLUPO.AUX"}, "DOSKAL.EXE * touch CRTEZ.AUX\n",
       "3\n", join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kResultDisplays, kFinishingHead, {kWipe}})},
      {"POLUPO.AUX left by CAVEND.EXE", domain,
       "DOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\n", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kResultDisplays, {"VERNO3.EXE "}, kFinishingHead,
             {"  HOLTUR.EXE    ", kWipe}})},
  };
}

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
