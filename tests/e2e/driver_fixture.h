// A working directory for one run of the driver: the stand-ins under every sibling
// program's name first on PATH, krec as COMSPEC recording each command text, and
// helpers spelling out the command texts the driver's steps hand over.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/e2e.h"

namespace e2e {

using Texts = std::vector<std::string>;

inline std::string del(std::string_view name) {
  return "IF EXIST " + std::string(name) + " DEL " + std::string(name);
}

inline Texts join(std::initializer_list<Texts> parts) {
  Texts all;
  for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline const std::string kWipe = "IF EXIST *.AUX DEL *.AUX ";
inline const std::string kListing = "  DIR>SADA.AUX DOC\\*.BAY ";
inline const Texts kStartUp = {del("ILLUS0.LST"), del("CRTEZ.AUX"), del("DOPUN2.AUX"),
                               "   TIVOR.EXE 10 ", "  MELDOR.EXE 01 "};
inline const Texts kAfterPrompt = {del("LOSE.AUX")};
inline const Texts kNewDomainHead = {kWipe, "TIVOR.EXE    00 ", kListing};
inline const Texts kRoute1Extra = {"KELB.EXE             ", kListing, "  MELDOR.EXE 02 "};
inline const Texts kDomainPrograms = {"LANTERMO.EXE    ", "   GORVI.EXE    ", "  BARDIX.EXE 01 ",
                                      " WELMONT.EXE    "};
inline const Texts kFailureCleanup = {
    del("GEOMET.AUX"), del("USERM.AUX"), del("MEASUR.AUX"),  del("PRODAT.AUX"), del("SLOJ.AUX"),
    del("IZVOR.AUX"),  del("POMOC.AUX"), del("OPBOUN.AUX"), del("GRANICA.AUX"), del("OTOK.AUX"),
    kWipe};
inline const Texts kEntryDisplay = {"VERNO2.EXE ", del("TOCKE.AUX"), del("LEGEND.AUX"), del("CRTEZ.AUX")};
inline const Texts kCyclePass = {"  YANDER.EXE    ", " BRONSIL.EXE    ", "  ZINFOL.EXE    "};
inline const Texts kCycleRepeat = {del("TOCKE.AUX"), del("REZUL.AUX"), del("TOPOGH.AUX"),
                                   del("PRODAT.AUX"), del("LOSE.AUX")};
inline const Texts kResultDisplays = {"  DOSKAL.EXE    ", "  MELDOR.EXE 03 ", "VERNO2.EXE ",
                                      "  PEMRUD.EXE    "};
inline const Texts kFinishingHead = {del("POLUPO.AUX"), del("MOSAIC.AUX"), "  CAVEND.EXE    "};
inline const Texts kRerunDeletes = {
    del("TOPOGH.AUX"), del("AIRFLUX.AUX"), del("TEZINE.AUX"), del("REZUL.AUX"),
    del("TOCKE.AUX"),  del("LEGEND.AUX"),  del("CRTEZB.AUX"), del("INPUT.BAU"),
    del("REZUL0.AUX"), del("REZUL1.AUX"),  del("INFORM5.AUX")};

inline std::string prompt_output() { return "\n\nEnter 1,2,3, or 0: "; }

// What the domain programs leave for route 2: DOMAIN.AUX naming `file_name`, with no
// rotation and no scale, and IZVOR.AUX of a grid of 10 x 10 nodes from (0, 0) with cell
// size 1 (XMAX 9), of whose ten code groups the first `code_groups` are written. A
// point at (x, y) then lies at grid coordinates (x, y).
inline std::string unit_grid_scenario(const std::string& file_name, int code_groups = 10) {
  std::string scenario = "LANTERMO.EXE * write DOMAIN.AUX " + file_name +
                         "\n"
                         "LANTERMO.EXE * append DOMAIN.AUX 7 8 1.0 0.0 1.0\n"
                         "LANTERMO.EXE * append DOMAIN.AUX 0.0 5.0 0.0\n"
                         "BARDIX.EXE * write IZVOR.AUX 10 10 0 0.0 9.0 0.0\n"
                         "BARDIX.EXE * append IZVOR.AUX 1\n";
  for (int i = 0; i < code_groups; ++i) scenario += "BARDIX.EXE * append IZVOR.AUX 1111111111\n";
  return scenario;
}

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
