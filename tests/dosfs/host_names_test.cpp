// The names DOS sees on a host that has more: long names, and on Windows the 8.3
// aliases it makes for them and the device names it reserves beyond DOS's own. A
// wildcard and an exact name reach only the names DOS would see; a file is never
// reached through an alias; a name Windows keeps for a device DOS did not have is a
// file, as it was on DOS.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "dosfs/directory_state.h"
#include "dosfs/file_descriptors.h"
#include "dosfs/file_identity.h"
#include "dosfs/folder_files.h"
#include "tests/support/scratch_directory.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace dosfs {
namespace {

namespace fs = std::filesystem;

// The 8.3 alias the file system made for `name`; nullopt where it makes none.
std::optional<std::string> alias_of(const fs::path& name) {
#ifdef _WIN32
  wchar_t alias[MAX_PATH];
  const DWORD length = ::GetShortPathNameW(name.c_str(), alias, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  const fs::path made = fs::path(std::wstring(alias, length)).filename();
  if (made == name.filename()) return std::nullopt;
  return made.string();
#else
  (void)name;
  return std::nullopt;
#endif
}

std::vector<std::string> names(const std::vector<fs::path>& files) {
  std::vector<std::string> found;
  for (const fs::path& file : files) found.push_back(file.filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

TEST(HostNames, AWildcardAndAnExactNameReachOnlyTheNamesDosSees) {
  testing::ScratchDirectory scratch;
  const std::vector<std::string> long_names = {"keep.auxx", "results.backup.aux", "my notes.aux"};
  for (const std::string& name : long_names) testing::write_file(name, "kept\r\n");
  testing::write_file("LOSE.AUX", "gone\r\n");
  DirectoryState directories;
  EXPECT_EQ(names(directories.match_files(".", "*.AUX")), std::vector<std::string>{"LOSE.AUX"});
  EXPECT_EQ(names(directories.match_files(".", "*.*")), std::vector<std::string>{"LOSE.AUX"});

  int aliases = 0;
  for (const std::string& name : long_names) {
    const std::optional<std::string> alias = alias_of(name);
    if (!alias) continue;
    ++aliases;
    directories.note_change();
    EXPECT_EQ(directories.find_file(".", *alias), std::nullopt) << *alias << " for " << name;
    EXPECT_EQ(directories.match_files(".", *alias), std::vector<fs::path>{}) << *alias;
    EXPECT_FALSE(remove_entry(*alias)) << *alias;
    EXPECT_FALSE(entry_kind(*alias).has_value()) << *alias;
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  if (aliases == 0) GTEST_SKIP() << "the file system here makes no 8.3 aliases: the wildcard cases alone ran";
}

TEST(HostNames, ANameWindowsKeepsForADeviceIsAFileAsOnDos) {
  testing::ScratchDirectory scratch;
  // DOS knew COM1-4 and LPT1-3 (dos_name_rules.h); Windows also keeps these.
  for (const char* name : {"COM5.AUX", "LPT9.TXT", "COM9", "CONIN$"}) {
    const int fd = open_regular_for_writing(name, /*append=*/false);
    ASSERT_GE(fd, 0) << name;
    EXPECT_TRUE(write_whole(fd, "a file\r\n")) << name;
    EXPECT_TRUE(close_file(fd));
    EXPECT_EQ(entry_kind(name), EntryKind::RegularFile) << name;
    const ReadOpen opened = open_regular_for_reading(name);
    ASSERT_GE(opened.fd, 0) << name;
    char bytes[16];
    EXPECT_EQ(read_some(opened.fd, bytes, sizeof bytes), 8) << name;
    close_file(opened.fd);
    DirectoryState directories;
    EXPECT_EQ(names(directories.match_files(".", name)), std::vector<std::string>{name});
    EXPECT_TRUE(remove_entry(name)) << name;
    EXPECT_FALSE(entry_kind(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace dosfs
