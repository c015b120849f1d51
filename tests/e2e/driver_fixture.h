// A working directory for one run of the driver: the stand-ins under every sibling
// program's name first on PATH and krec as COMSPEC recording each command text. The
// command texts of the driver's steps and the tables of route cases, which the
// in-process route tests share: tests/support/route_cases.h.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/route_cases.h"

namespace e2e {

class DriverRun {
 public:
  DriverRun() {
    std::filesystem::create_directories(work());
    bin_ = install_standins(scratch_.path(), all_sibling_programs());
  }

  const fs::path& work() const { return work_; }
  const fs::path& bin() const { return bin_; }
  fs::path record_file() const { return scratch_ / "krec.log"; }

  void put(std::string_view name, std::string_view contents = "") {
    const fs::path file = work_ / std::string(name);
    fs::create_directories(file.parent_path());
    write_file(file, contents);
  }
  bool has(std::string_view name) const { return fs::exists(work_ / std::string(name)); }
  std::string contents(std::string_view name) const { return read_file(work_ / std::string(name)); }
  void scenario(std::string_view text) { write_scenario(work_, text); }

  RunOptions options(std::string input, std::vector<std::string> args = {}) const {
    RunOptions run_options;
    run_options.program = korvanel_binary();
    run_options.args = std::move(args);
    run_options.working_dir = work_;
    run_options.env["COMSPEC"] = krec_binary().string();
    run_options.env["KREC_LOG"] = record_file().string();
    run_options.env["PATH"] = path_with_first(bin_);
    run_options.stdin_mode = Stdin::Bytes;
    run_options.stdin_bytes = std::move(input);
    return run_options;
  }

  // Every run is made twice from the same working directory: first with a run trace
  // (KORVANEL_TRACE, its file outside the folder), then as asked. The trace may change
  // nothing: the same console bytes, exit status, command texts and files left. The
  // second run's result is returned.
  RunResult run(std::string input, std::vector<std::string> args = {}) const {
    const fs::path before = scratch_ / "work-before-traced-run";
    const bool twin = copy_tree_exactly(work_, before);
    std::optional<RunResult> traced;
    TreeSnapshot traced_files;
    Texts traced_commands;
    if (twin) {
      RunOptions traced_options = options(input, args);
      traced_options.env["KREC_LOG"] = (scratch_ / "krec-traced.log").string();
      traced_options.env["KORVANEL_TRACE"] = trace_file().string();
      fs::remove(scratch_ / "krec-traced.log");
      traced = e2e::run(traced_options);
      traced_files = snapshot_without_times(work_);
      traced_commands = read_recorded_commands(scratch_ / "krec-traced.log");
      fs::remove_all(work_);
      fs::rename(before, work_);
    }
    const std::size_t commands_before = commands().size();
    RunResult result = e2e::run(options(std::move(input), std::move(args)));
    if (traced) {
      SCOPED_TRACE("the same run with KORVANEL_TRACE");
      EXPECT_EQ(visible(traced->out), visible(result.out));
      EXPECT_EQ(visible(traced->err), visible(result.err));
      EXPECT_EQ(traced->exit_code, result.exit_code);
      EXPECT_EQ(traced->signal, result.signal);
      const Texts all = commands();
      EXPECT_TRUE(same_texts(traced_commands, Texts(all.begin() + static_cast<std::ptrdiff_t>(commands_before), all.end())));
      EXPECT_TRUE(tree_differences(snapshot_without_times(work_), traced_files).empty())
          << show_texts(tree_differences(snapshot_without_times(work_), traced_files));
      expect_trace_of(traced_commands, *traced);
    }
    return result;
  }
  fs::path trace_file() const { return scratch_ / "trace.log"; }

  Texts commands() const { return read_recorded_commands(record_file()); }
  std::vector<std::string> files() const { return list_package_files(work_); }

 private:
  static TreeSnapshot snapshot_without_times(const fs::path& dir) {
    TreeSnapshot snapshot = snapshot_tree(dir);
    for (auto& [path, state] : snapshot) state.modified = {};
    return snapshot;
  }

  // The trace holds a line for every command handed over, begins with its start and
  // ends with the run's exit status.
  void expect_trace_of(const Texts& commands, const RunResult& traced) const {
    std::vector<std::string> lines;
    std::istringstream trace(read_file(trace_file()));
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find(" start    korvanel "), std::string::npos) << lines.front();
    const auto is_command = [](const std::string& line) {
      return line.find(" command  \"") != std::string::npos || line.find(" program  ") != std::string::npos;
    };
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), is_command)), commands.size());
    if (traced.exited()) {
      EXPECT_TRUE(lines.back().ends_with(" exit     status " + std::to_string(traced.exit_code))) << lines.back();
    }
  }

  ScratchDir scratch_;
  fs::path work_ = scratch_ / "work";
  fs::path bin_;
};

}  // namespace e2e
