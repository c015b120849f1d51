// DOS names looked up in real folders, and the rules by which a kept listing stays
// true: each case runs with folder watches (Linux's inotify) and with the
// modification-time rule that platforms without them use.
#include "dosfs/directory_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "process/process.h"
#include "tests/support/scratch_directory.h"

namespace dosfs {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;
using testing::write_file;

class DirectoryStateTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!watched() || FolderWatch::make()) return;
#ifdef KCMD_TEST_FOLDERS_WATCHED
    FAIL() << "this build watches folders, but no watch could be had";
#else
    GTEST_SKIP() << "no folder watch on this build";
#endif
  }

  bool watched() const { return GetParam(); }

  // What the driver and the interpreter report after a program or their own change; a
  // watched folder must not need it, so it is given only to the time rule.
  void report_change() {
    if (!watched()) directories.note_change();
  }

  testing::ScratchDirectory scratch;
  // Watched: every folder, however small.
  DirectoryState directories{GetParam() ? FolderWatch::make() : nullptr, /*smallest_watched=*/0};
};

INSTANTIATE_TEST_SUITE_P(, DirectoryStateTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Watched" : "ByModificationTime"; });

TEST_P(DirectoryStateTest, FindsNamesInAnySpellingExactFirst) {
  write_file("lose.aux", "a");
  write_file("Domain.Aux", "b");
  write_file("DOMAIN.AUX", "c");
  write_file("doc/Tracer.bay", "d");

  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX"), fs::path("./lose.aux"));
  EXPECT_EQ(directories.find_existing(".", "DOMAIN.AUX"), fs::path("./DOMAIN.AUX"));
  EXPECT_EQ(directories.find_existing(".", "domain.aux"), fs::path("./DOMAIN.AUX"));  // first in byte order
  EXPECT_EQ(directories.find_existing(".", "DOC\\TRACER.BAY"), fs::path("./doc/Tracer.bay"));
  EXPECT_EQ(directories.find_existing(".", "DOC"), fs::path("./doc"));
  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX\\X"), std::nullopt);
  EXPECT_EQ(directories.find_existing(".", "SLOJ.AUX"), std::nullopt);
  EXPECT_EQ(directories.find_existing(".", ""), std::nullopt);

  // New files get the spelling asked for, in a directory found in any spelling.
  EXPECT_EQ(directories.host_path(".", "lose.AUX"), fs::path("./lose.aux"));
  EXPECT_EQ(directories.host_path(".", "SADA.AUX"), fs::path("./SADA.AUX"));
  EXPECT_EQ(directories.host_path(".", "DOC\\NEW.BAY"), fs::path("./doc/NEW.BAY"));
  EXPECT_EQ(directories.host_path(".", "OUT\\NEW.BAY"), fs::path("./OUT/NEW.BAY"));
}

TEST_P(DirectoryStateTest, MatchesEveryEntryButFoldersThatDosCouldName) {
  write_file("LOSE.AUX", "");
  write_file("sada.aux", "");
  write_file("notes.backup.aux", "");
  write_file("ILLUS0.LST", "");
  write_file("DOC/A.BAY", "");
  write_file("DOC/b.bay", "");
  fs::create_directory("TRAP.AUX");
  fs::create_directory_symlink("DOC", "LINKDIR.AUX");     // a link to a folder is a folder
  fs::create_symlink("nowhere", "BROKEN.AUX");           // a broken link is a file
  fs::create_symlink("ILLUS0.LST", "LINKED.AUX");
  ASSERT_EQ(::mkfifo("PIPE.AUX", 0644), 0);

  EXPECT_EQ(directories.match_files(".", "*.AUX"),
            (Paths{"./BROKEN.AUX", "./LINKED.AUX", "./LOSE.AUX", "./PIPE.AUX", "./sada.aux"}));
  EXPECT_EQ(directories.match_files(".", "doc\\*.BAY"), (Paths{"./DOC/A.BAY", "./DOC/b.bay"}));
  EXPECT_EQ(directories.match_files(".", "SADA.AUX"), Paths{"./sada.aux"});
  EXPECT_EQ(directories.match_files(".", "broken.aux"), Paths{"./BROKEN.AUX"});
  EXPECT_EQ(directories.match_files(".", "PIPE.AUX"), Paths{"./PIPE.AUX"});
  // An exact name reaches a file DOS could not name; a directory never matches.
  EXPECT_EQ(directories.match_files(".", "NOTES.BACKUP.AUX"), Paths{"./notes.backup.aux"});
  EXPECT_TRUE(directories.match_files(".", "TRAP.AUX").empty());
  EXPECT_TRUE(directories.match_files(".", "LINKDIR.AUX").empty());
  EXPECT_TRUE(directories.match_files(".", "TRAP.*").empty());
  EXPECT_TRUE(directories.match_files(".", "NODIR\\*.BAY").empty());
  EXPECT_TRUE(directories.match_files(".", "DOC\\").empty());
  EXPECT_EQ(directories.find_file(".", "broken.aux"), fs::path("./BROKEN.AUX"));
  EXPECT_EQ(directories.find_file(".", "TRAP.AUX"), std::nullopt);
}

TEST_P(DirectoryStateTest, SeesWhatAChildProcessChanged) {
  write_file("LOSE.AUX", "");
  write_file("doc/A.BAY", "");
  ASSERT_EQ(directories.find_existing(".", "CRTEZ.AUX"), std::nullopt);  // the folder is read
  ASSERT_EQ(directories.match_files(".", "DOC\\*.BAY"), Paths{"./doc/A.BAY"});

  ASSERT_EQ(process::spawn_and_wait("/bin/sh", {"sh", "-c", "rm LOSE.AUX; : > crtez.aux; mv doc/A.BAY doc/b.bay"}), 0);
  report_change();
  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX"), std::nullopt);
  EXPECT_EQ(directories.find_existing(".", "CRTEZ.AUX"), fs::path("./crtez.aux"));
  EXPECT_EQ(directories.match_files(".", "DOC\\*.BAY"), Paths{"./doc/b.bay"});
}

TEST_P(DirectoryStateTest, SeesAChangeWithinTheSameClockTick) {
  // A file system whose clock has not moved on leaves the folder's time as it was.
  write_file("GORVI", "");
  struct stat before;
  ASSERT_EQ(::stat(".", &before), 0);
  ASSERT_EQ(directories.find_existing(".", "LOSE.AUX"), std::nullopt);
  write_file("lose.aux", "");
  ASSERT_EQ(::unlink("GORVI"), 0);
  const timespec same_time[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, ".", same_time, 0), 0);
  report_change();
  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX"), fs::path("./lose.aux"));
  EXPECT_EQ(directories.find_existing(".", "gorvi"), std::nullopt);
}

TEST_P(DirectoryStateTest, SeesAFolderReplacedByAnotherOfTheSameName) {
  write_file("bin/TIVOR.EXE", "");
  write_file("bin/old-only", "");
  ASSERT_EQ(directories.find_existing("bin", "tivor.exe"), fs::path("bin/TIVOR.EXE"));
  ASSERT_EQ(directories.find_existing("bin", "OLD-ONLY"), fs::path("bin/old-only"));

  fs::rename("bin", "bin.old");
  write_file("bin/tivor", "");
  report_change();
  EXPECT_EQ(directories.find_existing("bin", "tivor.exe"), std::nullopt);
  EXPECT_EQ(directories.find_existing("bin", "OLD-ONLY"), std::nullopt);
  EXPECT_EQ(directories.find_existing("bin", "TIVOR"), fs::path("bin/tivor"));

  // Deleted and made again: the old listing must not come back.
  fs::remove_all("bin");
  write_file("bin/MELDOR.EXE", "");
  report_change();
  EXPECT_EQ(directories.find_existing("bin", "meldor.exe"), fs::path("bin/MELDOR.EXE"));
  EXPECT_EQ(directories.find_existing("bin", "TIVOR"), std::nullopt);
}

// A real watch that can be made to lose what happened, as the kernel does when more
// changes come at once than it queues (16384 by default).
class LosingWatch : public FolderWatch {
 public:
  int watch(const fs::path& folder) override { return real_->watch(folder); }
  void unwatch(int watch) override { real_->unwatch(watch); }
  void take_changes(std::vector<Change>& changes) override {
    real_->take_changes(changes);
    if (!lose_) return;
    changes.clear();
    changes.push_back({Change::Kind::AllLost, -1, {}});
    lose_ = false;
  }
  bool* lose() { return &lose_; }

 private:
  std::unique_ptr<FolderWatch> real_ = FolderWatch::make();
  bool lose_ = false;
};

TEST(DirectoryState, ReadsAfreshWhenTheWatchLostChanges) {
  if (!FolderWatch::make()) GTEST_SKIP() << "no folder watch on this build";
  testing::ScratchDirectory scratch;
  auto watch = std::make_unique<LosingWatch>();
  bool* lose = watch->lose();
  DirectoryState directories(std::move(watch), /*smallest_watched=*/0);
  ASSERT_EQ(directories.find_existing(".", "LOSE.AUX"), std::nullopt);
  write_file("lose.aux", "");
  *lose = true;
  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX"), fs::path("./lose.aux"));
  ASSERT_EQ(::unlink("lose.aux"), 0);
  EXPECT_EQ(directories.find_existing(".", "LOSE.AUX"), std::nullopt);  // watched again
}

// Fills a folder with empty files until the file system gives it at least `bytes`.
void fill_folder(const fs::path& folder, off_t bytes) {
  fs::create_directories(folder);
  struct stat info;
  for (int i = 0; ::stat(folder.c_str(), &info) == 0 && info.st_size < bytes; ++i) {
    for (int j = 0; j < 64; ++j) write_file(folder / ("M" + std::to_string(i * 64 + j) + ".DAT"), "");
  }
}

// A file that comes into a folder without moving the folder's time, as on a file
// system whose clock has not moved on: only a watch sees it.
void add_hidden_from_the_clock(const fs::path& folder, const std::string& name) {
  struct stat before;
  ASSERT_EQ(::stat(folder.c_str(), &before), 0);
  write_file(folder / name, "");
  const timespec same_time[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), same_time, 0), 0);
}

int inotify_instances() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == "anon_inode:inotify") ++count;
  }
  return count;
}

// The end of a watch waits for the kernel, so a small folder is kept by its time and
// the report of changes, and the watch is made only for the first large folder.
TEST(DirectoryState, WatchesOnlyALargeFolder) {
  if (!FolderWatch::make()) GTEST_SKIP() << "no folder watch on this build";
  testing::ScratchDirectory scratch;
  write_file("small/LOSE.AUX", "");
  fill_folder("large", DirectoryState::kSmallestWatchedFolder);
  const int instances_before = inotify_instances();
  DirectoryState directories;

  ASSERT_EQ(directories.find_existing("small", "CRTEZ.AUX"), std::nullopt);  // read and kept
  add_hidden_from_the_clock("small", "crtez.aux");
  EXPECT_EQ(inotify_instances(), instances_before);
  directories.note_change();
  EXPECT_EQ(directories.find_existing("small", "CRTEZ.AUX"), fs::path("small/crtez.aux"));

  ASSERT_EQ(directories.find_existing("large", "CRTEZ.AUX"), std::nullopt);
  add_hidden_from_the_clock("large", "crtez.aux");
  EXPECT_EQ(directories.find_existing("large", "CRTEZ.AUX"), fs::path("large/crtez.aux"));
  EXPECT_EQ(inotify_instances(), instances_before + 1);

  // A small folder that grows large is watched from its next reading on.
  fill_folder("small", DirectoryState::kSmallestWatchedFolder);
  ASSERT_EQ(directories.find_existing("small", "SADA.AUX"), std::nullopt);
  add_hidden_from_the_clock("small", "sada.aux");
  EXPECT_EQ(directories.find_existing("small", "SADA.AUX"), fs::path("small/sada.aux"));
}

}  // namespace
}  // namespace dosfs
