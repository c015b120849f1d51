#include "process/termination_list.h"

#include <cstring>
#include <utility>

#include "process/termination_signals.h"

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

// A place on the list moves with its owner; the platform's files add and take it off
// (signals_posix.cpp, signals_windows.cpp), under their own guard of the list.
EndsWithThisProcess::EndsWithThisProcess(EndsWithThisProcess&& other) noexcept : entry_(other.entry_) {
  other.entry_ = -1;
}

EndsWithThisProcess& EndsWithThisProcess::operator=(EndsWithThisProcess&& other) noexcept {
  if (this != &other) {
    EndsWithThisProcess dropped(std::move(*this));
    entry_ = other.entry_;
    other.entry_ = -1;
  }
  return *this;
}

}  // namespace process
