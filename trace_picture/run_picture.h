// The picture of a run: from a run trace (KORVANEL_TRACE), a page that any browser
// shows, with nothing to fetch: every program and command on a time line (how long each
// took, host or DOS), the existence tests of the interchange files between them, the
// chains of the route, and where and why the route ended.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace korvanel::picture {

// One step of the run as the page draws it: a row of its own.
struct Step {
  enum class Kind { Start, Program, Command, Test, Chain, Screen, Keyboard, File, Import, Ending, Error, Exit };
  Kind kind = Kind::Start;
  std::chrono::nanoseconds at{};    // the line's time: a command's end
  std::chrono::nanoseconds took{};  // a command's time
  std::string label;                // "TIVOR.EXE 10", "DOMAIN.AUX", the chain's name
  std::string detail;               // "exit status 0", "yes, left by KELB.EXE", the ending's why
  bool dos_program = false;
  bool ended_well = true;  // a command: exit status 0; a test: the file there
};

struct Run {
  std::string started;  // the start line: version and working directory
  std::vector<Step> steps;
  std::chrono::nanoseconds length{};
  std::string ending;  // what the ending line says, "" when the trace has none
  std::string exit;    // what the exit line says
};

// The trace's lines read; a line not in the trace's format is passed over.
Run read_run(std::string_view trace_text);

// The page: HTML with the time line drawn as SVG in it, self-contained.
std::string page(const Run& run, std::string_view trace_name);

}  // namespace korvanel::picture
