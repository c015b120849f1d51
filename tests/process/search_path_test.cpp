#include "process/search_path.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace process {
namespace {

namespace fs = std::filesystem;
using Folders = std::vector<fs::path>;

TEST(SearchPath, FoldersInOrderWithEmptyEntriesAsTheWorkingDirectory) {
  EXPECT_EQ(path_folders(""), Folders{});
  EXPECT_EQ(path_folders("/opt/a:/opt/b"), (Folders{"/opt/a", "/opt/b"}));
  EXPECT_EQ(path_folders("/opt/a::/opt/b:"), (Folders{"/opt/a", ".", "/opt/b", "."}));
}

TEST(SearchPath, FindsAProgramAsTheShellsDo) {
  testing::ScratchDirectory scratch;
  testing::write_file("bin/dosbox", "", fs::perms(0755));
  testing::write_file("bin/mybox", "", fs::perms(0755));
  testing::write_file("bin/plain", "", fs::perms(0644));
  const std::string bin = (scratch.path() / "bin").string();
  EXPECT_EQ(find_in_path("dosbox", "/nonexistent:" + bin), bin + "/dosbox");
  EXPECT_EQ(find_in_path("mybox", bin), bin + "/mybox");
  EXPECT_EQ(find_in_path(bin + "/mybox", ""), bin + "/mybox");
  EXPECT_EQ(find_in_path("bin/mybox", ""), "bin/mybox");  // a name with a `/` as it stands
  EXPECT_EQ(find_in_path("plain", bin), std::nullopt);    // not executable
  EXPECT_EQ(find_in_path("dosbox", "/nonexistent"), std::nullopt);
  EXPECT_EQ(find_in_path("", bin), std::nullopt);
}

}  // namespace
}  // namespace process
