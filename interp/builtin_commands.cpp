#include "interp/builtin_commands.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "interp/dir_listing.h"
#include "dosfs/dos_name_rules.h"
#include "dosfs/directory_state.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"
#include "dosfs/file_descriptors.h"
#include "dosfs/file_identity.h"
#include "dosfs/folder_files.h"
#include "interp/messages.h"

namespace kcmd {
namespace fs = std::filesystem;
namespace {

// A matched file as the user would name it: as found from the working directory, in
// the host's spelling, with DOS's separator ("DOC\\WELLS.BAY").
std::string shown_name(const fs::path& file) {
  std::string name = file.lexically_normal().string();
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

std::size_t last_component_start(std::string_view name) {
  std::size_t start = name.size();
  while (start > 0 && !dosfs::is_separator(name[start - 1])) --start;
  return start;
}

ListedFile listed(const fs::path& file) {
  ListedFile entry;
  entry.name = file.filename().string();
  std::error_code error;
  entry.size = fs::file_size(file, error);
  if (error) entry.size = 0;
  if (const std::optional<dosfs::LocalTime> changed = dosfs::last_change_local_time(file)) {
    entry.year = changed->year;
    entry.month = changed->month;
    entry.day = changed->day;
    entry.hour = changed->hour;
    entry.minute = changed->minute;
  }
  return entry;
}

// One line of the console's answer: its first character that is not a blank ('\0'
// for a blank line); nullopt at the end of input. Read byte by byte, so that nothing
// behind the line is taken from a reader that shares the console.
std::optional<char> read_answer(std::FILE* in) {
  const int fd = dosfs::descriptor_of(in);
  if (fd < 0) return std::nullopt;
  char first = '\0';
  bool read_any = false;
  for (;;) {
    char c;
    const std::ptrdiff_t n = dosfs::read_some(fd, &c, 1);
    if (n <= 0) return read_any ? std::optional<char>(first) : std::nullopt;
    read_any = true;
    if (c == '\n') return first;
    if (first == '\0' && c != ' ' && c != '\t' && c != '\r') first = c;
  }
}

// DOS asks before it deletes every file of a directory, and asks again until the
// answer is Y or N. The end of input counts as N.
bool user_confirms_deleting_everything(const process::CommandStreams& streams) {
  for (;;) {
    std::fwrite(messages::kDeleteEveryFileQuestion.data(), 1, messages::kDeleteEveryFileQuestion.size(),
                streams.err);
    std::fflush(streams.err);
    const std::optional<char> answer = read_answer(streams.in);
    if (!answer || *answer == 'N' || *answer == 'n') return false;
    if (*answer == 'Y' || *answer == 'y') return true;
  }
}

}  // namespace

int delete_files(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                 const process::CommandStreams& streams) {
  if (arguments.size() != 1) return fail(streams, messages::kInvalidParameterCount);
  if (dosfs::dos_device(arguments[0])) return fail(streams, messages::naming(messages::kAccessDenied, arguments[0]));
  if (dosfs::names_every_file(arguments[0]) && !user_confirms_deleting_everything(streams)) return 0;
  const std::vector<fs::path> files = directories.match_files(".", arguments[0]);
  if (files.empty()) return fail(streams, messages::naming(messages::kFileNotFound, arguments[0]));
  int status = 0;
  for (const fs::path& file : files) {
    std::error_code error;
    if (!fs::remove(file, error) || error)
      status = fail(streams, messages::naming(messages::kAccessDenied, shown_name(file)));
    directories.note_change();
  }
  return status;
}

int rename_file(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                const process::CommandStreams& streams) {
  if (arguments.size() != 2) return fail(streams, messages::kInvalidParameterCount);
  const std::string& old_name = arguments[0];
  const std::string& new_name = arguments[1];
  if (dosfs::has_wildcard(old_name))
    return fail(streams, messages::naming(messages::kInvalidParameter, old_name));
  if (dosfs::has_wildcard(new_name) || last_component_start(new_name) != 0)
    return fail(streams, messages::naming(messages::kInvalidParameter, new_name));
  // A device is no file to rename, and its name is taken.
  for (const std::string& name : {old_name, new_name}) {
    if (dosfs::dos_device(name)) return fail(streams, messages::naming(messages::kDuplicateOrNotFound, name));
  }
  const std::optional<std::string> dos_new_name = dosfs::cut_to_8_3(new_name);
  if (!dos_new_name) return fail(streams, messages::naming(messages::kInvalidFileName, new_name));
  std::error_code error;
  const std::optional<fs::path> source = directories.find_file(".", old_name);
  if (!source) return fail(streams, messages::naming(messages::kDuplicateOrNotFound, old_name));
  const fs::path directory = source->parent_path();
  if (directories.find_existing(directory, *dos_new_name))
    return fail(streams, messages::naming(messages::kDuplicateOrNotFound, *dos_new_name));
  // The new name is made where the old one is: never in a folder outside the working
  // directory that a link leads to.
  if (!dosfs::write_landing(directory / *dos_new_name))
    return fail(streams, messages::naming(messages::kAccessDenied, *dos_new_name));
  fs::rename(*source, directory / *dos_new_name, error);
  directories.note_change();
  return error ? fail(streams, messages::naming(messages::kAccessDenied, old_name)) : 0;
}

int list_directory(const std::vector<std::string>& arguments, dosfs::DirectoryState& directories,
                   const process::CommandStreams& streams) {
  std::vector<std::string> patterns;
  for (const std::string& argument : arguments) {
    if (argument.front() != '/') patterns.push_back(argument);
  }
  if (patterns.size() > 1) return fail(streams, messages::kInvalidParameterCount);

  std::string pattern = patterns.empty() ? "*.*" : patterns[0];
  std::error_code error;
  if (!dosfs::has_wildcard(pattern)) {
    if (auto found = directories.find_existing(".", pattern); found && fs::is_directory(*found, error))
      pattern += "\\*.*";
  }
  if (dosfs::is_separator(pattern.back())) pattern += "*.*";
  if (pattern.find('.', last_component_start(pattern)) == std::string::npos) pattern += ".*";

  const std::size_t start = last_component_start(pattern);
  const std::string_view directory_part = std::string_view(pattern).substr(0, start);
  const fs::path directory = directory_part.empty() ? fs::path(".")
                             : directory_part == "\\" || directory_part == "/"
                                 ? fs::path("/")
                                 : directories.host_path(".", directory_part.substr(0, start - 1));

  std::vector<ListedFile> files;
  for (const fs::path& file : directories.match_files(".", pattern)) {
    if (dosfs::is_dos_name(file.filename().string())) files.push_back(listed(file));
  }
  const std::string listing =
      format_listing(dos_directory_name(fs::absolute(directory, error)), files);
  std::fwrite(listing.data(), 1, listing.size(), streams.out);
  return files.empty() ? 1 : 0;
}

}  // namespace kcmd
