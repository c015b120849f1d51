#include "interp/dir_listing.h"

#include <algorithm>
#include <cstdio>

#include "dosfs/dos_text.h"

namespace kcmd {

std::string dos_directory_name(const std::filesystem::path& absolute_directory) {
  // The folders below the root, whatever the host's root is ("/", or "Z:\\" on
  // Windows): drive C: stands in its place.
  std::string name = absolute_directory.lexically_normal().relative_path().generic_string();
  while (!name.empty() && name.back() == '/') name.pop_back();
  std::replace(name.begin(), name.end(), '/', '\\');
  return "C:\\" + name;
}

std::string format_listing_line(const ListedFile& file) {
  const std::size_t dot = std::min(file.name.find('.'), file.name.size());
  const std::string name = dosfs::upper(file.name.substr(0, dot));
  const std::string extension = dot < file.name.size() ? dosfs::upper(file.name.substr(dot + 1)) : "";
  const int hour12 = file.hour % 12 == 0 ? 12 : file.hour % 12;
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s%10ju  %02d-%02d-%02d  %2d:%02d%c\n", name.c_str(),
                extension.c_str(), file.size, file.month, file.day, file.year % 100, hour12,
                file.minute, file.hour < 12 ? 'a' : 'p');
  return line;
}

std::string format_listing(std::string_view dos_directory, const std::vector<ListedFile>& files) {
  std::string text = "\n Volume in drive C has no label\n Directory of ";
  text += dos_directory;
  text += "\n\n";
  if (files.empty()) return text + "File not found\n";
  std::uintmax_t total = 0;
  for (const ListedFile& file : files) {
    text += format_listing_line(file);
    total += file.size;
  }
  char count_line[64];
  std::snprintf(count_line, sizeof count_line, "%9zu file(s) %12ju bytes\n", files.size(), total);
  return text + count_line;
}

}  // namespace kcmd
