#include "interp/program_search.h"

#include <gtest/gtest.h>

#include "tests/interp/scratch_directory.h"

namespace kcmd {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(ProgramSearch, LooksForDosNamesFirstThenTheBareHostName) {
  EXPECT_EQ(program_candidates("GORVI.EXE"), (Names{"GORVI.EXE", "GORVI"}));
  EXPECT_EQ(program_candidates("gorvi.exe"), (Names{"gorvi.exe", "gorvi"}));
  EXPECT_EQ(program_candidates("EDIT.com"), (Names{"EDIT.com", "EDIT"}));
  EXPECT_EQ(program_candidates("KELB"), (Names{"KELB.COM", "KELB.EXE", "KELB"}));
  EXPECT_EQ(program_candidates("DOC\\KELB.EXE"), (Names{"KELB.EXE", "KELB"}));
  EXPECT_EQ(program_candidates("SETUP.BAT"), Names{});
  EXPECT_EQ(program_candidates("LOSE.AUX"), Names{});
  EXPECT_EQ(program_candidates(".EXE"), Names{});
}

TEST(ProgramSearch, SearchesWorkingDirectoryThenPathInOrder) {
  using Dirs = std::vector<fs::path>;
  EXPECT_EQ(program_directories("GORVI.EXE", ""), Dirs{"."});
  EXPECT_EQ(program_directories("GORVI.EXE", "/opt/a:/opt/b"), (Dirs{".", "/opt/a", "/opt/b"}));
  EXPECT_EQ(program_directories("GORVI.EXE", "/opt/a::/opt/b:"),
            (Dirs{".", "/opt/a", ".", "/opt/b", "."}));
}

class ProgramSearchInDirectory : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch;
  static constexpr fs::perms kExecutable = fs::perms(0755);
};

TEST_F(ProgramSearchInDirectory, FindsAnySpellingHereBeforePath) {
  testing::write_file("bin1/GORVI", "", kExecutable);
  testing::write_file("bin2/kelb.exe", "", kExecutable);
  testing::write_file("bin2/tivor", "", kExecutable);
  testing::write_file("Tivor.Exe", "", kExecutable);
  const std::string path = (scratch.path() / "bin1").string() + ":" + (scratch.path() / "bin2").string();

  EXPECT_EQ(find_program("GORVI.EXE", path).executable, scratch.path() / "bin1/GORVI");
  EXPECT_EQ(find_program("gorvi", path).executable, scratch.path() / "bin1/GORVI");
  EXPECT_EQ(find_program("KELB", path).executable, scratch.path() / "bin2/kelb.exe");
  EXPECT_EQ(find_program("TIVOR.EXE", path).executable, fs::path("./Tivor.Exe"));
  EXPECT_EQ(find_program("BIN2\\TIVOR.EXE", path).executable, fs::path("./bin2/tivor"));
  EXPECT_FALSE(find_program("MELDOR.EXE", path).executable);
  EXPECT_FALSE(find_program("MELDOR.EXE", path).not_executable);
  EXPECT_FALSE(find_program("BIN1", path).executable);  // a directory is no program
}

TEST_F(ProgramSearchInDirectory, PrefersARunnableProgramToAFileThatIsNot) {
  testing::write_file("GORVI.EXE", "MZ");  // a DOS program copied here, not executable
  testing::write_file("bin/gorvi", "", kExecutable);
  const std::string path = (scratch.path() / "bin").string();

  EXPECT_EQ(find_program("GORVI.EXE", path).executable, scratch.path() / "bin/gorvi");
  const ProgramSearch only_here = find_program("GORVI.EXE", "");
  EXPECT_FALSE(only_here.executable);
  EXPECT_EQ(only_here.not_executable, fs::path("./GORVI.EXE"));
}

}  // namespace
}  // namespace kcmd
