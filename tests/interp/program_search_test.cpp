#include "interp/program_search.h"

#include <gtest/gtest.h>

#include "process/host_conventions.h"
#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

namespace fs = std::filesystem;

TEST(ProgramSearch, LooksForDosNamesFirstThenTheBareHostName) {
  EXPECT_EQ(program_names("GORVI.EXE"), (ProgramNames{{"GORVI.EXE"}, "GORVI"}));
  EXPECT_EQ(program_names("gorvi.exe"), (ProgramNames{{"gorvi.exe"}, "gorvi"}));
  EXPECT_EQ(program_names("EDIT.com"), (ProgramNames{{"EDIT.com"}, "EDIT"}));
  EXPECT_EQ(program_names("KELB"), (ProgramNames{{"KELB.COM", "KELB.EXE"}, "KELB"}));
  EXPECT_EQ(program_names("KELB."), (ProgramNames{{"KELB.COM", "KELB.EXE"}, "KELB"}));
  EXPECT_EQ(program_names("DOC\\KELB.EXE"), (ProgramNames{{"KELB.EXE"}, "KELB"}));
  EXPECT_EQ(program_names("SETUP.BAT"), ProgramNames{});
  EXPECT_EQ(program_names("LOSE.AUX"), ProgramNames{});
  EXPECT_EQ(program_names(".EXE"), ProgramNames{});
}

TEST(ProgramSearch, SearchesWorkingDirectoryThenPathInOrder) {
  using Dirs = std::vector<fs::path>;
  EXPECT_EQ(program_directories(""), Dirs{"."});
  const std::string s(1, process::path_list_separator());
  EXPECT_EQ(program_directories("/opt/a" + s + "/opt/b"), (Dirs{".", "/opt/a", "/opt/b"}));
  EXPECT_EQ(program_directories("/opt/a" + s + s + "/opt/b" + s),
            (Dirs{".", "/opt/a", ".", "/opt/b", "."}));
}

// Execute permission decides which file runs: POSIX's rule. On Windows a name's ending does.
class ProgramSearchInDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (process::path_list_separator() != ':') GTEST_SKIP() << "POSIX: execute permission decides";
  }
  testing::ScratchDirectory scratch;
  dosfs::DirectoryState directories;
  static constexpr fs::perms kExecutable = fs::perms(0755);
};

TEST_F(ProgramSearchInDirectory, FindsAnySpellingHereBeforePath) {
  testing::write_file("bin1/GORVI", "", kExecutable);
  testing::write_file("bin2/kelb.exe", "", kExecutable);
  testing::write_file("bin2/tivor", "", kExecutable);
  testing::write_file("Tivor.Exe", "", kExecutable);
  const std::string path = (scratch.path() / "bin1").string() + ":" + (scratch.path() / "bin2").string();

  EXPECT_EQ(find_program("GORVI.EXE", path, directories).executable, scratch.path() / "bin1/GORVI");
  EXPECT_EQ(find_program("gorvi", path, directories).executable, scratch.path() / "bin1/GORVI");
  EXPECT_EQ(find_program("KELB", path, directories).executable, scratch.path() / "bin2/kelb.exe");
  EXPECT_EQ(find_program("TIVOR.EXE", path, directories).executable, fs::path("./Tivor.Exe"));
  EXPECT_EQ(find_program("BIN2\\TIVOR.EXE", path, directories).executable, fs::path("./bin2/tivor"));
  EXPECT_FALSE(find_program("MELDOR.EXE", path, directories).executable);
  EXPECT_FALSE(find_program("MELDOR.EXE", path, directories).not_executable);
  EXPECT_FALSE(find_program("BIN1", path, directories).executable);  // a directory is no program
}

TEST_F(ProgramSearchInDirectory, TakesTheHostNameOnlyWhenNoDosNameIsFoundAnywhere) {
  // A host script called tivor here must not shadow the package's TIVOR.EXE on PATH.
  testing::write_file("tivor", "", kExecutable);
  testing::write_file("bin1/Tivor.Exe", "", kExecutable);
  testing::write_file("kelb", "", kExecutable);
  testing::write_file("bin2/KELB.EXE", "", kExecutable);
  testing::write_file("bin2/KELB.COM", "", kExecutable);
  testing::write_file("bin1/gorvi", "", kExecutable);
  testing::write_file("bin2/gorvi", "", kExecutable);
  const std::string path = (scratch.path() / "bin1").string() + ":" + (scratch.path() / "bin2").string();

  EXPECT_EQ(find_program("TIVOR.EXE", path, directories).executable, scratch.path() / "bin1/Tivor.Exe");
  EXPECT_EQ(find_program("KELB", path, directories).executable, scratch.path() / "bin2/KELB.COM");
  EXPECT_EQ(find_program("KELB.EXE", path, directories).executable, scratch.path() / "bin2/KELB.EXE");
  // No DOS name anywhere: the host names, in the same order of directories.
  EXPECT_EQ(find_program("TIVOR.COM", path, directories).executable, fs::path("./tivor"));
  EXPECT_EQ(find_program("GORVI.EXE", path, directories).executable, scratch.path() / "bin1/gorvi");
}

TEST_F(ProgramSearchInDirectory, TakesADosProgramForOneAndPassesOverAFileNothingCanRun) {
  testing::write_file("GORVI.EXE", "MZ");  // a DOS program as it shipped: no execute bit
  testing::write_file("bin/gorvi", "", kExecutable);
  testing::write_file("WELMONT.EXE", "\x7F" "ELF");  // a host program without execute bit
  testing::write_file("bin/welmont", "", kExecutable);
  const std::string path = (scratch.path() / "bin").string();

  const ProgramSearch dos = find_program("GORVI.EXE", path, directories);
  EXPECT_EQ(dos.dos_program, fs::path("./GORVI.EXE"));
  EXPECT_FALSE(dos.executable);
  EXPECT_EQ(find_program("WELMONT.EXE", path, directories).executable, scratch.path() / "bin/welmont");
  const ProgramSearch only_here = find_program("WELMONT.EXE", "", directories);
  EXPECT_FALSE(only_here.executable);
  EXPECT_FALSE(only_here.dos_program);
  EXPECT_EQ(only_here.not_executable, fs::path("./WELMONT.EXE"));
}

}  // namespace
}  // namespace kcmd
