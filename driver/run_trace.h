// The run trace (KORVANEL_TRACE=FILE): one line per step, for people first and easy to
// grep. Each line holds the time since the start in seconds, a word for the kind of
// step, and what happened, for example
//
//     0.000 start    korvanel 1.0.0 in /home/ana/package
//     0.001 command  "IF EXIST ILLUS0.LST DEL ILLUS0.LST" (34) by the built-in interpreter: exit status 1 after 0.1 ms
//     0.002 exists   RECENICE.AUX: no
//     0.002 file     PACKAGE.AUX: opened for writing
//     0.004 program  TIVOR.EXE, tail " 10 ", text "   TIVOR.EXE 10 " (16) by the built-in interpreter (./TIVOR.EXE, a DOS program): exit status 0 after 702.4 ms
//     0.006 screen   "Enter 1,2,3, or 0: "
//     2.310 keyboard "2" at "Enter 1,2,3, or 0: "
//     2.311 chain    new-domain preparation
//     2.402 exists   DOMAIN.AUX: no
//     2.403 chain    failure clean-up
//     2.410 ending   DOMAIN.AUX missing after LANTERMO.EXE: failure clean-up, then wipe and stop
//     2.412 exit     status 0
//
// Texts stand in double quotes, so that their blanks show; a quote in them is written
// \". A control character, in a text or a name, is written \t, \n, \r or \xNN, so that
// each step is one line. A backslash stands as it is, as in DOC\*.BAY.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "driver/run_observer.h"

namespace korvanel {

class RunTrace : public RunObserver {
 public:
  // `write_line` takes each line without its line end; `elapsed` gives the time since
  // the start of the run.
  RunTrace(std::function<void(std::string_view line)> write_line,
           std::function<std::chrono::nanoseconds()> elapsed);

  // Which program left each of the files the routes test, told from a look at them
  // after every command (`file_there` asks the working directory, unwatched): a test
  // that finds one tells who left it when that was not the program just run, as a
  // LOSE.AUX left by KELB.EXE and found after GORVI.EXE. Without it the trace names
  // only the program run just before a test.
  void watch_tested_files(std::function<bool(std::string_view dos_name)> file_there);

  // The first line: the version, the working directory and the first argument.
  void started(std::string_view version, std::string_view working_directory,
               const std::string* first_argument);

  void command_ran(std::string_view command_text, std::string_view interpreter, std::int32_t status,
                   std::chrono::nanoseconds took) override;
  void existence_tested(std::string_view dos_name, bool exists) override;
  void file_opened_for_reading(std::string_view dos_name, FileSystem::OpenError error) override;
  void file_opened_for_writing(std::string_view dos_name, bool opened) override;
  void file_removed(std::string_view dos_name, bool removed) override;
  void record_written(std::string_view record) override;
  void keyboard_bytes_read(std::string_view bytes) override;
  void keyboard_ended(LineSource::Status status) override;
  void chain_entered(Chain chain) override;
  void import_ended(std::string_view outcome) override;
  void ending_reached(Ending ending) override;
  void runtime_error_reported(std::string_view report) override;
  void exited(int exit_status) override;
  void stopped_by_ctrl_c() override;
  void interrupted_at_prompt() override;

  // Only the first characters of a keyboard line are kept for its trace line, so that
  // the trace's memory stays flat however long a line is typed or piped in.
  static constexpr std::size_t kKeptKeyboardCharacters = 200;

 private:
  void line(std::string_view kind, std::string_view what);
  // The keyboard line read so far: told when its line feed is read, or, when the
  // driver stopped reading it before (a read that found an error), with the next step.
  void keyboard_line_done(std::string_view note);

  std::function<void(std::string_view)> write_line_;
  std::function<std::chrono::nanoseconds()> elapsed_;
  // What the ending line needs to say why: the last step that decided something (an
  // existence test, a keyboard answer, the import's outcome), the program that ran
  // just before the step now being taken, and the chain the route is in.
  std::string last_decision_;
  bool last_test_found_ = false;
  std::string program_just_run_;
  std::string last_command_;  // the program's name, or the command text quoted
  // The files the routes test, each with the program that left it ("" for one there
  // from before the run), while it is there.
  std::function<bool(std::string_view)> file_there_;
  std::vector<std::pair<std::string_view, std::optional<std::string>>> left_by_;
  std::string last_screen_text_;
  std::string keyboard_line_;            // up to its first carriage return, cut
  std::size_t keyboard_line_length_ = 0;  // bytes of the line read so far
  bool keyboard_carriage_return_ = false;
  bool keyboard_ended_ = false;
  bool in_chain_ = false;
  Chain chain_ = Chain::NewDomainPreparation;
};

// A trace line is its time column, then trace_line_body: a blank, the kind padded to 8
// columns, a blank and what happened, its control characters escaped.
//
// The time column: the seconds since the start with three decimals, right-aligned in 7
// columns ("  2.310"), written into `out` (24 characters at least); returns its length.
// Async-signal-safe, for the line of a driver ended by a signal.
std::size_t time_column(std::chrono::nanoseconds elapsed, char* out);
std::string trace_line_body(std::string_view kind, std::string_view what);
inline constexpr std::size_t kTraceKindColumns = 8;

// A trace line read back (the run's picture reads the trace): its time, its kind and
// what happened, as written (escapes left in). nullopt for a line not in the format.
struct TraceLine {
  std::chrono::nanoseconds time{};
  std::string kind;
  std::string what;
};
std::optional<TraceLine> parse_trace_line(std::string_view line);

// How long a command took, as its line says it: "0.1 ms", "1.234 s"; and read back.
std::string duration_text(std::chrono::nanoseconds took);
std::optional<std::chrono::nanoseconds> parse_duration_text(std::string_view text);

// A text in double quotes with its blanks as they are; `"` and control characters
// escaped.
std::string quoted(std::string_view text);

// The text with its control characters escaped (\t, \n, \r, \xNN), all else as it is.
std::string escaped(std::string_view text);

// The DOS exit word in words: "exit status 3", "ended by signal 9", "not started";
// for a DOS program, whose high byte 1 is its break and not SIGINT, "ended by Ctrl-C
// (the DOS break)".
std::string describe_status(std::int32_t status, bool dos_program = false);

// The exit line's text for a driver ended by a signal: "ended by signal 2 (Ctrl-C)",
// "ended by signal 15 (SIGTERM)".
std::string signal_exit_text(int sig);

}  // namespace korvanel
