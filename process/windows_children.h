// Between the Windows files of process/: the job object every child is put in, and the
// handles of the children started and not yet collected, by their process ids.
#pragma once

#include <windows.h>

namespace process::windows {

// The job every child goes in: it ends, and every process in it with it, when this
// process ends however it ends (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE: the last handle
// to it is this process's). Null when it could not be made.
HANDLE children_job();

// The handle of child `pid` while it is uncollected; null for any other process.
HANDLE child_handle(DWORD pid);

// Ends every child at once (the job's processes), for an end by a console event.
void end_all_children();

}  // namespace process::windows
