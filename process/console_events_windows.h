// Between the Windows files: what happens when a console event ends this process. The
// driver's trace writes its last line from here, as it does from a signal handler on
// POSIX.
#pragma once

namespace process::windows {

// Called once, on the console's handler thread, just before a console event ends this
// process: with SIGINT's number for Ctrl-C or Ctrl-Break at a point where the process
// itself would end by it (no child running), with kHangUpSignal (host_conventions.h)
// for the console's close, a logoff or a shutdown. Null: nothing.
void set_before_console_end(void (*hook)(int sig));

}  // namespace process::windows
