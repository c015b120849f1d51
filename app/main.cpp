// korvanel: the driver of the modelling package. Started in the package's working
// directory; takes no arguments of its own (the first one is used only as the
// measurement file name when DOMAIN.AUX names none), but --help, -h and --version;
// another first argument that begins with "-" and names no file is a usage error.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/main_line.h"
#include "driver/console.h"
#include "driver/host_interpreter.h"
#include "driver/run_trace.h"
#include "driver/settings_warnings.h"
#include "driver/trace_file.h"
#include "driver/trace_signals.h"
#include "driver/usage.h"
#include "driver/working_directory.h"
#include "process/host_conventions.h"
#include "process/termination_signals.h"

namespace {

// The run, from the options to the exit status; everything it made is gone when it
// returns, the kept emulator included.
int run(int argc, char** argv) {
  const auto first = argc > 1 ? std::optional<std::string_view>(argv[1]) : std::nullopt;
  // --help, -h and --version answer before anything looks at the working directory.
  if (const auto text = korvanel::informational_text(first)) {
    std::cout << *text << std::flush;
    return std::cout ? 0 : 1;
  }
  // A mistyped option ends here too, before the run could delete or write a file.
  const auto file_exists = [](std::string_view name) {
    return korvanel::WorkingDirectoryFileSystem().exists(name);
  };
  if (const auto error = korvanel::usage_error(first, file_exists)) {
    std::cerr << *error << std::flush;
    return korvanel::kUsageErrorStatus;
  }
  const auto start = std::chrono::steady_clock::now();
  // KORVANEL_TRACE=FILE: the run trace, before anything else happens. It only watches
  // the seams every step goes through, so the run is the same run without it.
  std::unique_ptr<korvanel::TraceFile> trace_file;
  if (const char* trace_path = std::getenv("KORVANEL_TRACE"); trace_path && *trace_path) {
    std::string reason;
    trace_file = korvanel::TraceFile::open(trace_path, reason);
    if (!trace_file)
      std::cerr << korvanel::trace_file_warning(trace_path, reason) << std::flush;
    else
      korvanel::trace_ending_signals(trace_file->descriptor(), start);
  }
  for (const std::string& warning : korvanel::settings_warnings(korvanel::settings_from_environment()))
    std::cerr << warning << std::flush;

  std::optional<std::string> first_argument;
  if (argc > 1) first_argument = argv[1];
  std::optional<korvanel::RunTrace> trace;
  if (trace_file) {
    trace.emplace([&](std::string_view line) { trace_file->write_line(line); },
                  [start] { return std::chrono::steady_clock::now() - start; });
    std::error_code no_folder;
    trace->started(korvanel::version_text(), std::filesystem::current_path(no_folder).string(),
                   first_argument ? &*first_argument : nullptr);
  }
  korvanel::RunObserver* const observer = trace ? &*trace : nullptr;

  // The file system keeps the run's view of the folders and lends it to the built-in
  // interpreter. Where no folder can be watched, whatever may have changed a folder is
  // reported to it: its own changes, each program's end, each wait for the keyboard.
  korvanel::WorkingDirectoryFileSystem working_directory;
  korvanel::HostInterpreter host_interpreter(working_directory.directories());
  if (trace)
    trace->watch_tested_files([&working_directory](std::string_view name) { return working_directory.exists(name); });
  korvanel::StandardInputLineSource keyboard(
      observer, [&working_directory] { working_directory.directories().note_change(); });
  korvanel::Console console(std::cout, keyboard);
  console.set_observer(observer);
  // With a trace, the interpreter and the file system are watched on their way through.
  std::optional<korvanel::ObservedInterpreter> observed_interpreter;
  std::optional<korvanel::ObservedFileSystem> observed_files;
  if (observer) {
    observed_interpreter.emplace(host_interpreter, *observer);
    observed_files.emplace(working_directory, *observer);
  }
  korvanel::CommandInterpreter& interpreter =
      observed_interpreter ? static_cast<korvanel::CommandInterpreter&>(*observed_interpreter) : host_interpreter;
  korvanel::FileSystem& files =
      observed_files ? static_cast<korvanel::FileSystem&>(*observed_files) : working_directory;
  korvanel::DriverContext context(interpreter, files, console);
  context.first_argument = first_argument;
  context.observer = observer;
  return korvanel::run_driver(context, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  process::begin_program(argc, argv);
  std::ios::sync_with_stdio(true);
  process::ignore_broken_pipe();
  process::pass_on_termination_signals();
  const int status = run(argc, argv);
  // A program ended by Ctrl-C stopped the run: the driver ends by SIGINT, as it does at
  // Ctrl-C at a prompt, so that a shell or a script running it stops too.
  if (status == korvanel::kStoppedByCtrlC) process::end_by_signal(SIGINT);
  return status;
}
