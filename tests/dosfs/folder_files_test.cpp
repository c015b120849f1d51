#include "dosfs/folder_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_directory.h"

namespace dosfs {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

// The working folder, with every kind of entry under a file's name, and a folder outside
// it that links lead to.
class FolderFiles : public ::testing::Test {
 protected:
  FolderFiles() {
    testing::write_file(outside_.path() / "target.txt", "outside");
    testing::write_file("FILE.AUX", "old contents");
    fs::create_symlink("FILE.AUX", "INSIDE.LNK");
    fs::create_symlink(outside_.path() / "target.txt", "OUT.LNK");
    fs::create_symlink(outside_.path() / "missing.txt", "BROKEN.LNK");
    fs::create_symlink("missing.txt", "NOWHERE.LNK");
    fs::create_symlink("/dev/zero", "ZERO.LNK");
    fs::create_symlink(outside_.path(), "SUB");
    fs::create_directory("DIR.AUX");
    ::mkfifo("FIFO.AUX", 0644);
  }

  std::string outside(const char* name) const { return testing::read_file(outside_.path() / name); }
  bool outside_has(const char* name) const { return testing::exists(outside_.path() / name); }

  ScratchDirectory outside_;
  ScratchDirectory work_;  // the current directory while a test runs
};

TEST_F(FolderFiles, OnlyARegularFileIsReadLinksFollowed) {
  struct Case {
    const char* name;
    bool opened;
    bool missing;
  };
  const Case cases[] = {
      {"FILE.AUX", true, false},   {"INSIDE.LNK", true, false}, {"OUT.LNK", true, false},
      {"SUB/target.txt", true, false}, {"NEW.AUX", false, true}, {"BROKEN.LNK", false, false},
      {"FIFO.AUX", false, false},  {"DIR.AUX", false, false},   {"ZERO.LNK", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOpen opened = open_regular_for_reading(c.name);
    EXPECT_EQ(opened.fd >= 0, c.opened);
    EXPECT_EQ(opened.missing, c.missing);
    if (opened.fd >= 0) ::close(opened.fd);
  }
}

TEST_F(FolderFiles, WritingNeverLeavesTheFolderThroughALinkNorOpensAnythingButARegularFile) {
  struct Case {
    const char* name;
    bool opened;
  };
  const Case cases[] = {
      {"NEW.AUX", true},     {"FILE.AUX", true},     {"INSIDE.LNK", true},  {"OUT.LNK", false},
      {"BROKEN.LNK", false}, {"NOWHERE.LNK", false}, {"FIFO.AUX", false},   {"DIR.AUX", false},
      {"ZERO.LNK", false},   {"SUB/NEW.AUX", false}, {"SUB/target.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fd = open_regular_for_writing(c.name, /*append=*/false);
    EXPECT_EQ(fd >= 0, c.opened);
    if (fd >= 0) {
      EXPECT_EQ(::write(fd, "new", 3), 3);
      ::close(fd);
      EXPECT_EQ(testing::read_file(c.name), "new");  // rewritten from its start
    }
  }
  struct stat info;
  ASSERT_EQ(::lstat("NEW.AUX", &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(outside("target.txt"), "outside");
  EXPECT_FALSE(outside_has("missing.txt"));
  EXPECT_FALSE(outside_has("NEW.AUX"));
  EXPECT_FALSE(testing::exists("missing.txt"));
  // A path that names a place outside the folder as it is written goes no way round.
  const int fd = open_regular_for_writing(outside_.path() / "named.txt", false);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
}

TEST_F(FolderFiles, AppendingKeepsWhatIsThere) {
  const int fd = open_regular_for_writing("FILE.AUX", /*append=*/true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "+", 1), 1);
  ::close(fd);
  EXPECT_EQ(testing::read_file("FILE.AUX"), "old contents+");
  EXPECT_EQ(open_regular_for_writing("OUT.LNK", /*append=*/true), -1);
  EXPECT_EQ(outside("target.txt"), "outside");
}

TEST_F(FolderFiles, WhereANewNameWouldLand) {
  EXPECT_TRUE(write_landing("NEW.AUX"));
  EXPECT_FALSE(write_landing("SUB/NEW.AUX"));  // a folder that a link leads to outside
  EXPECT_FALSE(write_landing("OUT.LNK"));
}

}  // namespace
}  // namespace dosfs
