#include "dosfs/directory_state.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"
#include "dosfs/file_identity.h"
#include "dosfs/folder_reading.h"

namespace dosfs {
namespace fs = std::filesystem;
namespace {

// Past this many kept folders all are forgotten: a run looks at a handful (the working
// directory, DOC, the folders of PATH).
constexpr std::size_t kMostListings = 64;
// A folder's modification time coarser than this could hide a change.
constexpr std::int64_t kClockMarginSeconds = 2;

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

std::size_t last_component_start(std::string_view dos_name) {
  std::size_t last = dos_name.size();
  while (last > 0 && !is_separator(dos_name[last - 1])) --last;
  return last;
}

std::string with_host_separators(std::string_view dos_name) {
  std::string host(dos_name);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

bool is_folder(const fs::path& path) { return target_kind(path) == EntryKind::Folder; }

FolderNames read_names(const fs::path& dir, const FolderStatus& folder) {
  FolderNames::Reading reading;
  // A folder's size is about the bytes of its entries, names included (ext4, xfs), so a
  // large folder's names are not copied again and again as they come in.
  const auto size = static_cast<std::size_t>(std::clamp<std::int64_t>(folder.size, 0, std::int64_t{1} << 26));
  reading.expect(size);
  read_folder_entries(dir, size, [&reading](const char* name) { reading.add(name); });
  return std::move(reading).done();
}

}  // namespace

bool is_file_entry(const fs::path& path) {
  if (const std::optional<EntryKind> kind = target_kind(path)) return kind != EntryKind::Folder;
  // Nothing to follow: a broken link (or a loop of links) is still an entry.
  return entry_kind(path).has_value();
}

DirectoryState::DirectoryState() : may_make_watch_(true) {}

DirectoryState::DirectoryState(std::unique_ptr<FolderWatch> watch, std::int64_t smallest_watched)
    : watch_(std::move(watch)), smallest_watched_(smallest_watched) {}

FolderWatch* DirectoryState::watch_for(const FolderStatus& folder) {
  if (folder.size < smallest_watched_) return nullptr;
  if (!watch_ && may_make_watch_) {
    may_make_watch_ = false;
    watch_ = FolderWatch::make();
  }
  return watch_.get();
}

DirectoryState::~DirectoryState() = default;

void DirectoryState::forget(std::map<FolderKey, Listing>::iterator listing) {
  if (listing->second.watch >= 0) {
    watch_->unwatch(listing->second.watch);
    watched_.erase(listing->second.watch);
  }
  listings_.erase(listing);
}

void DirectoryState::forget_all() {
  while (!listings_.empty()) forget(listings_.begin());
}

void DirectoryState::take_changes() {
  if (!watch_) return;
  changes_.clear();
  watch_->take_changes(changes_);
  for (const FolderWatch::Change& change : changes_) {
    if (change.kind == FolderWatch::Change::Kind::AllLost) {
      forget_all();
      continue;
    }
    const auto watched = watched_.find(change.watch);
    if (watched == watched_.end()) continue;  // a folder forgotten already
    const auto listing = listings_.find(watched->second);
    switch (change.kind) {
      case FolderWatch::Change::Kind::Added: listing->second.names.add(change.name); break;
      case FolderWatch::Change::Kind::Removed: listing->second.names.remove(change.name); break;
      default: forget(listing); break;
    }
  }
}

DirectoryState::Listing* DirectoryState::kept(const FolderStatus& folder) {
  const auto it = listings_.find(folder.identity);
  if (it == listings_.end()) return nullptr;
  Listing& listing = it->second;
  if (listing.watch >= 0) return &listing;
  // A time that moved tells of a change whoever made it. One that stands still can
  // hide a change made within the clock's tick: such a listing is trusted while
  // nothing was reported since it was read, or when it was read well after the time.
  if (listing.modified != folder.modified) return nullptr;
  if (listing.generation != generation_ && !listing.settled) return nullptr;
  listing.generation = generation_;
  return &listing;
}

DirectoryState::Listing& DirectoryState::read_and_keep(const fs::path& dir, const FolderStatus& folder) {
  if (listings_.size() >= kMostListings) forget_all();
  const FolderKey key = folder.identity;
  if (const auto old = listings_.find(key); old != listings_.end()) forget(old);
  Listing listing;
  // Watched before it is read, so that no change in between is missed: a change the
  // reading saw already is taken in again without harm.
  if (FolderWatch* watch = watch_for(folder)) listing.watch = watch->watch(dir);
  if (listing.watch >= 0) {
    // The same folder under another key (replaced and seen again): one listing a watch.
    if (const auto other = watched_.find(listing.watch); other != watched_.end()) {
      listings_.erase(other->second);
      watched_.erase(other);
    }
    watched_[listing.watch] = key;
  }
  listing.names = read_names(dir, folder);
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  listing.modified = folder.modified;
  listing.settled = folder.modified.seconds + kClockMarginSeconds < static_cast<std::int64_t>(now);
  listing.generation = generation_;
  return listings_.insert_or_assign(key, std::move(listing)).first->second;
}

const FolderNames* DirectoryState::names_of(const fs::path& dir) {
  take_changes();
  const std::optional<FolderStatus> folder = folder_status(dir);
  if (!folder) return nullptr;
  if (Listing* listing = kept(*folder)) return &listing->names;
  return &read_and_keep(dir, *folder).names;
}

std::optional<fs::path> DirectoryState::find_entry(const fs::path& dir, std::string_view name) {
  take_changes();
  const std::optional<FolderStatus> folder = folder_status(dir);
  if (!folder) return std::nullopt;
  const Listing* listing = kept(*folder);
  if (!listing) {
    // A name there under its exact spelling needs no reading of the folder.
    fs::path exact = dir / fs::path(name);
    if (entry_kind(exact)) return exact;
    listing = &read_and_keep(dir, *folder);
  }
  if (std::optional<std::string> spelling = listing->names.spelling_of(name)) return dir / *spelling;
  return std::nullopt;
}

std::optional<fs::path> DirectoryState::find_existing(const fs::path& dir, std::string_view dos_name) {
  const std::vector<std::string_view> parts = components(dos_name);
  if (parts.empty()) return std::nullopt;
  fs::path current = !dos_name.empty() && is_separator(dos_name[0]) ? fs::path("/") : dir;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::optional<fs::path> next = find_entry(current, parts[i]);
    if (!next) return std::nullopt;
    if (i + 1 < parts.size() && !is_folder(*next)) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

std::optional<fs::path> DirectoryState::find_file(const fs::path& dir, std::string_view dos_name) {
  std::optional<fs::path> found = find_existing(dir, dos_name);
  if (found && !is_file_entry(*found)) return std::nullopt;
  return found;
}

fs::path DirectoryState::host_path(const fs::path& dir, std::string_view dos_name) {
  if (auto existing = find_existing(dir, dos_name)) return *existing;
  const std::size_t last = last_component_start(dos_name);
  const fs::path name = with_host_separators(dos_name.substr(last));
  if (last == 0) return dir / name;
  const std::string_view directory = dos_name.substr(0, last);
  if (auto existing = find_existing(dir, directory); existing && is_folder(*existing))
    return *existing / name;
  return dir / with_host_separators(directory) / name;
}

std::vector<fs::path> DirectoryState::match_files(const fs::path& dir, std::string_view dos_pattern) {
  std::vector<fs::path> files;
  const std::size_t last = last_component_start(dos_pattern);
  const std::string_view pattern = dos_pattern.substr(last);
  if (pattern.empty()) return files;

  if (!has_wildcard(pattern)) {
    if (auto found = find_file(dir, dos_pattern)) files.push_back(std::move(*found));
    return files;
  }

  fs::path directory = dir;
  if (last == 1) {
    directory = "/";
  } else if (last > 1) {
    auto found = find_existing(dir, dos_pattern.substr(0, last - 1));
    if (!found || !is_folder(*found)) return files;
    directory = std::move(*found);
  }
  const FolderNames* names = names_of(directory);
  if (!names) return files;
  for (const std::string& name : names->matching(pattern)) {
    fs::path file = directory / name;
    if (is_file_entry(file)) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace dosfs
