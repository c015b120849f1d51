#include "process/search_path.h"

#include <gtest/gtest.h>

#include "process/host_conventions.h"
#include "tests/support/scratch_directory.h"

namespace process {
namespace {

namespace fs = std::filesystem;
using Folders = std::vector<fs::path>;

TEST(SearchPath, FoldersInOrderWithEmptyEntriesAsTheWorkingDirectory) {
  EXPECT_EQ(path_folders("", ':'), Folders{});
  EXPECT_EQ(path_folders("/opt/a:/opt/b", ':'), (Folders{"/opt/a", "/opt/b"}));
  EXPECT_EQ(path_folders("/opt/a::/opt/b:", ':'), (Folders{"/opt/a", ".", "/opt/b", "."}));
  // Windows's PATH: a drive letter's colon is no separator there.
  EXPECT_EQ(path_folders(R"(C:\pkg;;D:\bin;)", ';'), (Folders{R"(C:\pkg)", ".", R"(D:\bin)", "."}));
  // The host's own separator by default.
  const std::string host = std::string("/opt/a") + path_list_separator() + "/opt/b";
  EXPECT_EQ(path_folders(host), (Folders{"/opt/a", "/opt/b"}));
}

// Execute permission: POSIX's; Windows runs a file by its name's ending.
TEST(SearchPath, FindsAProgramAsTheShellsDo) {
  if (path_list_separator() != ':') GTEST_SKIP() << "POSIX: execute permission decides";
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
