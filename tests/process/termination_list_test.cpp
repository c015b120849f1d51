// The termination list: the table a signal handler reads, and what a SIGTERM takes with
// this process (every listed child and folder, and nothing taken off the list).
#include "process/termination_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process/child.h"
#include "process/termination_signals.h"
#include "tests/support/scratch_directory.h"

namespace process {
namespace {
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<pid_t, std::string>>;
Entries entries_of(const TerminationList& list) {
  Entries entries;
  list.for_each([&](pid_t pid, const char* folder) { entries.emplace_back(pid, folder); });
  return entries;
}

TEST(TerminationList, KeepsEachEntryUntilItIsTakenOff) {
  TerminationList list;
  const int emulator = list.add(41, "/tmp/a");
  const int folder_only = list.add(0, "/tmp/b");
  const int process_only = list.add(43, "");
  EXPECT_EQ(entries_of(list), (Entries{{41, "/tmp/a"}, {0, "/tmp/b"}, {43, ""}}));
  list.remove(folder_only);
  list.remove(-1);  // none
  EXPECT_EQ(entries_of(list), (Entries{{41, "/tmp/a"}, {43, ""}}));
  list.remove(emulator);
  list.remove(process_only);
  EXPECT_TRUE(entries_of(list).empty());
}

TEST(TerminationList, HasRoomForAFewAndReusesWhatIsTakenOff) {
  TerminationList list;
  std::vector<int> numbers;
  for (int i = 0; i < TerminationList::kEntries; ++i) numbers.push_back(list.add(100 + i, ""));
  for (const int number : numbers) EXPECT_GE(number, 0);
  EXPECT_EQ(list.add(200, ""), -1);
  list.remove(numbers[3]);
  EXPECT_EQ(list.add(200, "/tmp/c"), numbers[3]);
  EXPECT_EQ(entries_of(list).size(), static_cast<std::size_t>(TerminationList::kEntries));
}

// A folder the table cannot hold is left where it is; its process is still ended.
TEST(TerminationList, KeepsTheProcessOfAFolderTooLongToHold) {
  TerminationList list;
  list.add(44, "/" + std::string(TerminationList::kFolderBytes, 'x'));
  list.add(45, "/" + std::string(TerminationList::kFolderBytes - 2, 'y'));
  const Entries entries = entries_of(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<pid_t, std::string>{44, ""}));
  EXPECT_EQ(entries[1].second.size(), TerminationList::kFolderBytes - 1);
}

// Ended by a signal, or gone: a killed orphan may stay a zombie a moment until init
// collects it.
bool ends_soon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::kill(pid, 0) == -1) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t paren = line.rfind(')');
    if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

fs::path private_folder(const testing::ScratchFolder& scratch, int i) {
  return scratch / ("private" + std::to_string(i));
}

// Starts three children, each listed with a folder of its own, takes the third off the
// list again and raises SIGTERM. The children's pids go into `pids`.
void list_three_and_end(const testing::ScratchFolder& scratch, const fs::path& pids) {
  pass_on_termination_signals();
  // The child left running must not hold the death test's pipe open, or the test
  // would wait for its end.
  for (int fd = 3; fd < 256; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::ofstream pid_file(pids);
  std::vector<Child> children;
  std::vector<EndsWithThisProcess> entries;
  for (int i = 0; i < 3; ++i) {
    testing::write_file(private_folder(scratch, i) / "y" / "REQ.BIN", "request");
    ChildCommand command;
    command.program = "/bin/sleep";
    command.argv = {"sleep", "10"};
    std::optional<Child> child = Child::start(command);
    if (!child) std::_Exit(1);
    pid_file << child->pid() << '\n';
    entries.emplace_back(child->pid(), private_folder(scratch, i).string());
    children.push_back(std::move(*child));
  }
  pid_file.close();
  entries.pop_back();
  ::kill(::getpid(), SIGTERM);
  std::_Exit(0);
}

// Two kept emulators with their folders, and a third child taken off the list again:
// SIGTERM ends this process with the two and their folders, and leaves the third.
TEST(TerminationListDeathTest, ASigtermTakesEveryListedChildAndFolderAlong) {
  testing::ScratchFolder scratch;
  const fs::path pids = scratch / "pids";
  EXPECT_EXIT(list_three_and_end(scratch, pids), ::testing::KilledBySignal(SIGTERM), "");
  std::ifstream pid_file(pids);
  std::vector<pid_t> started;
  for (pid_t pid; pid_file >> pid;) started.push_back(pid);
  ASSERT_EQ(started.size(), 3u);
  EXPECT_TRUE(ends_soon(started[0]));
  EXPECT_TRUE(ends_soon(started[1]));
  EXPECT_FALSE(testing::exists(private_folder(scratch, 0)));
  EXPECT_FALSE(testing::exists(private_folder(scratch, 1)));
  EXPECT_EQ(::kill(started[2], 0), 0);  // taken off the list: left running
  EXPECT_TRUE(testing::exists(private_folder(scratch, 2) / "y" / "REQ.BIN"));
  ::kill(started[2], SIGKILL);
}

}  // namespace
}  // namespace process
