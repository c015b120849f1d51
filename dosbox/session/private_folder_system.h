// The system calls the private folder makes (private_folder.h), apart from its logic.
// The POSIX definitions are in private_folder_posix.cpp; a port adds its own file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace dosbox::private_folder_system {

pid_t this_process();

// Makes a new folder named `stem` and six characters of its own, which only this user
// can enter; empty when it cannot be made (errno tells why).
std::filesystem::path make_unique_folder(const std::string& stem);

// True when `folder` is a folder (not a link to one) of this user's.
bool is_own_folder(const std::filesystem::path& folder);

// The folder `folder` (not a link to one) locked for as long as the descriptor returned
// stays open: -1 (errno set) when another process holds its lock, or it is gone. The
// lock is the file system's, not the process number's, so it holds in every PID
// namespace that shares the folder; the system drops it when its holder ends, however
// that ends. Never passed to the programs this process starts.
int lock_folder(const std::filesystem::path& folder);
void unlock_folder(int lock);

// True while process `pid` exists (running, or ended and not yet collected).
bool process_exists(pid_t pid);

// Removes the file or link `file`, or the empty folder `folder`, by name alone: with no
// file descriptor to spare, a folder cannot be read.
void remove_file(const std::filesystem::path& file);
void remove_empty_folder(const std::filesystem::path& folder);

// Makes `link` lead to the folder `target` (drive C:, the working directory, in the
// private folder); false when it cannot.
bool link_to_folder(const std::filesystem::path& target, const std::filesystem::path& link);

}  // namespace dosbox::private_folder_system
