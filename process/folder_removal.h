// A folder removed from a signal handler, which may make system calls but neither
// allocate nor lock: the private folder of a kept emulator, when a termination signal
// ends this process.
#pragma once

namespace process {

// Removes the folder at the absolute path `folder` and everything in it, folders in it
// too to a small depth (the private folder is shallow). Links are removed, never
// followed. Async-signal-safe; where the platform has no such calls the folder is left
// for the next run, which removes abandoned folders.
void remove_folder_in_signal_handler(const char* folder);

}  // namespace process
