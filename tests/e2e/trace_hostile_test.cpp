// Trace files that would hold the driver before its first step, take its lines into
// nothing, or write into the working directory, and a trace file that fills up: one
// warning on standard error, and otherwise the run is the run without a trace, byte
// for byte, with the user's files as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

std::string warning(const std::string& trace, const std::string& reason) {
  return "korvanel: cannot write the trace file " + trace + " (" + reason + "); the run goes on without a trace\n";
}

TreeSnapshot without_times(TreeSnapshot snapshot) {
  for (auto& [path, state] : snapshot) state.modified = {};
  return snapshot;
}

struct Outcome {
  RunResult result;
  TreeSnapshot files;  // the working directory after the run, times left out
  Texts commands;
};

// Runs `options` from the working directory as it stands now, then puts the folder
// back as it was before the run.
Outcome run_and_put_back(const DriverRun& run, const RunOptions& options, const fs::path& kept) {
  EXPECT_TRUE(copy_tree_exactly(run.work(), kept));
  fs::remove(run.record_file());
  Outcome outcome;
  outcome.result = e2e::run(options);
  outcome.files = without_times(snapshot_tree(run.work()));
  outcome.commands = run.commands();
  fs::remove_all(run.work());
  fs::rename(kept, run.work());
  return outcome;
}

// The traced run has the warning on standard error and is otherwise the plain one.
void expect_same_run_but_the_warning(const Outcome& traced, const Outcome& plain, const std::string& expected_warning) {
  EXPECT_FALSE(traced.result.timed_out);
  EXPECT_EQ(visible(traced.result.err), visible(expected_warning + plain.result.err));
  EXPECT_EQ(visible(traced.result.out), visible(plain.result.out));
  EXPECT_EQ(traced.result.exit_code, plain.result.exit_code);
  EXPECT_EQ(traced.result.signal, plain.result.signal);
  EXPECT_TRUE(same_texts(traced.commands, plain.commands));
  EXPECT_TRUE(tree_differences(plain.files, traced.files).empty()) << show_texts(tree_differences(plain.files, traced.files));
}

// What stands beside the working directory: the target and the stand-ins; the command
// record, which each run writes anew, left out.
TreeSnapshot outside(const DriverRun& run) {
  TreeSnapshot snapshot = snapshot_tree(run.work().parent_path());
  std::erase_if(snapshot, [](const auto& entry) {
    return entry.first == "work" || entry.first.starts_with("work/") || entry.first == "krec.log";
  });
  return snapshot;
}

constexpr const char* kNotes = "the user's own notes\r\n";

TEST(TraceFile, AHostileTargetIsRefusedWithOneWarningAndTheRunGoesOnUntraced) {
  const struct {
    const char* what;
    // Makes the target beside the working directory `work` and gives the name to set.
    std::function<std::string(const fs::path& work)> target;
    std::string reason;
    // Route 1 with nothing left by LANTERMO.EXE ends with the wipe; route 0 keeps the
    // package marker file that the route wrote.
    std::string input = "1\ny\n";
  } cases[] = {
      {"a named pipe without a reader",
       [](const fs::path& work) {
         const fs::path pipe = work.parent_path() / "trace.pipe";
         EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
         return pipe.string();
       },
       "a named pipe, not a regular file"},
      {"a device that takes every line into nothing", [](const fs::path&) { return std::string("/dev/full"); },
       "a device, not a regular file"},
      {"a folder",
       [](const fs::path& work) {
         fs::create_directory(work.parent_path() / "traces");
         return (work.parent_path() / "traces").string();
       },
       "a folder, not a regular file"},
      {"a new name in the working directory", [](const fs::path&) { return std::string("TRACE.LOG"); },
       "in the working directory"},
      {"the package marker file, which the route writes", [](const fs::path&) { return std::string("PACKAGE.AUX"); },
       "in the working directory", "0\n"},
      {"the user's file by a way out of the folder and back",
       [](const fs::path& work) { return "../" + work.filename().string() + "/DOC/../NOTES.TXT"; },
       "in the working directory"},
      {"a symbolic link to the user's file",
       [](const fs::path& work) {
         fs::create_symlink(work / "NOTES.TXT", work.parent_path() / "trace.link");
         return (work.parent_path() / "trace.link").string();
       },
       "a link into the working directory"},
      {"a symbolic link to a new name in the working directory",
       [](const fs::path& work) {
         fs::create_symlink(work / "NEW.AUX", work.parent_path() / "trace.link");
         return (work.parent_path() / "trace.link").string();
       },
       "a link into the working directory"},
      {"a file in a folder linked to the working directory",
       [](const fs::path& work) {
         fs::create_directory_symlink(work, work.parent_path() / "alias");
         return (work.parent_path() / "alias" / "TRACE.LOG").string();
       },
       "a link into the working directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DriverRun run;
    run.put("NOTES.TXT", kNotes);
    run.put("DOC/A.BAY", "a document\r\n");
    const std::string target = c.target(run.work());
    const TreeSnapshot outside_before = outside(run);
    const fs::path kept = run.work().parent_path() / "work-kept";

    RunOptions options = run.options(c.input);
    options.timeout = std::chrono::seconds(10);
    options.env["KORVANEL_TRACE"] = target;
    const Outcome traced = run_and_put_back(run, options, kept);
    options.env["KORVANEL_TRACE"] = std::nullopt;
    const Outcome plain = run_and_put_back(run, options, kept);

    expect_same_run_but_the_warning(traced, plain, warning(target, c.reason));
    EXPECT_EQ(read_file(run.work() / "NOTES.TXT"), kNotes);
    EXPECT_FALSE(fs::exists(run.work() / "TRACE.LOG"));
    EXPECT_FALSE(fs::exists(run.work() / "NEW.AUX"));
    // Beside the folder too: the pipe, the folder and the links as they were, nothing new.
    EXPECT_TRUE(tree_differences(outside_before, outside(run)).empty())
        << show_texts(tree_differences(outside_before, outside(run)));
  }
}

// A trace that can no longer be written (here the file-size limit, with the signal it
// sends ignored, as a full disk refuses a write) ends with one warning, however many
// lines follow, and the run goes on as it would without a trace.
TEST(TraceFile, AWriteThatFailsGivesOneWarningAndTheRunGoesOn) {
  DriverRun run;
  run.put("NOTES.TXT", kNotes);
  constexpr std::uintmax_t kLimitBytes = 2 * 512;  // ulimit -f 2
  const fs::path trace = run.work().parent_path() / "trace.log";
  const fs::path kept = run.work().parent_path() / "work-kept";
  RunOptions options = run.options("1\ny\n");
  options.program = "/bin/sh";
  options.args = {"-c", "trap '' XFSZ; ulimit -f 2 && exec \"$0\"", korvanel_binary().string()};
  options.env["KORVANEL_TRACE"] = trace.string();
  const Outcome traced = run_and_put_back(run, options, kept);
  options.env["KORVANEL_TRACE"] = std::nullopt;
  const Outcome plain = run_and_put_back(run, options, kept);

  expect_same_run_but_the_warning(traced, plain, warning(trace.string(), "File too large"));
  EXPECT_EQ(fs::file_size(trace), kLimitBytes);
  // The trace's first line, whatever its time (a loaded machine may take a millisecond).
  const std::string first = read_file(trace).substr(0, 26);
  EXPECT_EQ(first.substr(0, 4), "  0.") << first;
  EXPECT_EQ(first.substr(7), " start    korvanel ") << first;
  EXPECT_EQ(read_file(run.work() / "NOTES.TXT"), kNotes);
}

}  // namespace
}  // namespace e2e
