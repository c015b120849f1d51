// A package for runs of DOS programs through the driver and the emulator (real or the
// stand-in, testtools/dosbox_standin.cpp): the working directory (drive C:), a PATH
// folder for the sibling programs and a private TMPDIR, where the bridge makes its own
// folders, in one scratch folder, beside which a test keeps its records. Shared by the
// end-to-end tests of the DOS programs and of the bridge against hostile emulators,
// which add the programs and what they look at.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/e2e.h"

namespace e2e {

class DosPackage {
 public:
  DosPackage() {
    fs::create_directories(work_);
    fs::create_directories(bin_);
    fs::create_directories(tmp_);
    // The DOS stand-in appends to its log; it would create it as STANDIN.LOG.
    write_file(work_ / "standin.log", "");
  }

  const fs::path& work() const { return work_; }
  const fs::path& bin() const { return bin_; }
  const fs::path& tmp() const { return tmp_; }
  // A file beside the package, out of the driver's and the emulator's sight.
  fs::path scratch(std::string_view name) const { return scratch_ / std::string(name); }

  // A run of the driver in the working directory with `input` on standard input, the
  // PATH folder first, and the emulator as found on PATH with none of the user's
  // settings; the interpreter (COMSPEC) and the time limit are the test's to choose.
  RunOptions options(std::string input) const {
    RunOptions options;
    options.program = korvanel_binary();
    options.working_dir = work_;
    options.env["PATH"] = path_with_first(bin_);
    options.env["TMPDIR"] = tmp_.string();
    // A display that is not there: the emulator must not try it.
    options.env["DISPLAY"] = ":97";
    options.env["KORVANEL_DOSBOX"] = std::nullopt;
    options.env["KORVANEL_DOSBOX_WINDOW"] = std::nullopt;
    options.env["KORVANEL_DOSBOX_CONF"] = std::nullopt;
    options.stdin_mode = Stdin::Bytes;
    options.stdin_bytes = std::move(input);
    return options;
  }

 private:
  ScratchDir scratch_;
  fs::path work_ = scratch_ / "work";
  fs::path bin_ = scratch_ / "bin";
  fs::path tmp_ = scratch_ / "tmp";
};

}  // namespace e2e
