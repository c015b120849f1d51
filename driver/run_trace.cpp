#include "driver/run_trace.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "driver/driver.h"
#include "driver/file_names.h"
#include "interp/command_line.h"
#include "process/host_conventions.h"

namespace korvanel {
namespace {

std::string_view ending_name(Ending ending) {
  switch (ending) {
    case Ending::WipeAndStop: return "wipe and stop";
    case Ending::MissingFiles: return "missing-files ending";
    case Ending::ImmediateStop: return "immediate stop";
  }
  return "ending";
}

// The interpreter's own commands; any other first word starts a program.
bool is_builtin_command(std::string_view word) {
  for (std::string_view keyword : {"IF", "DEL", "ERASE", "REN", "RENAME", "DIR"})
    if (kcmd::equals_keyword(word, keyword)) return true;
  return word.empty();
}

// The files whose existence a route tests after its programs (start-up, the new-domain
// preparation, route 1's step, the cycle, the re-run, the tracer result chain and the
// finishing chain).
constexpr std::string_view kTestedFiles[] = {
    file_names::kRecenice, file_names::kDomain, file_names::kLose,   file_names::kSloj,
    file_names::kIzvor,    file_names::kProdat, file_names::kCrtez,  file_names::kCrtezb,
    file_names::kRezul,    file_names::kVideoxxx, file_names::kPolupo,
};

}  // namespace

std::string duration_text(std::chrono::nanoseconds took) {
  const double ms = std::chrono::duration<double, std::milli>(took).count();
  char text[32];
  if (ms < 1000)
    std::snprintf(text, sizeof text, "%.1f ms", ms);
  else
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000);
  return text;
}

namespace {

// A number with decimals as the trace writes it, without a locale.
std::optional<double> decimal(std::string_view text) {
  double value = 0, scale = 0;
  bool digits = false;
  for (const char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::chrono::nanoseconds> parse_duration_text(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<double> number = decimal(text.substr(0, blank));
  const std::string_view unit = text.substr(blank + 1);
  if (!number || (unit != "ms" && unit != "s")) return std::nullopt;
  const double ns = *number * (unit == "ms" ? 1e6 : 1e9);
  return std::chrono::nanoseconds(static_cast<long long>(ns + 0.5));
}

std::optional<TraceLine> parse_trace_line(std::string_view line) {
  // The time, right-aligned in its column (wider past 999 s), a blank, the kind padded
  // to its columns, a blank, what happened.
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t time_end = line.find(' ', first);
  if (time_end == std::string_view::npos) return std::nullopt;
  const std::optional<double> seconds = decimal(line.substr(first, time_end - first));
  const std::string_view rest = line.substr(time_end + 1);
  if (!seconds || rest.size() < kTraceKindColumns + 1 || rest[kTraceKindColumns] != ' ') return std::nullopt;
  std::string_view kind = rest.substr(0, kTraceKindColumns);
  kind = kind.substr(0, kind.find_last_not_of(' ') + 1);
  if (kind.empty() || kind.find(' ') != std::string_view::npos) return std::nullopt;
  return TraceLine{std::chrono::nanoseconds(static_cast<long long>(*seconds * 1e9 + 0.5)), std::string(kind),
                   std::string(rest.substr(kTraceKindColumns + 1))};
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return escaped(out) + "\"";
}

std::string describe_status(std::int32_t status, bool dos_program) {
  if (status == -1) return "not started";
  const int how = (status >> 8) & 0xFF;
  const int code = status & 0xFF;
  if (how == 0) return "exit status " + std::to_string(code);
  if (how == 1) return dos_program ? "ended by Ctrl-C (the DOS break)" : "ended by Ctrl-C (signal " + std::to_string(code) + ")";
  return "ended by signal " + std::to_string(code);
}

std::string signal_exit_text(int sig) {
  const char* name = sig == SIGINT ? "Ctrl-C" : sig == SIGTERM ? "SIGTERM" : sig == process::kHangUpSignal ? "SIGHUP" : nullptr;
  std::string text = "ended by signal " + std::to_string(sig);
  if (name) text += std::string(" (") + name + ")";
  return text;
}

RunTrace::RunTrace(std::function<void(std::string_view)> write_line,
                   std::function<std::chrono::nanoseconds()> elapsed)
    : write_line_(std::move(write_line)), elapsed_(std::move(elapsed)) {}

std::size_t time_column(std::chrono::nanoseconds elapsed, char* out) {
  // In whole milliseconds, rounded, with integers only.
  const long long ns = elapsed.count() < 0 ? 0 : elapsed.count();
  unsigned long long ms = static_cast<unsigned long long>((ns + 500000) / 1000000);
  char digits[24];
  std::size_t n = 0;
  for (int place = 0; place < 4 || ms > 0; ++place) {
    if (place == 3) digits[n++] = '.';
    digits[n++] = static_cast<char>('0' + ms % 10);
    ms /= 10;
  }
  std::size_t length = 0;
  for (std::size_t pad = n; pad < 7; ++pad) out[length++] = ' ';
  while (n > 0) out[length++] = digits[--n];
  out[length] = '\0';
  return length;
}

std::string trace_line_body(std::string_view kind, std::string_view what) {
  std::string text = " ";
  text += kind;
  text.append(kind.size() < kTraceKindColumns ? kTraceKindColumns - kind.size() : 0, ' ');
  text += ' ';
  // Names come from the file system and the environment as they are (a folder's name
  // may hold a line feed): escaped here, so that every step stays one line.
  text += escaped(what);
  return text;
}

void RunTrace::line(std::string_view kind, std::string_view what) {
  if (kind != "keyboard" && keyboard_line_length_ > 0) keyboard_line_done(", read no further");
  char time[24];
  std::string text(time, time_column(elapsed_(), time));
  write_line_(text + trace_line_body(kind, what));
}

void RunTrace::watch_tested_files(std::function<bool(std::string_view)> file_there) {
  file_there_ = std::move(file_there);
  left_by_.clear();
  // What is there at the start an earlier run left.
  for (const std::string_view name : kTestedFiles)
    if (file_there_(name)) left_by_.emplace_back(name, std::nullopt);
}

void RunTrace::started(std::string_view version, std::string_view working_directory,
                       const std::string* first_argument) {
  std::string what = std::string(version) + " in " + std::string(working_directory);
  if (first_argument) what += ", first argument " + korvanel::quoted(*first_argument);
  line("start", what);
}

void RunTrace::command_ran(std::string_view command_text, std::string_view interpreter,
                           std::int32_t status, std::chrono::nanoseconds took) {
  const kcmd::CommandLine command = kcmd::split_command_line(command_text);
  const std::string text = korvanel::quoted(command_text) + " (" + std::to_string(command_text.size()) + ")";
  const bool dos_program = interpreter.find(", a DOS program") != std::string_view::npos;
  const std::string outcome = " by " + std::string(interpreter) + ": " + describe_status(status, dos_program) +
                              " after " + duration_text(took);
  const bool program = !is_builtin_command(command.command) && !command.output_file;
  if (program) {
    program_just_run_ = command.command;
    last_command_ = command.command;
    line("program", command.command + ", tail " + korvanel::quoted(command.tail) + ", text " + text + outcome);
  } else {
    program_just_run_.clear();
    last_command_ = korvanel::quoted(command_text);
    line("command", text + outcome);
  }
  if (!file_there_) return;
  // A program may have left any of the tested files, and a command deleted one.
  std::erase_if(left_by_, [this](const auto& entry) { return !file_there_(entry.first); });
  for (const std::string_view name : kTestedFiles) {
    const bool known = std::any_of(left_by_.begin(), left_by_.end(), [name](const auto& e) { return e.first == name; });
    if (!known && file_there_(name)) left_by_.emplace_back(name, program ? command.command : last_command_);
  }
}

void RunTrace::existence_tested(std::string_view dos_name, bool exists) {
  // Who left a file found, when it was not the program just run.
  std::string left;
  if (exists) {
    for (const auto& [name, by] : left_by_) {
      if (name != dos_name || (by && *by == program_just_run_)) continue;
      left = by ? ", left by " + *by : ", there from before the run";
    }
  }
  line("exists", std::string(dos_name) + (exists ? ": yes" : ": no") + left);
  last_decision_ = std::string(dos_name) + (exists ? " there" : " missing");
  if (!program_just_run_.empty()) last_decision_ += " after " + program_just_run_;
  last_decision_ += left;
  last_test_found_ = exists;
  program_just_run_.clear();
}

void RunTrace::file_opened_for_reading(std::string_view dos_name, FileSystem::OpenError error) {
  const char* outcome = error == FileSystem::OpenError::None      ? ": opened for reading"
                        : error == FileSystem::OpenError::Missing ? ": missing, not opened for reading"
                                                                  : ": cannot be opened for reading";
  line("file", std::string(dos_name) + outcome);
}

void RunTrace::file_opened_for_writing(std::string_view dos_name, bool opened) {
  line("file", std::string(dos_name) + (opened ? ": opened for writing" : ": cannot be opened for writing"));
}

void RunTrace::file_removed(std::string_view dos_name, bool removed) {
  line("file", std::string(dos_name) + (removed ? ": deleted" : ": cannot be deleted"));
}

void RunTrace::record_written(std::string_view record) {
  // An empty record is an empty line on the screen: nothing to read in the trace.
  if (record.size() <= 1) return;
  last_screen_text_ = record.substr(1);
  line("screen", korvanel::quoted(last_screen_text_));
}

void RunTrace::keyboard_bytes_read(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      keyboard_line_done("");
      continue;
    }
    ++keyboard_line_length_;
    // A line's text ends at its first carriage return.
    if (c == '\r') keyboard_carriage_return_ = true;
    if (!keyboard_carriage_return_ && keyboard_line_.size() < kKeptKeyboardCharacters) keyboard_line_ += c;
  }
}

void RunTrace::keyboard_ended(LineSource::Status status) {
  if (keyboard_ended_) return;
  keyboard_ended_ = true;
  if (keyboard_line_length_ > 0) keyboard_line_done("");  // a last line without a line end
  const std::string prompt = last_screen_text_.empty() ? "" : " at " + korvanel::quoted(last_screen_text_);
  line("keyboard", (status == LineSource::Status::End ? "end of input" : "read failed") + prompt);
}

void RunTrace::keyboard_line_done(std::string_view note) {
  std::string text = korvanel::quoted(keyboard_line_);
  if (!keyboard_carriage_return_ && keyboard_line_length_ > keyboard_line_.size())
    text += " (the first " + std::to_string(keyboard_line_.size()) + " of " +
            std::to_string(keyboard_line_length_) + " characters)";
  text += note;
  const std::string prompt = last_screen_text_.empty() ? "" : " at " + korvanel::quoted(last_screen_text_);
  last_decision_ = "answer " + korvanel::quoted(keyboard_line_) + prompt;
  keyboard_line_.clear();
  keyboard_line_length_ = 0;
  keyboard_carriage_return_ = false;
  line("keyboard", text + prompt);
}

void RunTrace::chain_entered(Chain chain) {
  line("chain", chain_name(chain));
  in_chain_ = true;
  chain_ = chain;
}

void RunTrace::import_ended(std::string_view outcome) {
  line("import", outcome);
  last_decision_ = "import: " + std::string(outcome);
}

void RunTrace::ending_reached(Ending ending) {
  std::string why;
  if (in_chain_ && chain_ == Chain::FinishingChain && ending == Ending::WipeAndStop)
    // The chain's one test decides whether HOLTUR.EXE runs before its end.
    why = "end of the finishing chain (" + last_decision_ +
          (last_test_found_ ? ", HOLTUR.EXE run)" : ", so HOLTUR.EXE not run)");
  else
    why = last_decision_.empty() ? "no step decided" : last_decision_;
  std::string what(ending_name(ending));
  if (in_chain_ && chain_ == Chain::FailureCleanup) what = "failure clean-up, then " + what;
  line("ending", why + ": " + what);
}

void RunTrace::runtime_error_reported(std::string_view report) {
  // The report's own line ends and empty line are left out.
  const std::size_t first = report.find_first_not_of('\n');
  const std::size_t last = report.find_last_not_of('\n');
  line("error", first == std::string_view::npos ? "" : report.substr(first, last - first + 1));
}

void RunTrace::exited(int exit_status) { line("exit", "status " + std::to_string(exit_status)); }

void RunTrace::stopped_by_ctrl_c() {
  line("ending", (last_command_.empty() ? std::string("a command") : last_command_) +
                     " ended by Ctrl-C: the run stops as at Ctrl-C at a prompt, no ending, the files left as they are");
  line("exit", signal_exit_text(SIGINT));
}

// As the trace's own SIGINT handler writes it (trace_signals.h), which the wait for the
// keyboard holds back meanwhile.
void RunTrace::interrupted_at_prompt() { line("exit", signal_exit_text(SIGINT)); }

}  // namespace korvanel
