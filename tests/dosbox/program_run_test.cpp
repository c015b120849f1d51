// A DOS program's run in the session without an emulator: the test plays the server in
// an in-memory mailbox and the emulator as a flag, at each millisecond the run sleeps
// on a clock of the test's.
#include "dosbox/session/program_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dosbox/wire/session_wire.h"
#include "tests/dosbox/memory_mailbox.h"
#include "tests/support/manual_clock.h"

namespace dosbox {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
namespace wire = session_wire;

class FakeEmulator final : public RunningEmulator {
 public:
  explicit FakeEmulator(::testing::ManualClock& clock) : clock_(clock) {}
  bool has_ended() override { return ended; }
  void kill() override {
    if (!killed_at) killed_at = std::chrono::duration_cast<milliseconds>(clock_.now().time_since_epoch());
    ended = true;
  }
  void interrupt() override {
    interrupted_at.push_back(std::chrono::duration_cast<milliseconds>(clock_.now().time_since_epoch()));
  }
  bool ended = false;
  std::optional<milliseconds> killed_at;
  std::vector<milliseconds> interrupted_at;  // each Ctrl-C passed on

 private:
  ::testing::ManualClock& clock_;
};

// The host's input as the test lets it come: readable once a byte is there or it ended.
class ScriptedInput final : public KeyboardInput {
 public:
  bool readable() override { return !bytes.empty() || ended; }
  bool read_byte(char& byte) override {
    if (bytes.empty()) return false;
    byte = bytes.front();
    bytes.erase(0, 1);
    return true;
  }
  std::string bytes;
  bool ended = false;
};

// What a stream was given, read back.
std::string contents(std::FILE* file) {
  std::fflush(file);
  const long at = std::ftell(file);
  std::rewind(file);
  std::string bytes;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fseek(file, at, SEEK_SET);
  return bytes;
}

class ProgramRunTest : public ::testing::Test {
 protected:
  ProgramRunTest() {
    request.number = 7;
    for (std::size_t i = 0; i < request.token.size(); ++i) request.token[i] = static_cast<unsigned char>(0xA0 + i);
    request.host_keyboard = true;
    request.program_path = "C:\\GORVI.EXE";
  }
  ~ProgramRunTest() override {
    std::fclose(out);
    std::fclose(err);
  }

  void fresh_streams() {
    std::fclose(out);
    std::fclose(err);
    out = std::tmpfile();
    err = std::tmpfile();
  }

  milliseconds now() { return std::chrono::duration_cast<milliseconds>(clock.now().time_since_epoch()); }

  // The server's answer to `request` with these result bytes.
  std::string answer(std::string result) const {
    std::string record(1, static_cast<char>(request.number));
    record.append(request.token.begin(), request.token.end());
    return record + result;
  }
  std::string started_answer(int exit_code) const { return answer({static_cast<char>(exit_code), '\0'}); }

  // Runs the program with `server` playing the other side at each millisecond.
  RunEnd run(const std::function<void(milliseconds)>& server) {
    clock.on_sleep = [&] { server(now()); };
    const process::CommandStreams streams{out, err, stdin, out_is_file};
    ProgramRun program_run({mailbox, clock, emulator}, request, streams, input);
    const RunEnd end = program_run.wait([&] { return interrupts; }, [&] { return signalled_at && now() >= *signalled_at; });
    ended_at = now();
    program_run.finish_output();
    return end;
  }

  test_support::MemoryMailbox mailbox;
  ::testing::ManualClock clock;
  FakeEmulator emulator{clock};
  ScriptedInput input;
  Request request;
  bool out_is_file = false;
  int interrupts = 0;
  std::optional<milliseconds> signalled_at;  // a SIGTERM passed on to the emulator
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  milliseconds ended_at{};
};

TEST_F(ProgramRunTest, CopiesTheOutputAsItGrowsUntilItsOwnAnswer) {
  for (const bool into_file : {false, true}) {
    SCOPED_TRACE(into_file ? "output into a file" : "output to a console");
    out_is_file = into_file;
    fresh_streams();
    std::string shown_before_the_end;
    const RunEnd end = run([&](milliseconds t) {
      if (t == 2ms) mailbox.append(std::string(wire::kOutputFile), "HELLO\r");
      if (t == 3ms) shown_before_the_end = contents(out);
      if (t == 4ms) mailbox.append(std::string(wire::kOutputFile), "\nWORLD\r\n");
      if (t == 4ms) mailbox.append(std::string(wire::kErrorsFile), "oops\r\n");
      // An answer of another run's (another token) is not this one's.
      if (t == 5ms) mailbox.put(wire::kAnswerFile, answer({9, 0}).replace(1, 1, "\x55"));
      if (t == 9ms) mailbox.put(wire::kAnswerFile, started_answer(9));
    });
    EXPECT_EQ(end.why, RunEnd::Why::answered);
    EXPECT_TRUE(end.answer.started);
    EXPECT_EQ(end.answer.exit_code, 9);
    EXPECT_FALSE(end.interrupted);
    EXPECT_EQ(ended_at, 9ms);
    // On a console the CR waits for what follows it; into a file the bytes go as they are.
    EXPECT_EQ(shown_before_the_end, into_file ? "HELLO\r" : "HELLO");
    EXPECT_EQ(contents(out), into_file ? "HELLO\r\nWORLD\r\n" : "HELLO\nWORLD\n");
    EXPECT_EQ(contents(err), "oops\n");
    mailbox.files.clear();
    clock.advance(-now());
  }
}

TEST_F(ProgramRunTest, TakesOnlyAWholeAnswerToItsOwnRequest) {
  const struct {
    const char* what;
    std::string record;
    std::optional<Answer> taken;  // nullopt: waited for until the emulator ended
  } cases[] = {
      {"exit code", started_answer(0), Answer{true, 0, 0}},
      {"exit code 255", started_answer(255), Answer{true, 255, 0}},
      {"load error", answer({wire::kLoadErrorMark, 2, 1}), Answer{false, 0, 0x102}},
      {"another number", std::string(1, 8) + started_answer(3).substr(1), std::nullopt},
      {"half an answer", started_answer(3).substr(0, 10), std::nullopt},
      {"an answer and more", started_answer(3) + "xx", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    emulator.ended = false;
    clock.advance(-now());
    const RunEnd end = run([&](milliseconds t) {
      if (t == 3ms) mailbox.put(wire::kAnswerFile, c.record);
      if (t == 2000ms) emulator.ended = true;
    });
    if (c.taken) {
      EXPECT_EQ(end.why, RunEnd::Why::answered);
      EXPECT_EQ(end.answer.started, c.taken->started);
      EXPECT_EQ(end.answer.exit_code, c.taken->exit_code);
      EXPECT_EQ(end.answer.load_error, c.taken->load_error);
      EXPECT_EQ(ended_at, 3ms);
    } else {
      EXPECT_EQ(end.why, RunEnd::Why::emulator_ended);
      EXPECT_EQ(ended_at, 2000ms);
    }
  }
}

// The server asks each read of the program's keyboard in turn (after the last one's
// answer came); the test records each answer and what the input still holds.
TEST_F(ProgramRunTest, AnswersTheKeyboardFromTheInputAsTheProgramReadsIt) {
  using namespace std::string_literals;
  const auto line = [](char kind, int count) { return std::string{kind, static_cast<char>(count), '\0'}; };
  const struct {
    const char* what;
    std::string input;
    bool input_ends;
    std::vector<std::string> questions;
    std::vector<std::string> answers;
    std::string left_in_input;
  } cases[] = {
      {"a line", "AB\nCD\n", true, {line(wire::kAskLine, 10)}, {"AB\r\n"}, "CD\n"},
      {"a line longer than the read", "ABCDEF\nG\n", false, {line(wire::kAskLine, 4), line(wire::kAskLine, 10)},
       {"ABCD", "EF\r\n"}, "G\n"},
      {"a whole line, its rest dropped", "ABCDEF\nG\n", false,
       {line(wire::kAskWholeLine, 4), line(wire::kAskLine, 10)}, {"AB\r\n", "G\r\n"}, ""},
      {"a character, Enter for a line end", "\nx", false, {line(wire::kAskCharacter, 0), line(wire::kAskCharacter, 0)},
       {"\r", "x"}, ""},
      {"a key waiting, then read", "xy", false, {line(wire::kAskWaiting, 0), line(wire::kAskCharacter, 0)},
       {"\1x", "x"}, "y"},
      {"no key waiting yet", "", false, {line(wire::kAskWaiting, 0)}, {"\0"s}, ""},
      {"the input ends in a line", "AB", true, {line(wire::kAskLine, 10), line(wire::kAskLine, 10)}, {"AB", ""}, ""},
      {"a key waiting at the end: Ctrl-Z", "", true, {line(wire::kAskWaiting, 0)}, {"\1\x1A"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    input.bytes = c.input;
    input.ended = c.input_ends;
    std::size_t asked = 0;
    std::vector<std::string> answers;
    run([&](milliseconds) {
      if (mailbox.has(wire::kKeyAnswerFile)) {
        answers.push_back(mailbox.read(wire::kKeyAnswerFile, 256));
        mailbox.remove(wire::kKeyAnswerFile);
      }
      if (mailbox.has(wire::kKeyQuestionFile)) return;
      if (asked < c.questions.size() && answers.size() == asked) mailbox.put(wire::kKeyQuestionFile, c.questions[asked++]);
      if (answers.size() == c.questions.size()) mailbox.put(wire::kAnswerFile, started_answer(0));
    });
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(input.bytes, c.left_in_input);  // nothing read beyond what the program asked for
  }
}

// At the end of the input every read is answered with the end. A program that keeps
// reading, many reads at the end within a second, is ended: the end file beside the
// answer (there when the server sees the answer), a line on the errors saying so. One
// that reads to the end, or reads at the end now and then, is not.
TEST_F(ProgramRunTest, AProgramReadingOnAndOnAtTheEndOfItsInputIsEnded) {
  const struct {
    const char* what;
    char kind;
    milliseconds every;  // between an answer and the next read
    int reads;           // at most, before the program ends by itself
    bool ended;
  } cases[] = {
      {"a character read without pause", wire::kAskCharacter, 0ms, 100000, true},
      {"a line read without pause", wire::kAskWholeLine, 0ms, 100000, true},
      {"a character read every 5 ms", wire::kAskCharacter, 5ms, 100000, true},
      {"a few reads at the end", wire::kAskCharacter, 0ms, 20, false},
      {"a read every 20 ms, for 4 s", wire::kAskCharacter, 20ms, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    clock.advance(-now());
    fresh_streams();
    input.ended = true;
    int reads = 0;
    bool end_file_with_the_answer = false;
    std::optional<milliseconds> next_read = 1ms;
    const RunEnd end = run([&](milliseconds t) {
      if (mailbox.has(wire::kKeyAnswerFile)) {
        mailbox.remove(wire::kKeyAnswerFile);
        if (mailbox.has(wire::kKeyEndFile)) {
          end_file_with_the_answer = true;
          mailbox.remove(wire::kKeyEndFile);
          mailbox.put(wire::kAnswerFile, started_answer(wire::kInputEndExitCode));
          return;
        }
        if (reads == c.reads) {
          mailbox.put(wire::kAnswerFile, started_answer(0));
          return;
        }
        next_read = t + c.every;
      }
      if (next_read && t >= *next_read) {
        next_read.reset();
        ++reads;
        mailbox.put(wire::kKeyQuestionFile, std::string{c.kind, 1, 0});
      }
    });
    EXPECT_EQ(end.why, RunEnd::Why::answered);
    EXPECT_EQ(end_file_with_the_answer, c.ended);
    if (c.ended) {
      EXPECT_EQ(reads, static_cast<int>(kReadsAtEndToEnd));
      EXPECT_EQ(end.answer.exit_code, wire::kInputEndExitCode);
      EXPECT_EQ(contents(err), "Ended GORVI.EXE: it kept asking for keys after the end of its input (exit code 255)\n");
    } else {
      EXPECT_EQ(reads, c.reads);
      EXPECT_EQ(contents(err), "");
    }
  }
}

TEST_F(ProgramRunTest, AKeyboardReadWaitsForTheInputToCome) {
  std::optional<milliseconds> answered_at;
  run([&](milliseconds t) {
    if (t == 1ms) mailbox.put(wire::kKeyQuestionFile, std::string{wire::kAskLine, 10, 0});
    if (t == 50ms) input.bytes = "AB";
    if (t == 80ms) input.bytes += "\n";
    if (!answered_at && mailbox.has(wire::kKeyAnswerFile)) answered_at = t;
    if (answered_at) mailbox.put(wire::kAnswerFile, started_answer(0));
  });
  // Seen at the server's first look after the line came whole, at 80 ms.
  EXPECT_EQ(answered_at, 81ms);
  EXPECT_EQ(mailbox.read(wire::kKeyAnswerFile, 64), "AB\r\n");
}

TEST_F(ProgramRunTest, ControlCKillsAnEmulatorThatDoesNotEndByItself) {
  const struct {
    const char* what;
    std::vector<milliseconds> interrupts;
    std::optional<milliseconds> emulator_ends;  // by itself
    std::optional<milliseconds> answer;
    RunEnd::Why why;
    std::optional<milliseconds> killed_at;
    milliseconds ended_at;
  } cases[] = {
      {"one Ctrl-C, not heeded", {10ms}, {}, {}, RunEnd::Why::emulator_ended, 10ms + kInterruptGrace + 1ms,
       10ms + kInterruptGrace + 2ms},
      {"a second Ctrl-C", {10ms, 20ms}, {}, {}, RunEnd::Why::emulator_ended, 20ms, 21ms},
      {"the emulator ends by itself", {10ms}, 500ms, {}, RunEnd::Why::emulator_ended, {}, 500ms},
      {"the program takes it and ends", {10ms}, {}, 40ms, RunEnd::Why::answered, {}, 40ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    clock.advance(-now());
    emulator.ended = false;
    emulator.killed_at.reset();
    emulator.interrupted_at.clear();
    interrupts = 0;
    const RunEnd end = run([&](milliseconds t) {
      for (const milliseconds at : c.interrupts) interrupts += at == t;
      if (c.emulator_ends == t) emulator.ended = true;
      if (c.answer == t) mailbox.put(wire::kAnswerFile, started_answer(0));
    });
    EXPECT_EQ(end.why, c.why);
    EXPECT_TRUE(end.interrupted);
    EXPECT_EQ(emulator.killed_at, c.killed_at);
    EXPECT_EQ(ended_at, c.ended_at);
    // Each Ctrl-C reaches the emulator (in a process group of its own), once, as it comes.
    EXPECT_EQ(emulator.interrupted_at, c.interrupts);
  }
}

// A SIGTERM or SIGHUP goes on to the emulator as it comes (the signal handler sends it);
// the run follows it with a kill when the emulator has not ended a few seconds later,
// whatever the emulator is doing (starting, running the program, ending).
TEST_F(ProgramRunTest, AnEmulatorThatOutlivesASignalPassedOnIsKilled) {
  const struct {
    const char* what;
    std::optional<milliseconds> emulator_ends;  // by itself
    std::optional<milliseconds> answer;
    RunEnd::Why why;
    std::optional<milliseconds> killed_at;
    milliseconds ended_at;
  } cases[] = {
      {"it takes no notice", {}, {}, RunEnd::Why::emulator_ended, 10ms + kSignalGrace + 1ms,
       10ms + kSignalGrace + 2ms},
      {"it ends by itself in time", 2000ms, {}, RunEnd::Why::emulator_ended, {}, 2000ms},
      {"the program ends first", {}, 40ms, RunEnd::Why::answered, {}, 40ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    clock.advance(-now());
    emulator.ended = false;
    emulator.killed_at.reset();
    signalled_at = 10ms;
    const RunEnd end = run([&](milliseconds t) {
      if (c.emulator_ends == t) emulator.ended = true;
      if (c.answer == t) mailbox.put(wire::kAnswerFile, started_answer(0));
    });
    EXPECT_EQ(end.why, c.why);
    EXPECT_FALSE(end.interrupted);
    EXPECT_EQ(emulator.killed_at, c.killed_at);
    EXPECT_EQ(ended_at, c.ended_at);
    EXPECT_TRUE(emulator.interrupted_at.empty());
  }
}

TEST_F(ProgramRunTest, AnEmulatorLostMidRunEndsItWithTheOutputSoFar) {
  const RunEnd end = run([&](milliseconds t) {
    if (t == 20ms) mailbox.append(std::string(wire::kOutputFile), "half a line");
    if (t == 50ms) emulator.ended = true;
  });
  EXPECT_EQ(end.why, RunEnd::Why::emulator_ended);
  EXPECT_FALSE(end.interrupted);
  EXPECT_EQ(ended_at, 50ms);
  EXPECT_EQ(emulator.killed_at, std::nullopt);
  EXPECT_EQ(contents(out), "half a line");
}

// On a full disk the emulator makes the answer's file but cannot fill it.
TEST_F(ProgramRunTest, AnAnswerLeftShortOnAFullDiskIsGivenUp) {
  const struct {
    const char* what;
    bool full;
    std::string record;
    RunEnd::Why why;
    milliseconds ended_at;
  } cases[] = {
      {"empty, no room", true, "", RunEnd::Why::answer_lost, 5ms + kShortAnswerWait + 1ms},
      {"cut short, no room", true, started_answer(0).substr(0, 5), RunEnd::Why::answer_lost,
       5ms + kShortAnswerWait + 1ms},
      {"empty, room left: still to come", false, "", RunEnd::Why::emulator_ended, 5000ms},
      // Whole, if another run's: not lost, only not this one's.
      {"another run's, no room", true, std::string(1, 8) + started_answer(0).substr(1), RunEnd::Why::emulator_ended,
       5000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mailbox.files.clear();
    clock.advance(-now());
    emulator.ended = false;
    mailbox.full = c.full;
    const RunEnd end = run([&](milliseconds t) {
      if (t == 5ms) mailbox.put(wire::kAnswerFile, c.record);
      if (t == 5000ms) emulator.ended = true;
    });
    EXPECT_EQ(end.why, c.why);
    EXPECT_EQ(ended_at, c.ended_at);
  }
}

TEST(GrowingFile, GivesTheDiskBackWhatWasCopiedAMegabyteAtATime) {
  test_support::MemoryMailbox mailbox;
  std::FILE* out = std::tmpfile();
  GrowingFile file(mailbox.follow("OUT.TXT"), out, false);
  const std::string piece(700 * 1024, 'x');
  std::vector<std::uint64_t> copied;
  for (int i = 0; i < 4; ++i) {
    mailbox.append("OUT.TXT", piece);
    file.copy_new();
    copied.push_back(mailbox.files["OUT.TXT"].size());
  }
  file.finish();
  EXPECT_EQ(contents(out), mailbox.files["OUT.TXT"]);
  // 1.4 MB copied: given back; 2.1 MB: not a megabyte more yet; 2.8 MB: given back.
  EXPECT_EQ(mailbox.released["OUT.TXT"], (std::vector<std::uint64_t>{copied[1], copied[3]}));
  std::fclose(out);
}

}  // namespace
}  // namespace dosbox
