// Children on Windows: the command line that gives each argument back as it was, the
// exit codes as DOS exit words (Ctrl-C's STATUS_CONTROL_C_EXIT among them), and the
// job that ends every child with this process, however it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process/child.h"
#include "tests/support/scratch_directory.h"

namespace process {
namespace {

namespace fs = std::filesystem;

std::optional<Child> start_argv_dump(const std::vector<std::string>& arguments) {
  ChildCommand command;
  command.program = KCMD_TEST_ARGV_DUMP;
  command.argv = {"argv_dump"};
  command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
  return Child::start(command);
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(WindowsChild, EachArgumentComesBackAsItWas) {
  testing::ScratchDirectory scratch;
  const fs::path log = scratch / "argv.log";
  ::_putenv_s("ARGV_DUMP_LOG", log.string().c_str());
  const std::vector<std::string> arguments = {
      "plain", "two words", "", R"(a "quoted" word)", R"(ends in a backslash\)", R"(back\\slashes \"q\")",
      "tab\there", R"(C:\Program Files\pkg\)", "/c", "IF EXIST *.AUX DEL *.AUX"};
  std::optional<Child> child = start_argv_dump(arguments);
  ::_putenv_s("ARGV_DUMP_LOG", "");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->finish(), 0);
  std::string expected = std::string("argv_dump") + '\0';
  for (const std::string& argument : arguments) expected += argument + '\0';
  EXPECT_EQ(testing::visible(read_all(log)), testing::visible(expected + "\n"));
}

TEST(WindowsChild, ExitCodesAsDosExitWords) {
  const struct {
    const char* code;
    int word;
  } cases[] = {
      {"0", 0},
      {"3", 3},
      {"0x103", 3},           // DOS sees the low byte
      {"0xC000013A", 0x102},  // STATUS_CONTROL_C_EXIT: ended by Ctrl-C, SIGINT's number
      {"0xC0000005", 0x205},  // an access violation: ended by a fault
  };
  for (const auto& c : cases) {
    ::_putenv_s("ARGV_DUMP_EXIT", c.code);
    std::optional<Child> child = start_argv_dump({});
    ::_putenv_s("ARGV_DUMP_EXIT", "");
    ASSERT_TRUE(child) << c.code;
    EXPECT_EQ(child->finish(), c.word) << c.code;
  }
}

TEST(WindowsChild, AProgramThatCannotBeStartedSaysWhy) {
  ChildCommand command;
  command.program = "C:\\no\\such\\program.exe";
  command.argv = {"program"};
  errno = 0;
  EXPECT_FALSE(Child::start(command));
  EXPECT_EQ(errno, ENOENT);
}

TEST(WindowsChild, AChildDroppedUnfinishedIsEnded) {
  ::_putenv_s("ARGV_DUMP_WAIT", "60");
  std::optional<Child> child = start_argv_dump({});
  ::_putenv_s("ARGV_DUMP_WAIT", "");
  ASSERT_TRUE(child);
  const HANDLE watched = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(child->pid()));
  ASSERT_NE(watched, nullptr);
  EXPECT_FALSE(child->has_ended());
  child.reset();
  EXPECT_EQ(::WaitForSingleObject(watched, 10000), WAIT_OBJECT_0);
  ::CloseHandle(watched);
}

// The parent ends without a word (ExitProcess runs no destructor): the job it made
// goes with its last handle, and the child with it. The death test's process runs this
// test again from its start, so the file for the child's pid is named to it in the
// environment it inherits.
TEST(WindowsChildDeathTest, AChildEndsWithThisProcessHoweverItEnds) {
  testing::ScratchFolder scratch;
  if (const char* given = std::getenv("WINDOWS_CHILD_PID_FILE"); !given || !*given)
    ::_putenv_s("WINDOWS_CHILD_PID_FILE", (scratch / "pid").string().c_str());
  const fs::path pid_file = std::getenv("WINDOWS_CHILD_PID_FILE");
  EXPECT_EXIT(
      {
        ::_putenv_s("ARGV_DUMP_WAIT", "60");
        std::optional<Child> child = start_argv_dump({});
        if (!child) ::ExitProcess(2);
        std::ofstream(pid_file) << child->pid();
        ::ExitProcess(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::_putenv_s("WINDOWS_CHILD_PID_FILE", "");
  DWORD pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_NE(pid, 0u);
  const HANDLE orphan = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (orphan == nullptr) return;  // gone already
  EXPECT_EQ(::WaitForSingleObject(orphan, 10000), WAIT_OBJECT_0) << "the child outlived its parent";
  ::CloseHandle(orphan);
}

}  // namespace
}  // namespace process
