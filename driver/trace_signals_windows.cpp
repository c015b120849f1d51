// The exit line on Windows, where a console event (Ctrl-C at one of the driver's own
// prompts, the console's close) ends the driver from the console's handler thread
// (process/signals_windows.cpp). That thread may lock: the line and every other line
// are written under one lock, so that the exit line never lands inside another.
#include <csignal>
#include <mutex>
#include <string>

#include "dosfs/file_descriptors.h"
#include "driver/run_trace.h"
#include "driver/trace_signals.h"
#include "process/console_events_windows.h"

namespace korvanel {
namespace {

std::mutex write_lock;
int descriptor = -1;
std::chrono::steady_clock::time_point run_start;
bool line_written = false;

void write_exit_line(int sig) {
  const std::lock_guard<std::mutex> hold(write_lock);
  if (line_written || descriptor < 0) return;
  line_written = true;
  char column[32];
  const std::size_t length = time_column(std::chrono::steady_clock::now() - run_start, column);
  const std::string line = std::string(column, length) + trace_line_body("exit", signal_exit_text(sig)) + "\n";
  dosfs::write_whole(descriptor, line);
}

}  // namespace

void trace_ending_signals(int trace_descriptor, std::chrono::steady_clock::time_point start) {
  {
    const std::lock_guard<std::mutex> hold(write_lock);
    descriptor = trace_descriptor;
    run_start = start;
  }
  process::windows::set_before_console_end(write_exit_line);
}

bool write_holding_ending_signals(int trace_descriptor, std::string_view bytes) {
  const std::lock_guard<std::mutex> hold(write_lock);
  return dosfs::write_whole(trace_descriptor, bytes);
}

}  // namespace korvanel
