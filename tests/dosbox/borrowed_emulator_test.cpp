// The offer of a session to the programs its owner starts, and the taking of it: which
// offers a program takes, and the environment it is started with.
#include "dosbox/session/borrowed_emulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dosbox/session/session_offer.h"
#include "tests/support/scratch_directory.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

TEST(BorrowedEmulator, IsTakenOnlyWhileItRunsForThisWorkingDirectory) {
  korvanel::testing::ScratchFolder scratch;
  const fs::path folder = scratch.path() / "session";
  const fs::path here = scratch.path() / "work";
  fs::create_directories(folder);
  fs::create_directories(here);
  const std::string running = std::to_string(::getpid());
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
      {"no number", "12x\n" + here.string() + "\n", folder.string(), false},
      {"no line", running, folder.string(), false},
      {"no session there", std::nullopt, folder.string(), false},
      {"a relative offer", running + "\n" + here.string() + "\n", "session", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder / "session");
    if (c.session) std::ofstream(folder / "session") << *c.session;
    const std::unique_ptr<BorrowedEmulator> borrowed = BorrowedEmulator::take(c.offered, here);
    ASSERT_EQ(borrowed != nullptr, c.taken);
    if (!borrowed) continue;
    EXPECT_EQ(borrowed->pid(), ::getpid());
    EXPECT_EQ(borrowed->folder(), folder);
    EXPECT_FALSE(borrowed->has_ended());
    EXPECT_EQ(borrowed->finish(), -1);  // not this process's child
  }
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
