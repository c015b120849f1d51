// The run trace's lines: what each step looks like, and why an ending was taken, told
// from the steps before it.
#include "driver/run_trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <vector>

#include "driver/driver.h"

namespace korvanel {
namespace {

using namespace std::chrono_literals;

struct Trace {
  std::vector<std::string> lines;
  std::chrono::nanoseconds now = 0ns;
  RunTrace trace{[this](std::string_view line) { lines.emplace_back(line); }, [this] { return now; }};

  // The ending line of a run made of `steps`.
  std::string ending_after(const std::function<void(RunTrace&)>& steps, Ending ending) {
    steps(trace);
    trace.ending_reached(ending);
    return lines.back();
  }
};

void program(RunTrace& trace, std::string_view text) { trace.command_ran(text, "krec", 0, 2ms); }

TEST(RunTrace, OneLinePerStepWithTheTimeAndItsKind) {
  Trace t;
  const std::string first_argument = "POINTS.DAT";
  t.trace.started("korvanel 1.0.0", "/home/ana/package", &first_argument);
  t.now = 1500us;
  t.trace.command_ran("IF EXIST ILLUS0.LST DEL ILLUS0.LST", "the built-in interpreter", 0, 120us);
  t.trace.command_ran("  DIR>SADA.AUX DOC\\*.BAY ", "the built-in interpreter", 1, 300us);
  t.now = 2s + 4ms;
  t.trace.command_ran("   TIVOR.EXE 10 ", "/usr/bin/dosrun", 0x0203, 1234ms);
  t.trace.existence_tested("RECENICE.AUX", false);
  t.trace.file_opened_for_writing("PACKAGE.AUX", true);
  t.trace.file_opened_for_reading("POINTS.DAT", FileSystem::OpenError::Missing);
  t.trace.file_opened_for_reading("IZVOR.AUX", FileSystem::OpenError::Other);
  t.trace.file_removed("TRACON.AUX", true);
  t.trace.record_written("");
  t.trace.record_written(" Enter 1,2,3, or 0: ");
  t.trace.keyboard_bytes_read("\t2 \"x\"\n");
  t.trace.chain_entered(Chain::FailureCleanup);
  t.trace.import_ended("TRACON.AUX written: 7 points read from P.DAT, 6 inside the 4 x 2 grid");
  t.trace.runtime_error_reported("\nKORVANEL(61) : run-time error F6501: READ(CON)\n\n");
  t.trace.exited(1);
  const std::vector<std::string> expected = {
      "  0.000 start    korvanel 1.0.0 in /home/ana/package, first argument \"POINTS.DAT\"",
      "  0.002 command  \"IF EXIST ILLUS0.LST DEL ILLUS0.LST\" (34) by the built-in interpreter: exit status 0 after 0.1 ms",
      "  0.002 command  \"  DIR>SADA.AUX DOC\\*.BAY \" (25) by the built-in interpreter: exit status 1 after 0.3 ms",
      "  2.004 program  TIVOR.EXE, tail \" 10 \", text \"   TIVOR.EXE 10 \" (16) by /usr/bin/dosrun: "
      "ended by signal 3 after 1.234 s",
      "  2.004 exists   RECENICE.AUX: no",
      "  2.004 file     PACKAGE.AUX: opened for writing",
      "  2.004 file     POINTS.DAT: missing, not opened for reading",
      "  2.004 file     IZVOR.AUX: cannot be opened for reading",
      "  2.004 file     TRACON.AUX: deleted",
      "  2.004 screen   \"Enter 1,2,3, or 0: \"",
      "  2.004 keyboard \"\\t2 \\\"x\\\"\" at \"Enter 1,2,3, or 0: \"",
      "  2.004 chain    failure clean-up",
      "  2.004 import   TRACON.AUX written: 7 points read from P.DAT, 6 inside the 4 x 2 grid",
      "  2.004 error    KORVANEL(61) : run-time error F6501: READ(CON)",
      "  2.004 exit     status 1",
  };
  EXPECT_EQ(t.lines, expected);
}

// A line is told when its line feed is read; a line the driver stopped reading (a
// read that found an error) with the step that follows.
TEST(RunTrace, KeyboardLinesAsTheDriverReadThem) {
  const struct {
    std::vector<std::string> reads;  // as the keyboard handed them over; "" for the end
    std::vector<std::string> lines;
  } cases[] = {
      {{"1", "\n"}, {"keyboard \"1\" at \"Enter 1,2,3, or 0: \""}},
      {{"1 with words\r\n"}, {"keyboard \"1 with words\" at \"Enter 1,2,3, or 0: \""}},
      {{"\n", "2\n"}, {"keyboard \"\" at \"Enter 1,2,3, or 0: \"", "keyboard \"2\" at \"Enter 1,2,3, or 0: \""}},
      {{"a"}, {"keyboard \"a\", read no further at \"Enter 1,2,3, or 0: \"", "exit     status 1"}},
      {{std::string(300, 'x') + "\n"},
       {"keyboard \"" + std::string(200, 'x') + "\" (the first 200 of 300 characters) at \"Enter 1,2,3, or 0: \""}},
      {{"3", ""}, {"keyboard \"3\" at \"Enter 1,2,3, or 0: \"", "keyboard end of input at \"Enter 1,2,3, or 0: \""}},
      {{""}, {"keyboard end of input at \"Enter 1,2,3, or 0: \""}},
  };
  for (const auto& c : cases) {
    Trace t;
    t.trace.record_written(" Enter 1,2,3, or 0: ");
    for (const std::string& bytes : c.reads) {
      if (bytes.empty())
        t.trace.keyboard_ended(LineSource::Status::End);
      else
        t.trace.keyboard_bytes_read(bytes);
    }
    if (c.lines.back().starts_with("exit")) t.trace.exited(1);
    std::vector<std::string> lines(t.lines.begin() + 1, t.lines.end());
    for (std::string& line : lines) line = line.substr(8);  // the time
    EXPECT_EQ(lines, c.lines) << c.reads.front();
  }
}

// Names reach the trace as the file system and the environment hold them: a control
// character in one is escaped, so that every step stays one line of the trace.
TEST(RunTrace, ControlCharactersInNamesAndTextsAreEscaped) {
  Trace t;
  const std::string first_argument = "P\x1b[2J.DAT";
  t.trace.started("korvanel 1.0.0", "/home/ana/pack\nage\r", &first_argument);
  t.trace.command_ran("  RAFTEL\x01.EXE\t", "/opt/bin/run\nme", 0, 1ms);
  t.trace.existence_tested("A\x7f\x01.AUX", true);
  t.trace.import_ended("no measurement file opened (\"A\tB\" named in DOMAIN.AUX)");
  t.trace.keyboard_bytes_read(std::string("1\0\n", 3));
  const std::vector<std::string> expected = {
      "  0.000 start    korvanel 1.0.0 in /home/ana/pack\\nage\\r, first argument \"P\\x1b[2J.DAT\"",
      "  0.000 program  RAFTEL\\x01.EXE, tail \"\\t\", text \"  RAFTEL\\x01.EXE\\t\" (14) by /opt/bin/run\\nme: exit "
      "status 0 after 1.0 ms",
      "  0.000 exists   A\\x7f\\x01.AUX: yes",
      "  0.000 import   no measurement file opened (\"A\\tB\" named in DOMAIN.AUX)",
      "  0.000 keyboard \"1\\x00\"",
  };
  EXPECT_EQ(t.lines, expected);
}

TEST(RunTrace, StatusesInWords) {
  const struct {
    std::int32_t status;
    bool dos_program;
    const char* words;
  } cases[] = {
      {0, false, "exit status 0"},
      {5, false, "exit status 5"},
      {0x0102, false, "ended by Ctrl-C (signal 2)"},
      {0x0209, false, "ended by signal 9"},
      {-1, false, "not started"},
      // A DOS program's exit word: type 1 is its break, whatever its low byte.
      {0x0100, true, "ended by Ctrl-C (the DOS break)"},
      {0x0102, true, "ended by Ctrl-C (the DOS break)"},
      {0x0007, true, "exit status 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_status(c.status, c.dos_program), c.words) << c.status;
  EXPECT_EQ(signal_exit_text(SIGINT), "ended by signal 2 (Ctrl-C)");
  EXPECT_EQ(signal_exit_text(SIGTERM), "ended by signal 15 (SIGTERM)");
  EXPECT_EQ(signal_exit_text(SIGHUP), "ended by signal 1 (SIGHUP)");
  EXPECT_EQ(signal_exit_text(SIGUSR1), "ended by signal 10");
}

// The time column is made with integers (a signal handler writes it too): it must read
// as the seconds rounded to milliseconds, right-aligned in seven columns.
TEST(RunTrace, TheTimeColumn) {
  const struct {
    std::chrono::nanoseconds elapsed;
    const char* column;
  } cases[] = {
      {0ns, "  0.000"},         {499999ns, "  0.000"},     {500000ns, "  0.001"}, {2310ms, "  2.310"},
      {999999500us, "1000.000"}, {123456789ms, "123456.789"}, {-5ms, "  0.000"},
  };
  for (const auto& c : cases) {
    char out[24];
    const std::size_t length = time_column(c.elapsed, out);
    EXPECT_EQ(std::string(out, length), c.column) << c.elapsed.count();
  }
}

// With the tested files watched, a test that finds a file says which program left it
// when that was not the program just run; a file deleted and left again is the later
// program's.
TEST(RunTrace, AFileFoundNamesTheProgramThatLeftIt) {
  Trace t;
  std::set<std::string, std::less<>> there = {"SLOJ.AUX"};  // from an earlier run
  t.trace.watch_tested_files([&there](std::string_view name) { return there.contains(name); });
  const auto ran = [&](std::string_view text, std::initializer_list<const char*> now_there,
                       std::initializer_list<const char*> gone = {}) {
    for (const char* name : now_there) there.insert(name);
    for (const char* name : gone) there.erase(name);
    t.trace.command_ran(text, "krec", 0, 1ms);
  };
  ran("KELB.EXE             ", {"LOSE.AUX"});
  ran("LANTERMO.EXE    ", {"DOMAIN.AUX"});
  t.trace.existence_tested("DOMAIN.AUX", true);
  ran("   GORVI.EXE    ", {});
  t.trace.existence_tested("LOSE.AUX", true);
  t.trace.existence_tested("SLOJ.AUX", true);
  ran("IF EXIST LOSE.AUX DEL LOSE.AUX", {}, {"LOSE.AUX"});
  ran("  ZINFOL.EXE    ", {"LOSE.AUX"});
  t.trace.existence_tested("LOSE.AUX", true);
  t.trace.chain_entered(Chain::FailureCleanup);
  t.trace.ending_reached(Ending::WipeAndStop);
  std::vector<std::string> tests;
  for (const std::string& line : t.lines)
    if (line.find(" exists ") != std::string::npos || line.find(" ending ") != std::string::npos)
      tests.push_back(line.substr(8));
  EXPECT_EQ(tests, (std::vector<std::string>{
                       "exists   DOMAIN.AUX: yes",
                       "exists   LOSE.AUX: yes, left by KELB.EXE",
                       "exists   SLOJ.AUX: yes, there from before the run",
                       "exists   LOSE.AUX: yes",
                       "ending   LOSE.AUX there after ZINFOL.EXE: failure clean-up, then wipe and stop",
                   }));
}

TEST(RunTrace, AProgramEndedByCtrlCStopsTheRunAndTheTraceSaysSo) {
  Trace t;
  t.trace.command_ran("  YANDER.EXE    ", "the built-in interpreter (/opt/pkg/yander)", 0x0102, 3ms);
  t.trace.stopped_by_ctrl_c();
  const std::vector<std::string> expected = {
      "  0.000 program  YANDER.EXE, tail \"    \", text \"  YANDER.EXE    \" (16) by the built-in interpreter "
      "(/opt/pkg/yander): ended by Ctrl-C (signal 2) after 3.0 ms",
      "  0.000 ending   YANDER.EXE ended by Ctrl-C: the run stops as at Ctrl-C at a prompt, no ending, the files "
      "left as they are",
      "  0.000 exit     ended by signal 2 (Ctrl-C)",
  };
  EXPECT_EQ(t.lines, expected);
}

TEST(RunTrace, TheEndingSaysWhichStepDecidedIt) {
  const struct {
    const char* name;
    std::function<void(RunTrace&)> steps;
    Ending ending;
    std::string line;
  } cases[] = {
      {"a domain program failed",
       [](RunTrace& trace) {
         trace.chain_entered(Chain::NewDomainPreparation);
         program(trace, "LANTERMO.EXE    ");
         trace.existence_tested("DOMAIN.AUX", false);
         trace.chain_entered(Chain::FailureCleanup);
         trace.command_ran("IF EXIST GEOMET.AUX DEL GEOMET.AUX", "krec", 0, 1ms);
       },
       Ending::WipeAndStop,
       "  0.000 ending   DOMAIN.AUX missing after LANTERMO.EXE: failure clean-up, then wipe and stop"},
      {"LOSE.AUX after GORVI.EXE",
       [](RunTrace& trace) {
         program(trace, "   GORVI.EXE    ");
         trace.existence_tested("LOSE.AUX", true);
         trace.chain_entered(Chain::FailureCleanup);
       },
       Ending::WipeAndStop, "  0.000 ending   LOSE.AUX there after GORVI.EXE: failure clean-up, then wipe and stop"},
      {"a test not right after a program",
       [](RunTrace& trace) {
         trace.chain_entered(Chain::Rerun);
         trace.command_ran("IF EXIST LOSE.AUX DEL LOSE.AUX", "krec", 0, 1ms);
         trace.existence_tested("DOMAIN.AUX", true);
         trace.existence_tested("IZVOR.AUX", false);
       },
       Ending::MissingFiles, "  0.000 ending   IZVOR.AUX missing: missing-files ending"},
      {"the answer at the continue prompt",
       [](RunTrace& trace) {
         trace.record_written(" Do you wish to continue the processing? (Y/N): ");
         trace.keyboard_bytes_read("no\r\n");
       },
       Ending::WipeAndStop,
       "  0.000 ending   answer \"no\" at \"Do you wish to continue the processing? (Y/N): \": wipe and stop"},
      {"route number 0",
       [](RunTrace& trace) {
         trace.record_written(" Enter 1,2,3, or 0: ");
         trace.keyboard_bytes_read("\n");
         trace.keyboard_bytes_read("0\n");
       },
       Ending::ImmediateStop, "  0.000 ending   answer \"0\" at \"Enter 1,2,3, or 0: \": immediate stop"},
      {"the import",
       [](RunTrace& trace) {
         trace.chain_entered(Chain::MeasurementImport);
         trace.import_ended("no measurement file opened (\"P.DAT\" named in DOMAIN.AUX)");
       },
       Ending::ImmediateStop,
       "  0.000 ending   import: no measurement file opened (\"P.DAT\" named in DOMAIN.AUX): immediate stop"},
      {"the normal end, HOLTUR.EXE run",
       [](RunTrace& trace) {
         trace.chain_entered(Chain::FinishingChain);
         program(trace, "  CAVEND.EXE    ");
         trace.existence_tested("POLUPO.AUX", true);
         program(trace, "  HOLTUR.EXE    ");
       },
       Ending::WipeAndStop,
       "  0.000 ending   end of the finishing chain (POLUPO.AUX there after CAVEND.EXE, HOLTUR.EXE run): wipe and stop"},
      {"the normal end without HOLTUR.EXE",
       [](RunTrace& trace) {
         trace.chain_entered(Chain::FinishingChain);
         program(trace, "  CAVEND.EXE    ");
         trace.existence_tested("POLUPO.AUX", false);
       },
       Ending::WipeAndStop,
       "  0.000 ending   end of the finishing chain (POLUPO.AUX missing after CAVEND.EXE, so HOLTUR.EXE not run): "
       "wipe and stop"},
  };
  for (const auto& c : cases) {
    Trace t;
    EXPECT_EQ(t.ending_after(c.steps, c.ending), c.line) << c.name;
  }
}

// What the trace writes reads back the same: the time, the kind, what happened, and
// each command's duration (the run's picture reads the trace so).
TEST(RunTrace, ItsLinesReadBack) {
  Trace t;
  t.now = 2310ms;
  t.trace.command_ran("   TIVOR.EXE 10 ", "krec", 0, 702400us);
  t.now = 1234567ms;
  t.trace.existence_tested("DOMAIN.AUX", false);
  t.trace.keyboard_bytes_read("2\n");
  const auto program = parse_trace_line(t.lines[0]);
  ASSERT_TRUE(program);
  EXPECT_EQ(program->time, 2310ms);
  EXPECT_EQ(program->kind, "program");
  EXPECT_TRUE(program->what.ends_with(" after 702.4 ms")) << program->what;
  const auto test = parse_trace_line(t.lines[1]);  // a time wider than its column
  ASSERT_TRUE(test);
  EXPECT_EQ(test->time, 1234567ms);
  EXPECT_EQ(test->kind, "exists");
  EXPECT_EQ(test->what, "DOMAIN.AUX: no");
  EXPECT_EQ(parse_trace_line(t.lines[2])->kind, "keyboard");  // a kind as wide as its column
  for (const char* line : {"", "not a trace line", "  0.000 ", "  0.00x program  X", "  0.000 programX"})
    EXPECT_FALSE(parse_trace_line(line)) << line;
  for (const std::chrono::nanoseconds took : {0ns, 120000ns, 999949000ns, 1234000000ns, 62000000000ns})
    EXPECT_EQ(duration_text(*parse_duration_text(duration_text(took))), duration_text(took));
  EXPECT_EQ(parse_duration_text("702.4 ms"), std::chrono::nanoseconds(702400000));
  EXPECT_FALSE(parse_duration_text("702.4"));
  EXPECT_FALSE(parse_duration_text("x ms"));
}

}  // namespace
}  // namespace korvanel
