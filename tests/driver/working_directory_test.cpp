// The working directory's file system on a real folder: what the driver's own opens,
// writes and deletes do with the files there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "driver/file_system.h"
#include "tests/support/scratch_directory.h"

namespace korvanel {
namespace {

using testing::read_file;
using testing::ScratchDirectory;
using testing::visible;
using testing::write_file;

constexpr std::size_t kKeepAll = 1 << 20;

// Every line of the file, as the file system's reader gives them.
std::vector<std::string> lines_of(FileSystem& files, std::string_view name) {
  FileSystem::OpenError error = FileSystem::OpenError::Other;
  auto file = files.open_for_reading(name, error);
  EXPECT_TRUE(file) << name;
  EXPECT_EQ(error, FileSystem::OpenError::None);
  std::vector<std::string> lines;
  std::string line;
  if (!file) return lines;
  while (file->next_line(line, kKeepAll) == LineSource::Status::Line) lines.push_back(line);
  return lines;
}

TEST(WorkingDirectory, ReadsLinesAcrossTheReadBlockAndCrLfEnds) {
  ScratchDirectory scratch;
  auto files = make_working_directory_file_system();
  // A long line whose CR stands last in the first block of 65,536 bytes and whose LF
  // comes with the next one; then a line of more than a whole block.
  const std::string first(65535, 'a');
  const std::string second(70000, 'b');
  write_file("DOMAIN.AUX", first + "\r\n" + second + "\r\nlast without a line end");
  const std::vector<std::string> lines = lines_of(*files, "DOMAIN.AUX");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], second);
  EXPECT_EQ(lines[2], "last without a line end");

  write_file("IZVOR.AUX", "10 10\r\n\r\nCR only\rdropped\n");
  EXPECT_EQ(lines_of(*files, "izvor.aux"), (std::vector<std::string>{"10 10", "", "CR only"}));
}

TEST(WorkingDirectory, MissingFileAndFolderAreNotFilesToRead) {
  ScratchDirectory scratch;
  auto files = make_working_directory_file_system();
  FileSystem::OpenError error = FileSystem::OpenError::None;
  EXPECT_FALSE(files->exists("DOMAIN.AUX"));
  EXPECT_FALSE(files->open_for_reading("DOMAIN.AUX", error));
  EXPECT_EQ(error, FileSystem::OpenError::Missing);

  std::filesystem::create_directory("domain.aux");
  EXPECT_FALSE(files->exists("DOMAIN.AUX"));
  EXPECT_FALSE(files->open_for_reading("DOMAIN.AUX", error));
  EXPECT_EQ(error, FileSystem::OpenError::Other);
  EXPECT_FALSE(files->create_for_writing("DOMAIN.AUX"));
  EXPECT_TRUE(std::filesystem::is_directory("domain.aux"));
}

TEST(WorkingDirectory, TheExistenceTestSeesWhatTheInterpretersIfExistSees) {
  ScratchDirectory scratch;
  auto files = make_working_directory_file_system();
  std::filesystem::create_symlink("nowhere", "lose.aux");
  ASSERT_EQ(::mkfifo("CRTEZ.AUX", 0644), 0);
  std::filesystem::create_directory("SUB");
  std::filesystem::create_directory_symlink("SUB", "SLOJ.AUX");
  EXPECT_TRUE(files->exists("LOSE.AUX"));   // a broken link is an entry of the folder
  EXPECT_TRUE(files->exists("CRTEZ.AUX"));  // so is a FIFO
  EXPECT_FALSE(files->exists("SLOJ.AUX"));  // a link to a folder is a folder
  EXPECT_FALSE(files->exists("SUB"));
}

TEST(WorkingDirectory, WritingRewritesFromTheStartAndCutsRemovingRemovesOnce) {
  ScratchDirectory scratch;
  auto files = make_working_directory_file_system();
  write_file("package.aux", std::string(300, 'x'));
  auto file = files->create_for_writing("PACKAGE.AUX");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->write("KORVANE     \r\n"));
  EXPECT_TRUE(file->close());
  // The existing spelling is kept; no second file is made.
  EXPECT_EQ(visible(read_file("package.aux")), visible("KORVANE     \r\n"));
  EXPECT_FALSE(std::filesystem::exists("PACKAGE.AUX"));
  EXPECT_TRUE(files->exists("Package.Aux"));

  EXPECT_TRUE(files->remove("PACKAGE.AUX"));
  EXPECT_FALSE(files->exists("PACKAGE.AUX"));
  EXPECT_FALSE(files->remove("PACKAGE.AUX"));
}

}  // namespace
}  // namespace korvanel
