#include "dosfs/folder_names.h"

#include <algorithm>

#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"

namespace dosfs {
namespace {

// FNV-1a over the upper-cased bytes, so every spelling of a name hashes alike.
std::uint64_t hash_ignoring_case(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(upper(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

// A table at most two fifths full: short runs of slots, and a rebuild only after many
// more names (add() rebuilds at half full).
std::size_t slots_for(std::size_t names) {
  std::size_t slots = 16;
  while (slots < names * 2 + names / 2) slots *= 2;
  return slots;
}

}  // namespace

void FolderNames::Reading::expect(std::size_t bytes) {
  names_.reserve(bytes);
  lengths_.reserve(bytes / 16);
}

void FolderNames::Reading::add(std::string_view name) {
  names_.append(name);
  lengths_.push_back(static_cast<std::uint32_t>(name.size()));
}

FolderNames FolderNames::Reading::done() && {
  FolderNames folder;
  folder.entries_.reserve(lengths_.size());
  std::uint32_t offset = 0;
  for (const std::uint32_t length : lengths_) {
    folder.entries_.push_back({offset, length, true});
    offset += length;
  }
  folder.names_ = std::move(names_);
  folder.present_ = folder.entries_.size();
  folder.slots_.assign(slots_for(folder.present_ + 1), 0);
  for (std::uint32_t i = 0; i < folder.entries_.size(); ++i) folder.insert_slot(i);
  return folder;
}

std::size_t FolderNames::first_slot(std::string_view name) const {
  return static_cast<std::size_t>(hash_ignoring_case(name)) & (slots_.size() - 1);
}

void FolderNames::insert_slot(std::uint32_t entry_index) {
  std::size_t slot = first_slot(name_of(entries_[entry_index]));
  while (slots_[slot] != 0) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = entry_index + 1;
}

// Keeps the names that are present, in a table at most a quarter full.
void FolderNames::rebuild(std::size_t slots) {
  std::string names;
  std::vector<Entry> entries;
  entries.reserve(present_);
  for (const Entry& entry : entries_) {
    if (!entry.present) continue;
    entries.push_back({static_cast<std::uint32_t>(names.size()), entry.length, true});
    names.append(name_of(entry));
  }
  names_ = std::move(names);
  entries_ = std::move(entries);
  slots_.assign(slots, 0);
  for (std::uint32_t i = 0; i < entries_.size(); ++i) insert_slot(i);
}

void FolderNames::add(std::string_view name) {
  if (slots_.empty()) slots_.assign(16, 0);
  for (std::size_t slot = first_slot(name); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
    Entry& entry = entries_[slots_[slot] - 1];
    if (name_of(entry) != name) continue;
    if (!entry.present) {
      entry.present = true;
      ++present_;
    }
    return;
  }
  // Entries of removed names keep their slots until the next rebuild.
  if ((entries_.size() + 1) * 2 > slots_.size()) rebuild(slots_for(present_ + 1));
  entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), true});
  names_.append(name);
  insert_slot(static_cast<std::uint32_t>(entries_.size() - 1));
  ++present_;
}

void FolderNames::remove(std::string_view name) {
  if (slots_.empty()) return;
  for (std::size_t slot = first_slot(name); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
    Entry& entry = entries_[slots_[slot] - 1];
    if (entry.present && name_of(entry) == name) {
      entry.present = false;
      --present_;
      return;
    }
  }
}

std::optional<std::string> FolderNames::spelling_of(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  std::optional<std::string_view> best;
  for (std::size_t slot = first_slot(name); slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
    const Entry& entry = entries_[slots_[slot] - 1];
    if (!entry.present) continue;
    const std::string_view spelling = name_of(entry);
    if (spelling == name) return std::string(spelling);
    if (equal_ignoring_case(spelling, name) && (!best || spelling < *best)) best = spelling;
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

std::vector<std::string> FolderNames::matching(std::string_view pattern) const {
  const DosPattern dos_pattern(pattern);
  std::vector<std::string> found;
  for (const Entry& entry : entries_) {
    if (entry.present && dos_pattern.matches(name_of(entry))) found.emplace_back(name_of(entry));
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace dosfs
