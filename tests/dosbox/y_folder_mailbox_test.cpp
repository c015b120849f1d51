// The mailbox in the private folder's drive Y:, on real files.
#include "dosbox/session/y_folder_mailbox.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dosbox/session/session_files.h"
#include "dosbox/wire/session_wire.h"
#include "tests/support/scratch_directory.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

TEST(YFolderMailbox, PutsEachFileWholeUnderItsNameAndLeavesNothingElse) {
  korvanel::testing::ScratchFolder y;
  YFolderMailbox mailbox(y.path());
  ASSERT_TRUE(mailbox.put(session_wire::kRequestFile, "first"));
  // The second text is shorter on purpose: written over the first without truncation, the file
  // would read "2ndst".
  ASSERT_TRUE(mailbox.put(session_wire::kRequestFile, "2nd"));  // over the first, whole
  // The length is given because a string built from the bare literal would end at the leading zero
  // byte and be empty.
  ASSERT_TRUE(mailbox.put(session_wire::kKeyAnswerFile, std::string("\0x", 2)));
  EXPECT_EQ(mailbox.read(session_wire::kRequestFile, 64), "2nd");
  EXPECT_EQ(mailbox.read(session_wire::kKeyAnswerFile, 64), std::string("\0x", 2));
  // A limit below the file's size cuts the text short and is no failure.
  EXPECT_EQ(mailbox.read(session_wire::kRequestFile, 2), "2n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(y.path())) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so the names are sorted; a leftover temporary file would
  // show as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"KEYANS.BIN", "REQ.BIN"}));

  EXPECT_FALSE(YFolderMailbox(y.path() / "gone").put(session_wire::kRequestFile, "x"));
}

// A program in the emulator can make any file in Y:, a link out of it too.
TEST(YFolderMailbox, FollowsNoLinkAProgramMade) {
  korvanel::testing::ScratchFolder y;
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // anything reads through the links.
  std::ofstream(y.path() / "secret") << "the user's";
  fs::create_symlink(y.path() / "secret", y.path() / std::string(session_wire::kAnswerFile));
  fs::create_symlink(y.path() / "secret", y.path() / std::string(session_wire::kOutputFile));
  YFolderMailbox mailbox(y.path());
  EXPECT_EQ(mailbox.read(session_wire::kAnswerFile, 64), "");
  char buffer[64];
  EXPECT_EQ(mailbox.follow(session_wire::kOutputFile)->read_at(0, buffer, sizeof buffer), 0u);
  mailbox.clear_program_files();
  // The link itself is looked at, since a plain exists would also be false for a link left
  // dangling by the loss of its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(y.path() / std::string(session_wire::kAnswerFile))));
  EXPECT_TRUE(fs::exists(y.path() / "secret"));
}

}  // namespace
}  // namespace dosbox
