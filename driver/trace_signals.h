// The run trace's last line when a signal ends the driver: SIGTERM and SIGHUP (passed
// on to a program running, the driver ending by it once that program has), and Ctrl-C
// at one of the driver's own prompts. Nothing else of the run changes: the signal does
// what it did, the line is only written first.
#pragma once

#include <chrono>
#include <string_view>

namespace korvanel {

// From here on a SIGINT, SIGTERM or SIGHUP writes the exit line ("ended by signal 15
// (SIGTERM)") to the trace file open as `trace_descriptor`, once, then does what it
// did before; a signal that was ignored stays ignored. `start` is the run's start, for
// the line's time. Call it after the process's own handlers are in place.
void trace_ending_signals(int trace_descriptor, std::chrono::steady_clock::time_point start);

// Writes `bytes` whole to the trace file open as `trace_descriptor` with those signals
// held back meanwhile, so that the exit line never lands inside another line. False,
// with errno (0 when nothing was written), when the write failed.
bool write_holding_ending_signals(int trace_descriptor, std::string_view bytes);

}  // namespace korvanel
