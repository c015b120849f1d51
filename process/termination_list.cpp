#include "process/termination_list.h"

#include <cstring>

namespace process {

int TerminationList::add(pid_t pid, std::string_view folder) {
  for (int number = 0; number < kEntries; ++number) {
    Entry& entry = entries_[number];
    if (entry.in_use.load(std::memory_order_relaxed)) continue;
    entry.pid = pid;
    const std::size_t kept = folder.size() < kFolderBytes ? folder.size() : 0;
    std::memcpy(entry.folder, folder.data(), kept);
    entry.folder[kept] = '\0';
    entry.in_use.store(true, std::memory_order_release);
    return number;
  }
  return -1;
}

void TerminationList::remove(int number) {
  if (number < 0 || number >= kEntries) return;
  entries_[number].in_use.store(false, std::memory_order_release);
}

}  // namespace process
