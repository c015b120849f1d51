// Which file a name leads to and what stands under it, on real files: the seam that
// lets the folder listings, the safe opens and the trace file tell files apart by what
// they are rather than by how they are spelt.
#include "dosfs/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>

#include "dosfs/folder_files.h"
#include "tests/support/scratch_directory.h"

namespace dosfs {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;
using testing::write_file;

class FileIdentityTest : public ::testing::Test {
 protected:
  FileIdentityTest() {
    fs::create_directory("DOC");
    write_file("DOC/WELLS.BAY", "wells");
    write_file("COPY.BAY", "wells");  // the same bytes, another file
    fs::create_hard_link("DOC/WELLS.BAY", "HARD.BAY");
    fs::create_symlink("DOC/WELLS.BAY", "SOFT.LNK");
    fs::create_symlink("DOC", "DOCS.LNK");
    fs::create_symlink("missing.bay", "BROKEN.LNK");
    ::mkfifo("PIPE", 0644);
  }

  ScratchDirectory work_;
};

TEST_F(FileIdentityTest, NamesAreTheSameFileWhenTheSystemSaysSoNotWhenSpeltAlike) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"DOC/WELLS.BAY", "DOC/../DOC/./WELLS.BAY", true},  // two paths
      {"DOC/WELLS.BAY", "DOCS.LNK/WELLS.BAY", true},      // through a linked folder
      {"DOC/WELLS.BAY", "HARD.BAY", true},                // a hard link: one file, two names
      {"DOC/WELLS.BAY", "SOFT.LNK", true},                // a symbolic link followed
      {"DOC/WELLS.BAY", "COPY.BAY", false},               // the same bytes are not the same file
      {"DOC", "DOCS.LNK", true},
      {"DOC", ".", false},
      {"BROKEN.LNK", "BROKEN.LNK", false},  // leads nowhere: no file to be the same as
      {"missing.bay", "missing.bay", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(same_file(c.a, c.b), c.same);
    EXPECT_EQ(same_file(c.b, c.a), c.same);
  }
  EXPECT_EQ(identity_of("missing.bay"), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileIdentityTest, AHardLinkOutlivesTheNameItWasMadeFrom) {
  const std::optional<FileIdentity> before = identity_of("DOC/WELLS.BAY");
  ASSERT_TRUE(before);
  ASSERT_TRUE(remove_entry("DOC/WELLS.BAY"));
  EXPECT_EQ(identity_of("DOC/WELLS.BAY"), std::nullopt);
  EXPECT_EQ(identity_of("HARD.BAY"), before);
  EXPECT_EQ(testing::read_file("HARD.BAY"), "wells");
}

TEST_F(FileIdentityTest, ALinkIsSeenAsALinkUnlessFollowedAndRemovingItLeavesItsTarget) {
  struct Case {
    const char* name;
    std::optional<EntryKind> entry;   // not followed
    std::optional<EntryKind> target;  // followed
  };
  const Case cases[] = {
      {"DOC/WELLS.BAY", EntryKind::RegularFile, EntryKind::RegularFile},
      {"SOFT.LNK", EntryKind::Link, EntryKind::RegularFile},
      {"DOCS.LNK", EntryKind::Link, EntryKind::Folder},
      {"BROKEN.LNK", EntryKind::Link, std::nullopt},
      {"DOC", EntryKind::Folder, EntryKind::Folder},
      {"PIPE", EntryKind::NamedPipe, EntryKind::NamedPipe},
      {"/dev/null", EntryKind::Device, EntryKind::Device},
      {"missing.bay", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_kind(c.name), c.entry);
    EXPECT_EQ(target_kind(c.name), c.target);
    EXPECT_EQ(is_link(c.name), c.entry == EntryKind::Link);
  }

  ASSERT_TRUE(remove_entry("SOFT.LNK"));
  ASSERT_TRUE(remove_entry("BROKEN.LNK"));
  EXPECT_EQ(entry_kind("SOFT.LNK"), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(testing::read_file("DOC/WELLS.BAY"), "wells");
  EXPECT_FALSE(remove_entry("DOC"));  // a folder is never removed as a name
  EXPECT_EQ(target_kind("DOC"), EntryKind::Folder);
}

TEST_F(FileIdentityTest, RealPathResolvesLinksAndDots) {
  const std::string here = fs::current_path().string();
  EXPECT_EQ(real_path("DOCS.LNK/../SOFT.LNK"), here + "/DOC/WELLS.BAY");
  EXPECT_EQ(real_path("BROKEN.LNK"), std::nullopt);
}

TEST_F(FileIdentityTest, AFolderStatusIsThatOfTheFolderALinkLeadsTo) {
  const std::optional<FolderStatus> folder = folder_status("DOCS.LNK");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->identity, identity_of("DOC"));
  EXPECT_GT(folder->size, 0);
  EXPECT_EQ(folder_status("DOC")->modified, folder->modified);
  EXPECT_EQ(folder_status("DOC/WELLS.BAY"), std::nullopt);  // a file is no folder
  EXPECT_EQ(folder_status("BROKEN.LNK"), std::nullopt);
}

TEST_F(FileIdentityTest, TheLastChangeIsGivenInLocalTimeToTheMinute) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 3 - 1;
  local.tm_mday = 14;
  local.tm_hour = 15;
  local.tm_min = 9;
  local.tm_sec = 26;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  fs::last_write_time("DOC/WELLS.BAY", std::chrono::file_clock::from_sys(when));
  const std::optional<LocalTime> changed = last_change_local_time("SOFT.LNK");  // the link followed
  ASSERT_TRUE(changed);
  EXPECT_EQ((std::array{changed->year, changed->month, changed->day, changed->hour, changed->minute}),
            (std::array{2026, 3, 14, 15, 9}));
  EXPECT_EQ(last_change_local_time("BROKEN.LNK"), std::nullopt);
}

// Whether standard output and standard error end in the same place decides whether a
// program's error output is kept in order with its output.
TEST_F(FileIdentityTest, TwoStreamsAreTheSameOpenFileWhenTheyEndInOnePlace) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"DOC/WELLS.BAY", "DOC/WELLS.BAY", true},  // opened twice
      {"DOC/WELLS.BAY", "HARD.BAY", true},
      {"DOC/WELLS.BAY", "SOFT.LNK", true},
      {"DOC/WELLS.BAY", "COPY.BAY", false},
      {"/dev/null", "/dev/null", true},  // one device
      {"/dev/null", "/dev/zero", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    std::FILE* a = std::fopen(c.a, "rb");
    std::FILE* b = std::fopen(c.b, "rb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(same_open_file(a, b), c.same);
    EXPECT_EQ(identity_of(a), identity_of(c.a));
    std::fclose(a);
    std::fclose(b);
  }
}

// The trace file's open: refused wherever the working directory is reached, however
// the name leads there, and anywhere but a regular file.
TEST_F(FileIdentityTest, TheOutsideOpenRefusesTheWorkingDirectoryHoweverReached) {
  testing::ScratchFolder outside;
  fs::create_directory(outside / "dir");
  ::mkfifo((outside / "pipe").c_str(), 0644);
  fs::create_symlink(fs::current_path(), outside / "work.lnk");
  fs::create_symlink(fs::current_path() / "COPY.BAY", outside / "copy.lnk");
  using Refusal = OutsideOpen::Refusal;
  struct Case {
    std::string path;
    Refusal refusal;
    EntryKind kind = EntryKind::Other;
  };
  const Case cases[] = {
      {"TRACE.TXT", Refusal::InWorkingDirectory},
      {(outside / "work.lnk/TRACE.TXT").string(), Refusal::LinkIntoWorkingDirectory},  // a link in the folder part
      {(outside / "copy.lnk").string(), Refusal::LinkIntoWorkingDirectory},
      {"DOC/../../" + fs::current_path().filename().string() + "/T.TXT", Refusal::InWorkingDirectory},
      {(outside / "pipe").string(), Refusal::NotRegularFile, EntryKind::NamedPipe},
      {(outside / "dir").string(), Refusal::NotRegularFile, EntryKind::Folder},
      {(outside / "none/trace.txt").string(), Refusal::Failed},
      {(outside / "trace.txt").string(), Refusal::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const OutsideOpen opened = open_outside_working_directory(c.path);
    EXPECT_EQ(opened.refusal, c.refusal);
    EXPECT_EQ(opened.fd >= 0, c.refusal == Refusal::None);
    EXPECT_EQ(opened.kind, c.kind);
    EXPECT_EQ(opened.error, c.refusal == Refusal::Failed ? ENOENT : 0);
    if (opened.fd >= 0) ::close(opened.fd);
  }
  EXPECT_FALSE(fs::exists("TRACE.TXT"));
  EXPECT_EQ(testing::read_file("COPY.BAY"), "wells");
  EXPECT_TRUE(fs::is_regular_file(outside / "trace.txt"));
}

}  // namespace
}  // namespace dosfs
