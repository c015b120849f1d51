// spawn_and_wait against the host's own /bin/sh, which reports how it was started and
// ends itself in the ways a sibling program can end.
#include "process/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "process/child.h"
#include "process/termination_signals.h"
#include "tests/support/scratch_directory.h"

namespace process {
namespace {

int run_shell(const std::string& script) { return spawn_and_wait("/bin/sh", {"sh", "-c", script}); }

TEST(SpawnAndWait, ReturnsTheDosExitWord) {
  EXPECT_EQ(run_shell("exit 0"), 0);
  EXPECT_EQ(run_shell("exit 7"), 7);
  EXPECT_EQ(run_shell("exit 255"), 255);
  EXPECT_EQ(run_shell("kill -INT $$"), 0x100 | SIGINT);
  EXPECT_EQ(run_shell("kill -TERM $$"), 0x200 | SIGTERM);
  EXPECT_EQ(run_shell("kill -QUIT $$"), 0x200 | SIGQUIT);
}

TEST(SpawnAndWait, ReportsAProgramThatCannotStart) {
  errno = 0;
  EXPECT_EQ(spawn_and_wait("/nonexistent/program", {"program"}), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(SpawnAndWait, PassesArgumentsUnchanged) {
  testing::CapturedStream out;
  testing::CapturedStream err;
  EXPECT_EQ(spawn_and_wait(KCMD_TEST_ARGV_DUMP, {"ECHO", " 10 ", "", "a\tb"}, out.file(), err.file()), 0);
  EXPECT_EQ(out.text(), "[ECHO]\n[ 10 ]\n[]\n[a\tb]\n");
  EXPECT_EQ(err.text(), "argv_dump: done\n");
}

TEST(SpawnAndWait, FlushesTheCallersOutputFirst) {
  testing::CapturedStream out;
  std::fputs("driver line\n", out.file());
  EXPECT_EQ(spawn_and_wait("/bin/sh", {"sh", "-c", "echo child line"}, out.file(), stderr), 0);
  EXPECT_EQ(out.text(), "driver line\nchild line\n");
}

// Ctrl-C goes to the whole foreground group: the caller must outlive it and the child
// must get it, whatever the caller's own disposition.
TEST(SpawnAndWait, CallerIgnoresConsoleSignalsWhileTheChildGetsThem) {
  struct sigaction counting {};
  static volatile sig_atomic_t interrupts = 0;
  counting.sa_handler = [](int) { interrupts = interrupts + 1; };
  sigemptyset(&counting.sa_mask);
  struct sigaction saved {};
  sigaction(SIGINT, &counting, &saved);

  EXPECT_EQ(run_shell("kill -INT $PPID; kill -QUIT $PPID; exit 3"), 3);
  EXPECT_EQ(interrupts, 0);

  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, counting.sa_handler);  // the caller's own disposition is back
  sigaction(SIGINT, &saved, nullptr);
}

TEST(SpawnAndWait, ASignalIgnoredBeforeStaysIgnoredInTheChild) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction saved {};
  sigaction(SIGINT, &ignore, &saved);
  EXPECT_EQ(run_shell("kill -INT $$; exit 4"), 4);
  sigaction(SIGINT, &saved, nullptr);
}

// The blocked and the ignored signals of a child, as the kernel shows them: one started
// by spawn_and_wait, or one that sets itself up after a fork (the kept emulator's way).
std::map<std::string, unsigned long long> child_signal_sets(bool forked) {
  testing::CapturedStream out;
  const std::vector<std::string> argv{"sh", "-c", "grep -E '^Sig(Blk|Ign):' /proc/self/status"};
  if (forked) {
    ChildCommand command;
    command.program = "/bin/sh";
    command.argv = argv;
    command.output_fd = fileno(out.file());
    command.dies_with_parent = true;
    if (std::optional<Child> child = Child::start(command)) child->finish();
  } else {
    spawn_and_wait("/bin/sh", argv, out.file(), stderr);
  }
  std::map<std::string, unsigned long long> sets;
  std::istringstream lines(out.text());
  for (std::string name, hex; lines >> name >> hex;) sets[name] = std::strtoull(hex.c_str(), nullptr, 16);
  return sets;
}
unsigned long long bit(int sig) { return 1ULL << (sig - 1); }

// The caller ignores SIGPIPE and catches SIGTERM for itself; the child must not
// inherit that. A SIGHUP ignored before (nohup) stays ignored for both.
TEST(SpawnAndWait, TheChildGetsTheDispositionsTheCallerWasGiven) {
  std::signal(SIGHUP, SIG_IGN);
  ignore_broken_pipe();
  pass_on_termination_signals();
  for (const bool forked : {false, true}) {
    SCOPED_TRACE(forked ? "forked" : "spawned");
    const auto sets = child_signal_sets(forked);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets.at("SigIgn:") & (bit(SIGPIPE) | bit(SIGTERM)), 0u);
    EXPECT_NE(sets.at("SigIgn:") & bit(SIGHUP), 0u);
    EXPECT_EQ(sets.at("SigBlk:") & (bit(SIGTERM) | bit(SIGHUP)), 0u);
  }
  EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
}

TEST(TerminationSignalsDeathTest, WithNoProgramRunningTheCallerEndsAtOnce) {
  EXPECT_EXIT(
      {
        pass_on_termination_signals();
        ::kill(::getpid(), SIGHUP);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

// The program gets the signal, ends in its own time (here after writing a file), and
// only then does the caller end, by the same signal.
TEST(TerminationSignalsDeathTest, TheRunningProgramGetsItAndIsWaitedFor) {
  testing::ScratchDirectory scratch;
  const std::string script =
      "trap 'echo passed on >got; exit 3' TERM; kill -TERM $PPID; "
      "i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done";
  EXPECT_EXIT(
      {
        pass_on_termination_signals();
        spawn_and_wait("/bin/sh", {"sh", "-c", script});
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(testing::read_file("got"), "passed on\n");
}

TEST(SpawnAndWait, KnowsWhatItMayExecute) {
  testing::ScratchDirectory scratch;
  testing::write_file("plain", "", std::filesystem::perms(0644));
  testing::write_file("program", "", std::filesystem::perms(0755));
  std::filesystem::create_directory("dir");
  EXPECT_FALSE(is_executable_file("plain"));
  EXPECT_TRUE(is_executable_file("program"));
  EXPECT_FALSE(is_executable_file("dir"));
  EXPECT_FALSE(is_executable_file("missing"));
}

}  // namespace
}  // namespace process
