// The text of a DIR listing. Sibling programs read a listing redirected into a file and
// expect names where DOS puts them, so the layout is fixed (columns counted from 1,
// every line ending in "\n"):
//
//   (empty line)
//    Volume in drive C has no label
//    Directory of C:\WORK\DOC
//   (empty line)
//   one line per file:
//     columns  1-8   the name, upper case, padded with blanks
//     column   9     a blank
//     columns 10-12  the extension, upper case, padded with blanks
//     columns 13-22  the size in bytes, right-aligned
//     columns 23-24  blanks
//     columns 25-32  the date of the last change, MM-DD-YY
//     columns 33-34  blanks
//     columns 35-40  the time, hh:mm on a 12-hour clock with the hour padded with a
//                    blank, then "a" or "p"
//   the count line: the number of files right-aligned in columns 1-9, " file(s)",
//     a blank, the total size right-aligned in 12 columns, " bytes"
//
// for example
//   "LOSE     AUX        14  12-23-94   9:05a"
//   "        1 file(s)           14 bytes"
// When nothing matches, the header is followed by "File not found" alone, as DOS
// writes it into the listing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kcmd {

struct ListedFile {
  std::string name;  // a host name DOS could hold (8.3)
  std::uintmax_t size = 0;
  // Local time of the last change.
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0;
};

// " Directory of" names the directory as DOS would: drive C, `\` between components.
std::string dos_directory_name(const std::filesystem::path& absolute_directory);

std::string format_listing_line(const ListedFile& file);

std::string format_listing(std::string_view dos_directory, const std::vector<ListedFile>& files);

}  // namespace kcmd
