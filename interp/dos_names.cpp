#include "interp/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "interp/dos_text.h"

namespace kcmd {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCharactersNotInNames = "\"*+,/:;<=>?[\\]|";

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

// A name in the blank-padded 11-character form DOS keeps in a directory entry: the
// name in positions 0-7, the extension in 8-10, upper case.
using PaddedName = std::array<char, 11>;

// Lays one part of a pattern (or a name) into its field; `*` fills the rest with `?`.
void lay_part(std::string_view part, char* field, std::size_t width) {
  std::fill(field, field + width, ' ');
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      std::fill(field + i, field + width, '?');
      return;
    }
    field[i] = upper(part[i]);
  }
}

std::optional<PaddedName> padded(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos)
    return std::nullopt;
  PaddedName name;
  lay_part(text.substr(0, dot), name.data(), 8);
  lay_part(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1),
           name.data() + 8, 3);
  return name;
}

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The names of a directory, read again only when the directory may have changed.
//
// A name that is not there under its exact spelling means reading the whole directory,
// and every command looks along PATH (for command.com, for a program), whose
// directories hold thousands of names and seldom change. A listing is kept with the
// directory's modification time and trusted while that time is unchanged and lies
// well before the listing was read: a file system's coarse clock can leave the time
// unchanged by a change made in the same tick, so a directory changed just before or
// while it was read (the working directory, between two programs) is read again.
// Inside a listing scope a listing is also kept until the next reported change.
class DirectoryListings {
 public:
  using Names = std::shared_ptr<const std::vector<std::string>>;

  // The kept listing of `dir` when it can be used without reading the directory again:
  // read since the last reported change in an open scope (no system call at all), or
  // of a directory whose time shows no change. Null otherwise.
  Names kept(const fs::path& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = listings_.find(dir.native());
    if (it == listings_.end()) return nullptr;
    const Listing& listing = it->second;
    if (generation_ != 0 && listing.generation == generation_) return listing.names;
    // A directory that had changed just before it was read never passes the time test.
    if (!listing.settled) return nullptr;
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
    if (listing.device == info.st_dev && listing.inode == info.st_ino && listing.modified == info.st_mtim) {
      it->second.generation = generation_;
      return listing.names;
    }
    return nullptr;
  }

  // Reads the directory and keeps the listing.
  Names read_and_keep(const fs::path& dir) {
    struct stat info;
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return std::make_shared<const std::vector<std::string>>();
    std::lock_guard<std::mutex> lock(mutex_);
    const bool settled = info.st_mtim.tv_sec + kClockMarginSeconds < now().tv_sec;
    Listing listing{info.st_dev, info.st_ino, info.st_mtim, settled, generation_, read(dir)};
    if (listings_.size() >= kMostListings) listings_.clear();
    return listings_.insert_or_assign(dir.native(), std::move(listing)).first->second.names;
  }

 private:
  static constexpr std::size_t kMostListings = 64;
  static constexpr time_t kClockMarginSeconds = 2;

  struct Listing {
    dev_t device;
    ino_t inode;
    timespec modified;
    bool settled;  // unchanged for some seconds when it was read
    unsigned long generation;  // the scope's generation it was read in, 0 outside one
    Names names;
  };

  static timespec now() {
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return time;
  }
  static Names read(const fs::path& dir) {
    auto names = std::make_shared<std::vector<std::string>>();
    if (DIR* stream = ::opendir(dir.c_str())) {
      while (const dirent* entry = ::readdir(stream)) names->emplace_back(entry->d_name);
      ::closedir(stream);
    }
    return names;
  }

  std::mutex mutex_;
  std::map<std::string, Listing> listings_;
  unsigned long next_generation_ = 1;
  unsigned long generation_ = 0;  // 0: no scope open, no listing trusted on that ground
  int open_scopes_ = 0;

 public:
  void open_scope() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_scopes_++ == 0) generation_ = next_generation_++;
  }
  void close_scope() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--open_scopes_ == 0) generation_ = 0;
  }
  // After a change, listings read before it are old.
  void changed() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_scopes_ > 0) generation_ = next_generation_++;
  }
};

DirectoryListings& directory_listings() {
  static DirectoryListings listings;
  return listings;
}

// The entry named `name` among `names`: the exact spelling, else the first other one.
std::optional<fs::path> entry_among(const std::vector<std::string>& names, const fs::path& dir,
                                    std::string_view name) {
  std::optional<std::string_view> best;
  for (const std::string& entry : names) {
    if (entry == name) return dir / entry;
    if (equal_ignoring_case(entry, name) && (!best || entry < *best)) best = entry;
  }
  if (!best) return std::nullopt;
  return dir / std::string(*best);
}

// The entry of `dir` named `name`: the exact spelling, else the first other spelling.
std::optional<fs::path> find_entry(const fs::path& dir, std::string_view name) {
  if (const DirectoryListings::Names names = directory_listings().kept(dir))
    return entry_among(*names, dir, name);
  std::error_code error;
  fs::path exact = dir / fs::path(name);
  if (fs::exists(exact, error)) return exact;
  return entry_among(*directory_listings().read_and_keep(dir), dir, name);
}

std::vector<std::string_view> components(std::string_view dos_name) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= dos_name.size()) {
    std::size_t end = pos;
    while (end < dos_name.size() && !is_separator(dos_name[end])) ++end;
    if (end > pos) parts.push_back(dos_name.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string with_host_separators(std::string_view dos_name) {
  std::string host(dos_name);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

bool is_existing_directory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

ListingScope::ListingScope() { directory_listings().open_scope(); }
ListingScope::~ListingScope() { directory_listings().close_scope(); }
void note_directory_change() { directory_listings().changed(); }

std::optional<fs::path> find_existing(const fs::path& dir, std::string_view dos_name) {
  const std::vector<std::string_view> parts = components(dos_name);
  if (parts.empty()) return std::nullopt;
  fs::path current = !dos_name.empty() && is_separator(dos_name[0]) ? fs::path("/") : dir;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::optional<fs::path> next = find_entry(current, parts[i]);
    if (!next) return std::nullopt;
    if (i + 1 < parts.size() && !is_existing_directory(*next)) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

fs::path host_path(const fs::path& dir, std::string_view dos_name) {
  if (auto existing = find_existing(dir, dos_name)) return *existing;
  std::size_t last = dos_name.size();
  while (last > 0 && !is_separator(dos_name[last - 1])) --last;
  const fs::path name = with_host_separators(dos_name.substr(last));
  if (last == 0) return dir / name;
  // A new file in a directory that is there under another spelling goes into it.
  const std::string_view directory = dos_name.substr(0, last);
  if (auto existing = find_existing(dir, directory); existing && is_existing_directory(*existing))
    return *existing / name;
  return dir / with_host_separators(directory) / name;
}

bool is_dos_name(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::size_t name_length = std::min(dot, host_name.size());
  if (name_length < 1 || name_length > 8) return false;
  if (dot != std::string_view::npos) {
    const std::size_t extension_length = host_name.size() - dot - 1;
    if (extension_length < 1 || extension_length > 3) return false;
  }
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(host_name[i]);
    if (i == dot) continue;
    if (c <= ' ' || c > '~' || c == '.' || kCharactersNotInNames.find(static_cast<char>(c)) !=
                                               std::string_view::npos)
      return false;
  }
  return true;
}

bool has_wildcard(std::string_view dos_name) {
  return dos_name.find_first_of("*?") != std::string_view::npos;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view host_name) {
  if (pattern.empty() || !is_dos_name(host_name)) return false;
  const std::optional<PaddedName> mask = padded(pattern);
  const std::optional<PaddedName> name = padded(host_name);
  if (!mask) return false;
  for (std::size_t i = 0; i < mask->size(); ++i) {
    if ((*mask)[i] != '?' && (*mask)[i] != (*name)[i]) return false;
  }
  return true;
}

std::vector<fs::path> match_files(const fs::path& dir, std::string_view dos_pattern) {
  std::vector<fs::path> files;
  std::error_code error;
  std::size_t last = dos_pattern.size();
  while (last > 0 && !is_separator(dos_pattern[last - 1])) --last;
  const std::string_view pattern = dos_pattern.substr(last);
  if (pattern.empty()) return files;

  if (!has_wildcard(pattern)) {
    if (auto found = find_existing(dir, dos_pattern); found && fs::is_regular_file(*found, error))
      files.push_back(std::move(*found));
    return files;
  }

  fs::path directory = dir;
  if (last == 1) {
    directory = "/";
  } else if (last > 1) {
    auto found = find_existing(dir, dos_pattern.substr(0, last - 1));
    if (!found || !is_existing_directory(*found)) return files;
    directory = std::move(*found);
  }
  for (fs::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    if (matches_dos_pattern(pattern, it->path().filename().string()) &&
        it->is_regular_file(unreadable))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace kcmd
