#include "driver/run_trace.h"

#include <cstdio>

#include "driver/driver.h"
#include "interp/command_line.h"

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

std::string seconds(std::chrono::nanoseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%7.3f", std::chrono::duration<double>(time).count());
  return text;
}

std::string duration(std::chrono::nanoseconds took) {
  const double ms = std::chrono::duration<double, std::milli>(took).count();
  char text[32];
  if (ms < 1000)
    std::snprintf(text, sizeof text, "%.1f ms", ms);
  else
    std::snprintf(text, sizeof text, "%.3f s", ms / 1000);
  return text;
}

// The interpreter's own commands; any other first word starts a program.
bool is_builtin_command(std::string_view word) {
  for (std::string_view keyword : {"IF", "DEL", "ERASE", "REN", "RENAME", "DIR"})
    if (kcmd::equals_keyword(word, keyword)) return true;
  return word.empty();
}

}  // namespace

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

std::string describe_status(std::int32_t status) {
  if (status == -1) return "not started";
  const int how = (status >> 8) & 0xFF;
  const int code = status & 0xFF;
  if (how == 0) return "exit status " + std::to_string(code);
  if (how == 1) return "ended by Ctrl-C (signal " + std::to_string(code) + ")";
  return "ended by signal " + std::to_string(code);
}

RunTrace::RunTrace(std::function<void(std::string_view)> write_line,
                   std::function<std::chrono::nanoseconds()> elapsed)
    : write_line_(std::move(write_line)), elapsed_(std::move(elapsed)) {}

void RunTrace::line(std::string_view kind, std::string_view what) {
  if (kind != "keyboard" && keyboard_line_length_ > 0) keyboard_line_done(", read no further");
  std::string text = seconds(elapsed_());
  text += ' ';
  text += kind;
  text.append(kind.size() < 8 ? 8 - kind.size() : 0, ' ');
  text += ' ';
  // Names come from the file system and the environment as they are (a folder's name
  // may hold a line feed): escaped here, so that every step stays one line.
  text += escaped(what);
  write_line_(text);
}

void RunTrace::started(std::string_view version, std::string_view working_directory,
                       const std::string* first_argument) {
  std::string what = std::string(version) + " in " + std::string(working_directory);
  if (first_argument) what += ", first argument " + quoted(*first_argument);
  line("start", what);
}

void RunTrace::command_ran(std::string_view command_text, std::string_view interpreter,
                           std::int32_t status, std::chrono::nanoseconds took) {
  const kcmd::CommandLine command = kcmd::split_command_line(command_text);
  const std::string text = quoted(command_text) + " (" + std::to_string(command_text.size()) + ")";
  const std::string outcome =
      " by " + std::string(interpreter) + ": " + describe_status(status) + " after " + duration(took);
  if (is_builtin_command(command.command) || command.output_file) {
    program_just_run_.clear();
    line("command", text + outcome);
    return;
  }
  program_just_run_ = command.command;
  line("program", command.command + ", tail " + quoted(command.tail) + ", text " + text + outcome);
}

void RunTrace::existence_tested(std::string_view dos_name, bool exists) {
  line("exists", std::string(dos_name) + (exists ? ": yes" : ": no"));
  last_decision_ = std::string(dos_name) + (exists ? " there" : " missing");
  if (!program_just_run_.empty()) last_decision_ += " after " + program_just_run_;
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
  line("screen", quoted(last_screen_text_));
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
  const std::string prompt = last_screen_text_.empty() ? "" : " at " + quoted(last_screen_text_);
  line("keyboard", (status == LineSource::Status::End ? "end of input" : "read failed") + prompt);
}

void RunTrace::keyboard_line_done(std::string_view note) {
  std::string text = quoted(keyboard_line_);
  if (!keyboard_carriage_return_ && keyboard_line_length_ > keyboard_line_.size())
    text += " (the first " + std::to_string(keyboard_line_.size()) + " of " +
            std::to_string(keyboard_line_length_) + " characters)";
  text += note;
  const std::string prompt = last_screen_text_.empty() ? "" : " at " + quoted(last_screen_text_);
  last_decision_ = "answer " + quoted(keyboard_line_) + prompt;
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
    why = "end of the finishing chain";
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

}  // namespace korvanel
