// Child against the host's own /bin/sh and /bin/sleep: the start as the command asks it,
// by each way the platform starts one (posix_spawn; fork for a child that sets its own
// working directory or dies with this process), and the end of a child nobody finished.
#include "process/child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/scratch_directory.h"

namespace process {
namespace {
namespace fs = std::filesystem;

struct StartWay {
  const char* name;
  bool in_folder;  // a working directory of its own
  bool dies_with_parent;
};

void PrintTo(const StartWay& way, std::ostream* out) { *out << way.name; }

class ChildStart : public ::testing::TestWithParam<StartWay> {
 protected:
  ChildCommand command(std::vector<std::string> argv) const {
    ChildCommand command;
    command.program = argv.at(0);
    command.argv = std::move(argv);
    if (GetParam().in_folder) command.working_directory = folder_.path().string();
    command.dies_with_parent = GetParam().dies_with_parent;
    return command;
  }
  fs::path expected_directory() const {
    return fs::canonical(GetParam().in_folder ? folder_.path() : fs::current_path());
  }

  testing::ScratchFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(, ChildStart,
                         ::testing::Values(StartWay{"Spawned", false, false}, StartWay{"InItsFolder", true, false},
                                           StartWay{"DyingWithItsParent", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

bool is_gone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// The child reads and writes the files it is given, and no more of this process's: its
// environment is the one given, the streams' own descriptors are not left open in it.
TEST_P(ChildStart, GetsItsStreamsEnvironmentAndWorkingDirectory) {
  testing::write_file(folder_ / "typed", "typed line\n");
  std::FILE* in = std::fopen((folder_ / "typed").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  testing::CapturedStream out;
  testing::CapturedStream err;
  std::string open_check;
  for (std::FILE* stream : {in, out.file(), err.file()})
    open_check += "[ -e /proc/$$/fd/" + std::to_string(fileno(stream)) + " ] && echo left open; ";
  const std::string script =
      "pwd; echo \"[$GREETING][${PARENT_ONLY-none}]\"; cat; echo to the messages >&2; " + open_check + "exit 6";
  ChildCommand started = command({"/bin/sh", "-c", script});
  started.input_fd = fileno(in);
  started.output_fd = fileno(out.file());
  started.error_fd = fileno(err.file());
  const std::vector<std::string> environment{"GREETING=hello", "PATH=/usr/bin:/bin"};
  started.environment = &environment;

  ::setenv("PARENT_ONLY", "1", 1);  // this process's, not given to the child
  std::optional<Child> child = Child::start(started);
  ::unsetenv("PARENT_ONLY");
  ASSERT_TRUE(child.has_value()) << std::strerror(errno);
  EXPECT_EQ(child->finish(), 6);
  std::fclose(in);
  EXPECT_EQ(out.text(), expected_directory().string() + "\n[hello][none]\ntyped line\n");
  EXPECT_EQ(err.text(), "to the messages\n");
}

TEST_P(ChildStart, ReportsWhatCannotStart) {
  errno = 0;
  EXPECT_FALSE(Child::start(command({"/nonexistent/program"})).has_value());
  EXPECT_EQ(errno, ENOENT);
  if (GetParam().in_folder) {
    ChildCommand elsewhere = command({"/bin/true"});
    elsewhere.working_directory = (folder_ / "missing").string();
    errno = 0;
    EXPECT_FALSE(Child::start(elsewhere).has_value());
    EXPECT_EQ(errno, ENOENT);
  }
}

// A child dropped unfinished (an emulator whose owner gave up on it) must neither run
// on nor stay a zombie.
TEST_P(ChildStart, AChildDroppedUnfinishedIsKilledAndCollected) {
  pid_t pid = 0;
  {
    std::optional<Child> child = Child::start(command({"/bin/sleep", "10"}));
    ASSERT_TRUE(child.has_value());
    pid = child->pid();
    EXPECT_FALSE(child->has_ended());
  }
  EXPECT_TRUE(is_gone(pid));
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

ChildCommand sleep_command() {
  ChildCommand command;
  command.program = "/bin/sleep";
  command.argv = {"sleep", "10"};
  return command;
}

TEST(Child, HasEndedOnceItEndsAndIsFinishedOnce) {
  ChildCommand command;
  command.program = "/bin/sh";
  command.argv = {"sh", "-c", "exit 5"};
  std::optional<Child> child = Child::start(command);
  ASSERT_TRUE(child.has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!child->has_ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(child->has_ended());
  const pid_t pid = child->pid();
  EXPECT_FALSE(is_gone(pid));  // ended, not collected yet
  EXPECT_EQ(child->finish(), 5);
  EXPECT_TRUE(is_gone(pid));
  EXPECT_TRUE(child->has_ended());
  EXPECT_EQ(child->finish(), -1);
}

TEST(Child, KillEndsAndCollectsIt) {
  std::optional<Child> child = Child::start(sleep_command());
  ASSERT_TRUE(child.has_value());
  const pid_t pid = child->pid();
  child->kill();
  EXPECT_TRUE(is_gone(pid));
  EXPECT_TRUE(child->has_ended());
  EXPECT_EQ(child->finish(), -1);
}

// The owner changes, the child stays: only the last owner ends it, and a child that an
// assignment replaces goes as a dropped one does.
TEST(Child, MovesToItsNewOwner) {
  std::optional<Child> first = Child::start(sleep_command());
  ASSERT_TRUE(first.has_value());
  Child kept = std::move(*first);
  first.reset();
  EXPECT_FALSE(kept.has_ended());
  EXPECT_FALSE(is_gone(kept.pid()));

  std::optional<Child> second = Child::start(sleep_command());
  ASSERT_TRUE(second.has_value());
  const pid_t replaced = kept.pid();
  kept = std::move(*second);
  EXPECT_TRUE(is_gone(replaced));
  EXPECT_FALSE(is_gone(kept.pid()));
  kept.kill();
}

// A grandchild ended (a zombie whose new parent has not collected it yet) or gone.
bool has_stopped_running(pid_t pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) return is_gone(pid);
  char line[512] = {};
  const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
  std::fclose(stat);
  const char* paren = std::strrchr(line, ')');
  return got == 0 || !paren || paren[1] == '\0' || paren[2] == 'Z' || paren[2] == 'X';
}

bool stops_running_soon(pid_t pid) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!has_stopped_running(pid)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A wrapper script that starts the real program without exec (as a KORVANEL_DOSBOX
// script may): with a process group of its own, the program goes with the wrapper,
// whether the wrapper is killed or ends by itself and leaves it running. Without one
// (the wrapper's own default) the program would stay.
TEST(Child, TakesItsOwnProcessGroupWithIt) {
  for (const bool dies_with_parent : {false, true}) {    // fork and exec, posix_spawn
    for (const bool killed : {true, false}) {
      SCOPED_TRACE(std::string(dies_with_parent ? "forked" : "spawned") + (killed ? ", killed" : ", ended by itself"));
      testing::ScratchFolder folder;
      const fs::path pid_file = folder.path() / "pid";
      ChildCommand command;
      command.program = "/bin/sh";
      command.argv = {"sh", "-c",
                      "/bin/sleep 60 & echo $! > " + pid_file.string() + (killed ? "; wait" : "; exit 3")};
      command.dies_with_parent = dies_with_parent;
      command.own_process_group = true;
      std::optional<Child> child = Child::start(command);
      ASSERT_TRUE(child.has_value());
      EXPECT_TRUE(child->leads_process_group());
      EXPECT_EQ(::getpgid(child->pid()), child->pid());
      pid_t program = 0;
      for (int i = 0; i < 3000 && program == 0; ++i) {
        if (std::FILE* in = std::fopen(pid_file.c_str(), "r")) {
          if (std::fscanf(in, "%d", &program) != 1) program = 0;
          std::fclose(in);
        }
        if (program == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_NE(program, 0);
      EXPECT_FALSE(has_stopped_running(program));
      if (killed) {
        child->kill();
      } else {
        EXPECT_EQ(child->finish(), 3);
      }
      EXPECT_TRUE(stops_running_soon(program)) << "the wrapper's program outlived it";
    }
  }
}

}  // namespace
}  // namespace process
