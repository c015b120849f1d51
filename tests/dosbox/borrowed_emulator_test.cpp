// The offer of a session to the programs its owner starts, and the taking of it: which
// offers a program takes (against a stand-in emulator process: end-to-end), and the
// environment it is started with.
#include "dosbox/session/borrowed_emulator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dosbox/session/session_emulator_process.h"
#include "dosbox/session/session_offer.h"
#include "process/child.h"
#include "tests/support/scratch_directory.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

// A stand-in for the session's emulator: a process of this user's that stays and was
// started with "-conf <folder>/dosbox.conf" among its arguments, as the owner starts
// DOSBox.
process::Child stand_in_emulator(const fs::path& folder) {
  process::ChildCommand command;
  command.program = "/bin/sh";
  command.argv = {"/bin/sh", "-c", "sleep 60; :", "-conf", (folder / "dosbox.conf").string()};
  command.dies_with_parent = true;
  command.own_process_group = true;  // its sleep goes with it, not left holding the test's output
  std::optional<process::Child> child = process::Child::start(command);
  if (!child) throw std::runtime_error("no stand-in emulator");
  return std::move(*child);
}

TEST(BorrowedEmulator, IsTakenOnlyWhileItsEmulatorRunsForThisWorkingDirectory) {
  korvanel::testing::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "session";
  const fs::path here = scratch.path() / "work";
  fs::create_directories(folder);
  fs::create_directories(here);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  process::Child emulator = stand_in_emulator(folder);
  process::Child elsewhere = stand_in_emulator(scratch.path() / "another");
  const std::string running = std::to_string(emulator.pid());
  const struct {
    const char* what;
    std::optional<std::string> session;  // the session file; nullopt: none
    std::string offered;
    bool taken;
  } cases[] = {
      {"running, here", running + "\n" + here.string() + "\n", folder.string(), true},
      {"the same folder named another way", running + "\n" + (scratch.path() / "." / "work").string() + "\n",
       folder.string(), true},
      {"for another working directory", running + "\n" + scratch.path().string() + "\n", folder.string(), false},
      {"its emulator gone", "999999999\n" + here.string() + "\n", folder.string(), false},
      // A number that some process of this user's has, but not the session's emulator.
      {"this process's number", std::to_string(::getpid()) + "\n" + here.string() + "\n", folder.string(), false},
      {"another session's emulator", std::to_string(elsewhere.pid()) + "\n" + here.string() + "\n",
       folder.string(), false},
      {"the system's first process", "1\n" + here.string() + "\n", folder.string(), false},
      {"no number", "12x\n" + here.string() + "\n", folder.string(), false},
      {"no line", running, folder.string(), false},
      {"no session there", std::nullopt, folder.string(), false},
      {"a relative offer", running + "\n" + here.string() + "\n", "session", false},
      {"a dot on the way", running + "\n" + here.string() + "\n", (scratch.path() / "." / "session").string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "session");
    if (c.session) std::ofstream(folder / "session") << *c.session;
    const std::unique_ptr<BorrowedEmulator> borrowed = BorrowedEmulator::take(c.offered, here);
    ASSERT_EQ(borrowed != nullptr, c.taken);
    if (!borrowed) continue;
    EXPECT_EQ(borrowed->pid(), emulator.pid());
    EXPECT_TRUE(fs::equivalent(borrowed->folder(), folder));
    EXPECT_FALSE(borrowed->has_ended());
    EXPECT_EQ(borrowed->finish(), -1);  // not this process's child
  }

  // Killed through the borrowed handle, it is seen ended, whoever collects it.
  std::unique_ptr<BorrowedEmulator> borrowed = BorrowedEmulator::take(folder.string(), here);
  ASSERT_NE(borrowed, nullptr);
  std::unique_ptr<BorrowedEmulator> kept = BorrowedEmulator::take(folder.string(), here);
  ASSERT_NE(kept, nullptr);
  borrowed->kill();
  emulator.finish();
  EXPECT_TRUE(borrowed->has_ended());
  EXPECT_EQ(BorrowedEmulator::take(folder.string(), here), nullptr);

  // The offer ends with its folder: once it is gone and another stands at its name, a
  // session taken before writes nothing there.
  fs::remove_all(folder);
  fs::create_directories(folder / "y");
  EXPECT_FALSE(kept->mailbox().put("REQ.BIN", "request"));
  kept->next_request_number();
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  EXPECT_EQ(names, std::vector<std::string>{"y"});
}

// The folder itself: this user's, 0700, and reached through no link and through no
// folder that another user could change.
TEST(BorrowedEmulator, IsTakenOnlyFromThisUsersOwnFolderReachedWithoutLinks) {
  korvanel::testing::ScratchFolder scratch;
  const fs::path shared = scratch.path() / "shared";
  const fs::path folder = shared / "session";
  const fs::path here = scratch.path() / "work";
  fs::create_directories(folder);
  fs::create_directories(here);
  process::Child emulator = stand_in_emulator(folder);
  std::ofstream(folder / "session") << emulator.pid() << "\n" << here.string() << "\n";
  fs::create_directory_symlink(shared, scratch.path() / "link");
  fs::create_directory_symlink(folder, shared / "session-link");
  const auto mode = [](const fs::path& path, unsigned bits) {
    ASSERT_EQ(::chmod(path.c_str(), bits), 0) << path;
  };
  const struct {
    const char* what;
    unsigned folder_mode;
    unsigned shared_mode;
    fs::path offered;
    bool taken;
  } cases[] = {
      {"its own, 0700", 0700, 0755, folder, true},
      {"in a folder all may write in, sticky (as /tmp)", 0700, 01777, folder, true},
      {"open to the group", 0750, 0755, folder, false},
      {"open to all", 0777, 0755, folder, false},
      {"mode 0500", 0500, 0755, folder, false},
      {"in a folder all may write in, not sticky", 0700, 0777, folder, false},
      {"in a folder the group may write in", 0700, 0775, folder, false},
      {"a link to a folder on the way", 0700, 0755, scratch.path() / "link" / "session", false},
      {"the folder itself a link", 0700, 0755, shared / "session-link", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mode(folder, c.folder_mode);
    mode(shared, c.shared_mode);
    EXPECT_EQ(BorrowedEmulator::take(c.offered.string(), here) != nullptr, c.taken);
  }
  mode(folder, 0700);
  mode(shared, 0755);
  // Another user's folder, however open: a folder a user makes again at a name an offer
  // once named is never taken for the session that stood there.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs the superuser";
  for (const unsigned bits : {0700u, 0777u}) {
    mode(folder, bits);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(BorrowedEmulator::take(folder.string(), here), nullptr) << std::oct << bits;
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
  }
}

TEST(SessionEmulatorArguments, NameTheSessionsConfiguration) {
  using namespace std::string_literals;
  const fs::path folder = "/tmp/korvanel-dos-7-abcdef";
  const struct {
    std::string arguments;
    bool started_for_it;
  } cases[] = {
      {"dosbox\0-conf\0/tmp/korvanel-dos-7-abcdef/dosbox.conf\0-c\0exit\0"s, true},
      {"/bin/sh\0/opt/wrapper\0-conf\0/tmp/korvanel-dos-7-abcdef/dosbox.conf\0"s, true},
      {"dosbox\0-conf\0/tmp/korvanel-dos-7-abcdefg/dosbox.conf\0"s, false},
      {"dosbox\0-conf\0/tmp/korvanel-dos-7-abcdef/dosbox.conf.x\0"s, false},
      {"dosbox\0x-conf\0/tmp/korvanel-dos-7-abcdef/dosbox.conf\0"s, false},
      {"dosbox\0-conf /tmp/korvanel-dos-7-abcdef/dosbox.conf\0"s, false},
      {"dosbox\0/tmp/korvanel-dos-7-abcdef/dosbox.conf\0"s, false},
      {"dosbox\0-conf\0/tmp/korvanel-dos-7-abcdef/dosbox.conf"s, false},  // cut short
      {""s, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(started_for_session(c.arguments, folder), c.started_for_it) << korvanel::testing::visible(c.arguments);
}

// The variable as setenv and unsetenv left it: in its place, once, or not at all.
TEST(SessionOffer, IsPutIntoTheEnvironmentOfTheProgramsStarted) {
  const std::string variable = "KORVANEL_TEST_OFFER";
  const auto entries = [&](const std::vector<std::string>& environment) {
    std::vector<std::string> found;
    for (const std::string& entry : environment)
      if (entry.starts_with(variable + "=")) found.push_back(entry);
    return found;
  };
  ::unsetenv(variable.c_str());
  const std::vector<std::string> added = environment_with({variable, "/tmp/korvanel-dos-1-abcdef"});
  EXPECT_EQ(entries(added), std::vector<std::string>{variable + "=/tmp/korvanel-dos-1-abcdef"});
  EXPECT_EQ(added.back(), variable + "=/tmp/korvanel-dos-1-abcdef");
  EXPECT_EQ(added.size(), environment_with({variable, ""}).size() + 1);

  ::setenv(variable.c_str(), "/an/older/offer", 1);
  const std::vector<std::string> before = environment_with({"KORVANEL_TEST_NONE", ""});
  const std::vector<std::string> replaced = environment_with({variable, "/tmp/korvanel-dos-2-abcdef"});
  ASSERT_EQ(replaced.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(replaced[i], before[i] == variable + "=/an/older/offer" ? variable + "=/tmp/korvanel-dos-2-abcdef" : before[i]);
  const std::vector<std::string> withdrawn = environment_with({variable, ""});
  EXPECT_TRUE(entries(withdrawn).empty());
  EXPECT_EQ(withdrawn.size(), before.size() - 1);
  ::unsetenv(variable.c_str());
}

}  // namespace
}  // namespace dosbox
