// The tools that the end-to-end tests stand on: the stand-in sibling program, the
// recording interpreter krec, and the run helper. A fault here would make the driver's
// end-to-end tests pass or fail for the wrong reason.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

namespace fs = std::filesystem;
using e2e::RunOptions;
using e2e::RunResult;

class testtools : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(work);
    bin = e2e::install_standins(scratch.path(), e2e::all_sibling_programs());
  }

  RunResult standin(const std::string& name, std::vector<std::string> args = {}) {
    RunOptions options;
    options.program = bin / name;
    options.args = std::move(args);
    options.working_dir = work;
    return e2e::run(options);
  }

  RunOptions krec_options(std::vector<std::string> args) {
    RunOptions options;
    options.program = e2e::krec_binary();
    options.args = std::move(args);
    options.working_dir = work;
    options.env = {{"KREC_LOG", krec_log.string()},
                   {"PATH", e2e::path_with_first(bin)},
                   {"COMSPEC", std::nullopt}};
    return options;
  }

  RunResult krec(const std::string& text) { return e2e::run(krec_options({"/c", text})); }

  e2e::ScratchDir scratch;
  fs::path work = scratch / "work";
  fs::path bin;
  fs::path krec_log = scratch / "krec.log";
};

TEST_F(testtools, StandinCarriesOutTheActionsOfEachCallInOrder) {
  e2e::write_scenario(work,
                      "# GORVI.EXE leaves its failure mark on the second call only\n"
                      "GORVI.EXE 1 touch DOMAIN.AUX\n"
                      "GORVI.EXE 1 write NOTE.AUX  two  blanks \n"
                      "\n"
                      "gorvi.exe\t2   touch LOSE.AUX\n"
                      "GORVI.EXE 2 print second call\n"
                      "GORVI.EXE 2 exit 7\n"
                      "GORVI.EXE 2 touch NEVER.AUX\n"
                      "GORVI.EXE * append EVERY.AUX call\n"
                      "MELDOR.EXE * touch MELDOR.AUX\n");

  const RunResult first = standin("GORVI.EXE");
  EXPECT_EQ(first.exit_code, 0) << first;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(e2e::read_file(work / "NOTE.AUX"), " two  blanks \r\n");
  EXPECT_EQ(e2e::read_file(work / "EVERY.AUX"), "call\r\n");
  EXPECT_FALSE(fs::exists(work / "LOSE.AUX"));

  const RunResult second = standin("GORVI.EXE", {"01"});
  EXPECT_EQ(second.exit_code, 7) << second;
  EXPECT_EQ(second.out, "second call\n");
  EXPECT_TRUE(fs::exists(work / "LOSE.AUX"));
  EXPECT_FALSE(fs::exists(work / "NEVER.AUX")) << "exit ends the call";
  EXPECT_EQ(e2e::read_file(work / "EVERY.AUX"), "call\r\n");

  const RunResult third = standin("GORVI.EXE", {"-D", "x"});
  EXPECT_EQ(third.exit_code, 0) << third;
  EXPECT_EQ(third.out, "");
  EXPECT_EQ(e2e::read_file(work / "EVERY.AUX"), "call\r\ncall\r\n");

  EXPECT_EQ(e2e::list_package_files(work),
            (std::vector<std::string>{"DOMAIN.AUX", "EVERY.AUX", "LOSE.AUX", "NOTE.AUX"}));
  EXPECT_TRUE(e2e::same_texts(e2e::read_standin_log(work),
                              {"GORVI.EXE", "GORVI.EXE 01", "GORVI.EXE -D x"}));
}

TEST_F(testtools, StandinCopiesRenamesRemovesAndTouchKeepsContents) {
  e2e::write_scenario(work,
                      "RAFTEL.EXE 1 write A.AUX alpha\n"
                      "RAFTEL.EXE 1 copy A.AUX B.AUX\n"
                      "RAFTEL.EXE 1 rename A.AUX C.AUX\n"
                      "RAFTEL.EXE 1 remove MISSING.AUX\n"
                      "RAFTEL.EXE 1 touch B.AUX\n"
                      "RAFTEL.EXE 2 remove B.AUX\n"
                      "RAFTEL.EXE 2 write C.AUX\n");

  EXPECT_EQ(standin("RAFTEL.EXE").exit_code, 0);
  EXPECT_EQ(e2e::list_package_files(work), (std::vector<std::string>{"B.AUX", "C.AUX"}));
  EXPECT_EQ(e2e::read_file(work / "B.AUX"), "alpha\r\n");
  EXPECT_EQ(e2e::read_file(work / "C.AUX"), "alpha\r\n");

  EXPECT_EQ(standin("RAFTEL.EXE").exit_code, 0);
  EXPECT_EQ(e2e::list_package_files(work), (std::vector<std::string>{"C.AUX"}));
  EXPECT_EQ(e2e::read_file(work / "C.AUX"), "\r\n") << "an empty text is one empty record";
}

TEST_F(testtools, StandinNameIsArgv0UpperCasedAndWithoutScenarioItOnlyLogs) {
  fs::create_symlink(e2e::standin_binary(), bin / "meldor.exe");

  const RunResult plain = standin("meldor.exe", {"01"});
  EXPECT_EQ(plain.exit_code, 0) << plain;
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(e2e::list_package_files(work), std::vector<std::string>{});
  EXPECT_TRUE(e2e::same_texts(e2e::read_standin_log(work), {"MELDOR.EXE 01"}));

  e2e::write_scenario(work, "Meldor.Exe * exit 5\n");
  EXPECT_EQ(standin("meldor.exe").exit_code, 5);
  EXPECT_EQ(standin("MELDOR.EXE").exit_code, 5);
}

TEST_F(testtools, StandinEndsByTheNamedSignalWithoutLeavingACoreFile) {
  const struct {
    const char* name;
    int expected;
  } cases[] = {{"SEGV", SIGSEGV}, {"SIGKILL", SIGKILL}, {"term", SIGTERM}, {"INT", SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::write_scenario(work, std::string("ZINFOL.EXE * signal ") + c.name + "\n");
    const RunResult result = standin("ZINFOL.EXE");
    EXPECT_EQ(result.signal, c.expected) << result;
    EXPECT_FALSE(result.timed_out);
  }
  EXPECT_EQ(e2e::list_package_files(work), std::vector<std::string>{});
}

TEST_F(testtools, StandinReportsABrokenScenarioOnEveryCall) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"GORVI.EXE first touch A.AUX", "standin.scn line 2: call must be a number from 1 or *"},
      {"GORVI.EXE 0 touch A.AUX", "standin.scn line 2: call must be a number from 1 or *"},
      {"GORVI.EXE 1 frobnicate A.AUX", "standin.scn line 2: unknown action \"frobnicate\""},
      {"GORVI.EXE 1 copy A.AUX", "standin.scn line 2: copy needs 2 argument(s)"},
      {"GORVI.EXE 1 touch A.AUX B.AUX", "standin.scn line 2: too many arguments for touch"},
      {"GORVI.EXE * exit 256", "exit needs a status from 0 to 255, not 256"},
      {"GORVI.EXE * signal BOGUS", "unknown signal BOGUS"},
      {"GORVI.EXE * copy MISSING.AUX B.AUX", "cannot copy MISSING.AUX to B.AUX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    e2e::write_scenario(work, std::string("# for another program\n") + c.line + "\n");
    const RunResult result = standin("GORVI.EXE");
    EXPECT_EQ(result.exit_code, 99) << result;
    EXPECT_EQ(result.err.rfind("standin: ", 0), 0u) << result;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result;
  }
}

TEST_F(testtools, KrecRecordsEachCommandTextByteForByte) {
  const std::vector<std::string> texts = {
      "  MELDOR.EXE 01 ",
      "   TIVOR.EXE 10 ",
      "TIVOR.EXE    00 ",
      "VERNO2.EXE ",
      "QUIMBATE.EXE  ",
      "KELB.EXE             ",
      "IF EXIST *.AUX DEL *.AUX ",
      "        DEL RECENICE.AUX ",
      "  DIR>SADA.AUX DOC\\*.BAY ",
      "",
  };
  for (const std::string& text : texts) {
    const RunResult result = krec(text);
    EXPECT_FALSE(result.timed_out) << e2e::visible(text);
    EXPECT_EQ(result.signal, 0) << e2e::visible(text);
  }

  std::string expected_bytes;
  for (const std::string& text : texts) expected_bytes += text + "\n";
  EXPECT_EQ(e2e::read_file(krec_log), expected_bytes);
  EXPECT_TRUE(e2e::same_texts(e2e::read_recorded_commands(krec_log), texts));
  // The built-in interpreter skips the leading blanks and finds the stand-ins on PATH.
  EXPECT_TRUE(e2e::same_texts(e2e::read_standin_log(work),
                              {"MELDOR.EXE 01", "TIVOR.EXE 10", "TIVOR.EXE 00", "VERNO2.EXE",
                               "QUIMBATE.EXE", "KELB.EXE"}));
}

TEST_F(testtools, KrecCarriesTheTextOutWithTheBuiltInInterpreterAndExitsWithItsResult) {
  e2e::write_file(work / "X.AUX", "");
  e2e::write_file(work / "KEEP.AUX", "");
  e2e::write_scenario(work, "JORPEL.EXE * exit 3\n");

  RunResult result = krec("IF EXIST X.AUX DEL X.AUX");
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(e2e::list_package_files(work), std::vector<std::string>{"KEEP.AUX"});

  result = krec("  JORPEL.EXE    ");
  EXPECT_EQ(result.exit_code, 3) << result;
  EXPECT_TRUE(e2e::same_texts(e2e::read_standin_log(work), {"JORPEL.EXE"}));

  RunOptions unrecorded = krec_options({"/c", "DEL KEEP.AUX"});
  unrecorded.env["KREC_LOG"] = std::nullopt;
  result = e2e::run(unrecorded);
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(e2e::list_package_files(work), std::vector<std::string>{});
  EXPECT_TRUE(e2e::same_texts(e2e::read_recorded_commands(krec_log),
                              {"IF EXIST X.AUX DEL X.AUX", "  JORPEL.EXE    "}));
}

TEST_F(testtools, KrecRefusesAnyOtherArgumentListAndRecordsNothing) {
  e2e::write_file(work / "X.AUX", "");
  const std::vector<std::vector<std::string>> cases = {
      {}, {"/c"}, {"/c", "DEL X.AUX", "extra"}, {"-c", "DEL X.AUX"}, {"/k", "DEL X.AUX"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult result = e2e::run(krec_options(args));
    EXPECT_EQ(result.exit_code, 1) << result;
    EXPECT_EQ(result.err, "usage: krec /c COMMAND-TEXT\n");
  }
  EXPECT_FALSE(fs::exists(krec_log));
  EXPECT_TRUE(fs::exists(work / "X.AUX"));
}

TEST_F(testtools, RunFeedsStdinSeparatesOutputAndSetsTheEnvironment) {
  RunOptions cat;
  cat.program = "/bin/cat";
  cat.stdin_mode = e2e::Stdin::Bytes;
  cat.stdin_bytes = std::string("2\r\n  two blanks\0NUL", 19);
  RunResult result = e2e::run(cat);
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, cat.stdin_bytes);

  cat.stdin_mode = e2e::Stdin::DevNull;
  result = e2e::run(cat);
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, "");

  cat.stdin_mode = e2e::Stdin::Closed;
  result = e2e::run(cat);
  EXPECT_NE(result.exit_code, 0) << "cat on a closed descriptor 0 fails: " << result;

  ::setenv("COMSPEC", "from-the-test-binary", 1);
  RunOptions sh;
  sh.program = "/bin/sh";
  sh.args = {"-c", "printf '%s|%s|' \"$KREC_LOG\" \"${COMSPEC-unset}\"; pwd; printf err >&2; exit 4"};
  sh.working_dir = work;
  sh.env = {{"KREC_LOG", "/a b/krec.log"}, {"COMSPEC", std::nullopt}};
  result = e2e::run(sh);
  ::unsetenv("COMSPEC");
  EXPECT_EQ(result.exit_code, 4) << result;
  EXPECT_EQ(result.out, "/a b/krec.log|unset|" + fs::canonical(work).string() + "\n");
  EXPECT_EQ(result.err, "err");

  RunOptions missing;
  missing.program = bin / "NOT-THERE.EXE";
  EXPECT_THROW(e2e::run(missing), std::runtime_error);
}

TEST_F(testtools, RunKillsTheProgramAndWhatItStartedAtTheTimeLimit) {
  e2e::write_scenario(work, "HOLTUR.EXE * print started\nHOLTUR.EXE * sleep 30\n");
  RunOptions through_krec = krec_options({"/c", "  HOLTUR.EXE    "});
  through_krec.timeout = std::chrono::milliseconds(500);
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = e2e::run(through_krec);
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_TRUE(result.timed_out) << result;
  EXPECT_FALSE(result.exited());
  EXPECT_EQ(result.signal, SIGKILL) << result;
  EXPECT_EQ(result.out, "started\n") << "output written before the kill is kept";
  // Had only krec been killed, the sleeping stand-in would hold the output open and the
  // helper would wait out its grace period of 2 s.
  EXPECT_LT(took, std::chrono::milliseconds(1900)) << "the sleeping stand-in was killed with krec";
}

}  // namespace
