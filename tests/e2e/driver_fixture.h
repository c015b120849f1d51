// A working directory for one run of the driver: the stand-ins under every sibling
// program's name first on PATH and krec as COMSPEC recording each command text. The
// command texts of the driver's steps and the tables of route cases, which the
// in-process route tests share: tests/support/route_cases.h.
#pragma once

#include <initializer_list>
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

  RunResult run(std::string input, std::vector<std::string> args = {}) const {
    return e2e::run(options(std::move(input), std::move(args)));
  }

  Texts commands() const { return read_recorded_commands(record_file()); }
  std::vector<std::string> files() const { return list_package_files(work_); }

 private:
  ScratchDir scratch_;
  fs::path work_ = scratch_ / "work";
  fs::path bin_;
};

}  // namespace e2e
