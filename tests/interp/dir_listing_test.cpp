#include "interp/dir_listing.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

using testing::visible;

TEST(DirListing, PutsNameAndExtensionInDosColumns) {
  const struct {
    ListedFile file;
    std::string_view line;
  } cases[] = {
      //                    columns: 1-8 name, 10-12 extension, 13-22 size, 25-32 date, 35-40 time
      {{"LOSE.AUX", 14, 1994, 12, 23, 9, 5}, "LOSE     AUX        14  12-23-94   9:05a\n"},
      {{"granica.aux", 0, 2024, 1, 2, 0, 0}, "GRANICA  AUX         0  01-02-24  12:00a\n"},
      {{"12345678.123", 1234567890, 2000, 10, 31, 12, 59},
       "12345678 1231234567890  10-31-00  12:59p\n"},
      {{"KELB", 7, 1999, 6, 7, 23, 1}, "KELB                 7  06-07-99  11:01p\n"},
      {{"A.B", 100, 1980, 1, 1, 13, 30}, "A        B         100  01-01-80   1:30p\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(format_listing_line(c.file)), visible(c.line)) << c.file.name;
  }
}

TEST(DirListing, HeaderFilesAndCountLine) {
  const std::vector<ListedFile> files{{"A.BAY", 10, 1994, 1, 2, 3, 4}, {"B.BAY", 5, 1994, 1, 2, 3, 4}};
  EXPECT_EQ(visible(format_listing("C:\\WORK\\DOC", files)),
            visible("\n"
                    " Volume in drive C has no label\n"
                    " Directory of C:\\WORK\\DOC\n"
                    "\n"
                    "A        BAY        10  01-02-94   3:04a\n"
                    "B        BAY         5  01-02-94   3:04a\n"
                    "        2 file(s)           15 bytes\n"));
  EXPECT_EQ(visible(format_listing("C:\\WORK", {})),
            visible("\n Volume in drive C has no label\n Directory of C:\\WORK\n\nFile not found\n"));
}

TEST(DirListing, NamesHostDirectoryAsDriveC) {
  EXPECT_EQ(dos_directory_name("/work/run/."), "C:\\work\\run");
  EXPECT_EQ(dos_directory_name("/work/run/DOC/"), "C:\\work\\run\\DOC");
  EXPECT_EQ(dos_directory_name("/"), "C:\\");
}

}  // namespace
}  // namespace kcmd
