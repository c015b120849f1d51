// The route cases of the driver, shared by the end-to-end tests (the real programs in a
// scratch folder, tests/e2e/) and the in-process route tests (tests/routes/): the
// command texts of the driver's steps, the scenarios of the stand-in sibling programs
// (testtools/scenario.h) and, for each case, every command text the driver hands over.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// The run-time error report on standard error, by default of a keyboard read.
inline std::string report(int location, int number, std::string_view statement = "READ",
                          std::string_view unit = "CON") {
  return "\nKORVANEL(" + std::to_string(location) + ") : run-time error F" + std::to_string(number) + ": " +
         std::string(statement) + "(" + std::string(unit) + ")\n\n";
}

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

// Route 2: a measurement file and what its import leaves in TRACON.AUX.
inline const Texts kRoute2Head = join({kStartUp, kAfterPrompt, kNewDomainHead, kDomainPrograms});
inline const Texts kTracerChainHead = {"  RAFTEL.EXE    ", del("LEGEND.AUX"), "  DOSKAL.EXE    "};
inline const Texts kTracerDisplays = {"VERNO2.EXE ", "  PEMRUD.EXE    "};
inline const Texts kPictureCommands = {"QUIMBATE.EXE  ", "VERNO3.EXE ", "QUIMBATE.EXE -D"};
inline const Texts kFinishing = join({kFinishingHead, {kWipe}});

// Three points inside the frame among five; the heading line is skipped.
inline const char* const kRoute2Measurements =
    "station survey, tracer A\r\n"
    "S,1,1,5\r\n"
    "S,12.5,3,0.25\r\n"
    "BW,3.5 2.25 100\r\n"
    "SW,2,2,2\r\n"
    "S,0,0,1\r\n"
    "B1,9.4,10.4,-0.001\r\n";
inline const char* const kRoute2Tracon =
    "    .100000E+01    .100000E+01    .500000E+01\r\n"
    "    .350000E+01    .225000E+01    .100000E+03\r\n"
    "    .940000E+01    .104000E+02   -.100000E-02\r\n";

// Every program of the tracer result chain leaves what the next test wants; RAFTEL.EXE
// keeps a copy of TRACON.AUX under a name no wipe reaches.
inline const char* const kRoute2WholeChain =
    "RAFTEL.EXE * copy TRACON.AUX tracon.kept\n"
    "RAFTEL.EXE * touch REZUL.AUX\n"
    "DOSKAL.EXE * touch CRTEZ.AUX\n"
    "PEMRUD.EXE * touch CRTEZB.AUX\n"
    "QUIMBATE.EXE 2 write VIDEOXXX.AUX the picture\n";

// The branches of the tracer result chain after a whole import: what the programs
// leave, and the commands after the domain programs.
struct TracerBranchCase {
  const char* name;
  const char* scenario;
  Texts tail;
};

inline std::vector<TracerBranchCase> tracer_branch_cases() {
  return {
      {"no REZUL.AUX after RAFTEL.EXE", "", {"  RAFTEL.EXE    ", kWipe}},
      {"no CRTEZ.AUX after DOSKAL.EXE", "RAFTEL.EXE * touch REZUL.AUX\n", join({kTracerChainHead, {kWipe}})},
      {"no CRTEZB.AUX after PEMRUD.EXE", "RAFTEL.EXE * touch REZUL.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n",
       join({kTracerChainHead, kTracerDisplays, kFinishing})},
      {"no VIDEOXXX.AUX after QUIMBATE.EXE -D",
       "RAFTEL.EXE * touch REZUL.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\n",
       join({kTracerChainHead, kTracerDisplays, kPictureCommands, kFinishing})},
  };
}

// The import's failure paths: what the console and standard error show, the exit
// status and where the command sequence stops.
struct Route2FailureCase {
  const char* name;
  std::string scenario;             // the domain programs
  std::string measurements;         // MEASURED.DAT; empty: none
  std::string input;                // the keyboard after the route number
  std::vector<std::string> args;    // the driver's command line
  Texts tail;                       // the commands after the domain programs
  std::string out;                  // the console after the prompt
  std::string err;
  int exit_code;
};

// A heading line, then `count` copies of `row`.
inline std::string heading_and_rows(int count, const char* row) {
  std::string text = "heading\n";
  for (int i = 0; i < count; ++i) text += row;
  return text;
}

inline std::vector<Route2FailureCase> route2_failure_cases() {
  const std::string grid = unit_grid_scenario("MEASURED.DAT");
  const std::string no_point = "No point with a defined concentration    \ninside the frame has been detected.      \n";
  return {
      {"measurement file missing: immediate stop, silently", grid, "", "", {}, {}, "", "", 0},
      {"row error names the line", grid, "heading\nS,1,1,1\nBC,x\n\n  S,junk\nS,2,2,2\nSX 1 2 3\nS,3,3,3\n", "", {},
       {kWipe}, "\n\nIncorrect data in the row:    7.\n", "", 0},
      {"more than 100 points", grid, heading_and_rows(101, "S,1,1,1\n") + "S,broken\n", "", {},
       join({kTracerChainHead, {kWipe}}), "The number of data cannot exceed:  100\n", "", 0},
      {"no point inside the frame", grid, "heading\nS,-5,-5,1\nS,0,0,1\n", "", {}, {kWipe}, no_point, "", 0},
      {"no point at all", grid, "heading only\n", "", {}, {kWipe}, no_point, "", 0},
      {"blank name: the first argument", unit_grid_scenario(""), kRoute2Measurements, "",
       {"MEASURED.DAT"}, join({kTracerChainHead, {kWipe}}), "", "", 0},
      {"blank name: asked for, an empty answer asks again", unit_grid_scenario("   "),
       kRoute2Measurements, "\n  MEASURED.DAT  \n", {}, join({kTracerChainHead, {kWipe}}),
       "File name missing or blank - please enter file name\nUNIT 13? "
       "File name missing or blank - please enter file name\nUNIT 13? ",
       "", 0},
      {"blank name: end of input stops at once", unit_grid_scenario(""), kRoute2Measurements, "", {}, {},
       "File name missing or blank - please enter file name\nUNIT 13? ", "", 0},
      {"DOMAIN.AUX record 2 malformed",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 x 1 0 1\n", kRoute2Measurements,
       "", {}, {}, "", report(151, 6101, "READ", "DOMAIN.AUX"), 1},
      {"DOMAIN.AUX ends before record 3",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n", kRoute2Measurements,
       "", {}, {}, "", report(152, 6501, "READ", "DOMAIN.AUX"), 1},
      {"IZVOR.AUX missing", unit_grid_scenario("MEASURED.DAT", 1) + "BARDIX.EXE * remove IZVOR.AUX\n", kRoute2Measurements, "",
       {}, {}, "", report(211, 6416, "OPEN", "IZVOR.AUX"), 1},
      {"IZVOR.AUX record 1 short: wipe and stop, no message",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n"
       "LANTERMO.EXE * append DOMAIN.AUX 0 0 0\nBARDIX.EXE * write IZVOR.AUX 10 10 0 0.0 9.0\n",
       kRoute2Measurements, "", {}, {kWipe}, "", "", 0},
      {"IZVOR.AUX record 2 missing",
       "LANTERMO.EXE * write DOMAIN.AUX MEASURED.DAT\nLANTERMO.EXE * append DOMAIN.AUX 7 8 1 0 1\n"
       "LANTERMO.EXE * append DOMAIN.AUX 0 0 0\nBARDIX.EXE * write IZVOR.AUX 10 10 0 0.0 9.0 0.0\n",
       kRoute2Measurements, "", {}, {}, "", report(214, 6501, "READ", "IZVOR.AUX"), 1},
      {"IZVOR.AUX code group with a letter", unit_grid_scenario("MEASURED.DAT", 1) + "BARDIX.EXE * append IZVOR.AUX 11x\n",
       kRoute2Measurements, "", {}, {}, "", report(216, 6101, "READ", "IZVOR.AUX"), 1},
      {"IZVOR.AUX code groups missing", unit_grid_scenario("MEASURED.DAT", 1), kRoute2Measurements, "", {}, {}, "",
       report(216, 6501, "READ", "IZVOR.AUX"), 1},
  };
}

// A run from the route prompt to its ending.
struct RouteCase {
  const char* name;
  std::vector<std::string> present;  // files in the working directory before the run
  const char* scenario;              // what the stand-ins leave behind
  const char* input;                 // the keyboard
  Texts expected;                    // every command text, in order
  int exit_code = 0;
  std::string error_output = {};
};

// The tail that route 2 takes when LANTERMO.EXE leaves no DOMAIN.AUX.
inline const Texts kRoute2WithoutDomain =
    join({kStartUp, kAfterPrompt, kNewDomainHead, {"LANTERMO.EXE    "}, kFailureCleanup});
inline const Texts kMissingFiles = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 05 "}});

// Route 1 until the computation cycle, with a domain that LANTERMO.EXE leaves.
inline const Texts kRoute1ToCycle =
    join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, kDomainPrograms, {"  JORPEL.EXE    "}});
inline const char* const kDomainLeft = "LANTERMO.EXE * touch DOMAIN.AUX\n";


inline std::vector<RouteCase> route_prompt_cases() {
  const Texts stop = kStartUp;
  return {
      {"zero stops at once", {}, "", "0\n", stop},
      {"negative stops at once", {}, "", "-2\n", stop},
      {"leading comma leaves 0", {}, "", ",3\n", stop},
      {"leading slash leaves 0", {}, "", "/3\n", stop},
      {"three", {}, "", "3\n", kMissingFiles},
      {"three between blanks", {}, "", "   3   \n", kMissingFiles},
      {"three, comma, another number", {}, "", "3,1\n", kMissingFiles},
      {"three and words", {}, "", "3 or so I think\n", kMissingFiles},
      {"repeat form", {}, "", "2*3\n", kMissingFiles},
      {"base form", {}, "", "16#3\n", kMissingFiles},
      {"two", {}, "", "2\n", kRoute2WithoutDomain},
      {"empty line, then two", {}, "", "\n\n2\n", kRoute2WithoutDomain},
      {"four runs route 2", {}, "", "4\n", kRoute2WithoutDomain},
      {"ninety-nine runs route 2", {}, "", "99\n", kRoute2WithoutDomain},
      {"one", {}, "", "1\ny\n",
       join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"a real", {}, "", "3.0\n", stop, 1, report(61, 6101)},
      {"letters", {}, "", "abc\n", stop, 1, report(61, 6101)},
      {"too large", {}, "", "2147483648\n", stop, 1, report(61, 6100)},
      {"end of input", {}, "", "", stop, 1, report(61, 6501)},
      {"only empty lines, then the end", {}, "", "\n\n", stop, 1, report(61, 6501)},
  };
}

inline std::vector<RouteCase> route1_cases() {
  const Texts ask = join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra});
  const Texts first_pass_fails = join({kCyclePass, kCycleRepeat});
  return {
      {"answer N wipes and stops", {}, "", "1\nN\n", join({ask, {kWipe}})},
      {"answer n wipes and stops", {}, "", "1\nno thanks\n", join({ask, {kWipe}})},
      {"empty answer goes on", {}, "", "1\n\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"blank answer goes on", {}, "", "1\n N\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"other answer goes on", {}, "", "1\nx\n", join({ask, {"LANTERMO.EXE    "}, kFailureCleanup})},
      {"end of input at the question", {}, "", "1\n", ask, 1, report(130, 6501)},
      {"LOSE.AUX after GORVI.EXE", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nGORVI.EXE * touch LOSE.AUX\n",
       "1\nY\n", join({ask, {"LANTERMO.EXE    ", "   GORVI.EXE    "}, kFailureCleanup})},
      {"SLOJ.AUX at the route 1 step", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nWELMONT.EXE * touch SLOJ.AUX\n",
       "1\nY\n", join({ask, kDomainPrograms, {kWipe}})},
      {"LOSE.AUX after JORPEL.EXE", {}, "LANTERMO.EXE * touch DOMAIN.AUX\nJORPEL.EXE * touch LOSE.AUX\n",
       "1\nY\n", join({kRoute1ToCycle, kFailureCleanup})},
      {"no CRTEZ.AUX after DOSKAL.EXE", {}, kDomainLeft, "1\nY\n",
       join({kRoute1ToCycle, kCyclePass, {"  DOSKAL.EXE    ", kWipe}})},
      {"CRTEZ.AUX at the cycle's entry", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nJORPEL.EXE * touch CRTEZ.AUX\n", "1\nY\n",
       join({kRoute1ToCycle, kEntryDisplay, kCyclePass, {"  DOSKAL.EXE    ", kWipe}})},
      {"cycle passes once, displays, no CRTEZB.AUX, no POLUPO.AUX", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n", "1\nY\n",
       join({kRoute1ToCycle, kCyclePass, kResultDisplays, kFinishingHead, {kWipe}})},
      {"cycle repeats once, CRTEZB.AUX and POLUPO.AUX left", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n"
       "PEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\n",
       "1\nY\n",
       join({kRoute1ToCycle, first_pass_fails, kCyclePass, kResultDisplays, {"VERNO3.EXE "}, kFinishingHead,
             {"  HOLTUR.EXE    ", kWipe}})},
      {"cycle repeats three times", {},
       "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\nZINFOL.EXE 2 touch LOSE.AUX\n"
       "ZINFOL.EXE 3 touch LOSE.AUX\n",
       "1\nY\n",
       join({kRoute1ToCycle, first_pass_fails, first_pass_fails, first_pass_fails, kCyclePass,
             {"  DOSKAL.EXE    ", kWipe}})},
  };
}

inline std::vector<RouteCase> route3_cases() {
  const std::vector<std::string> domain = {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"};
  const Texts rerun = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes});
  return {
      {"no domain files", {}, "", "3\n", kMissingFiles},
      {"DOMAIN.AUX missing", {"IZVOR.AUX", "SLOJ.AUX"}, "", "3\n", kMissingFiles},
      {"IZVOR.AUX missing", {"DOMAIN.AUX", "SLOJ.AUX"}, "", "3\n", kMissingFiles},
      {"SLOJ.AUX missing", {"DOMAIN.AUX", "IZVOR.AUX"}, "", "3\n", kMissingFiles},
      {"PRODAT.AUX present: ZINFOL.EXE first", {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "PRODAT.AUX"}, "",
       "3\n", join({rerun, {"  ZINFOL.EXE    ", "  DOSKAL.EXE    ", kWipe}})},
      {"PRODAT.AUX absent: YANDER.EXE, then ZINFOL.EXE", domain, "", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    ", "  DOSKAL.EXE    ", kWipe}})},
      {"repeat runs the whole cycle", domain, "ZINFOL.EXE 1 touch LOSE.AUX\n", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kCycleRepeat, kCyclePass,
             {"  DOSKAL.EXE    ", kWipe}})},
      {"POLUPO.AUX left over is deleted before CAVEND.EXE",
       {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "POLUPO.AUX"}, "DOSKAL.EXE * touch CRTEZ.AUX\n",
       "3\n", join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kResultDisplays, kFinishingHead, {kWipe}})},
      {"POLUPO.AUX left by CAVEND.EXE", domain,
       "DOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\n", "3\n",
       join({rerun, {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kResultDisplays, {"VERNO3.EXE "}, kFinishingHead,
             {"  HOLTUR.EXE    ", kWipe}})},
  };
}

// A program ended by Ctrl-C stops the run where it is: no further command, no ending,
// the files as that program left them. A program that took Ctrl-C as a key and ended
// of itself (exit status 130, as a shell gives for it) is one more program that ended.
struct CtrlCCase {
  const char* name;
  std::string scenario;
  const char* input;
  Texts expected;                 // every command text, in order
  bool stopped;                   // by Ctrl-C; else the route ran to its ending
  std::vector<std::string> left;  // the package's files at the end
  std::string out;                // the console
  bool host_only = true;          // false: an exit word only the in-memory interpreter gives
};

inline std::vector<CtrlCCase> ctrl_c_cases() {
  const std::string cycle_fails = std::string(kDomainLeft) + "ZINFOL.EXE * touch LOSE.AUX\n";
  const Texts pass_fails = join({kCyclePass, kCycleRepeat});
  const Texts domain_left = {"DOMAIN.AUX", "PACKAGE.AUX", "SADA.AUX"};
  const std::string prompt = prompt_output();
  // The route prompt's line ends with the answer's Enter; nothing owed is written after.
  const std::string asked = prompt + "Do you wish to continue the processing? (Y/N): ";
  return {
      {"at start-up: no prompt", "TIVOR.EXE 1 signal INT\n", "1\n",
       {del("ILLUS0.LST"), del("CRTEZ.AUX"), del("DOPUN2.AUX"), "   TIVOR.EXE 10 "}, true, {"PACKAGE.AUX"}, ""},
      {"a cycle a sibling keeps failing, stopped in its third pass", cycle_fails + "YANDER.EXE 3 signal INT\n",
       "1\nY\n", join({kRoute1ToCycle, pass_fails, pass_fails, {"  YANDER.EXE    "}}), true, domain_left, asked},
      {"the ending's own program", "MELDOR.EXE 2 signal INT\n", "3\n", kMissingFiles, true, {"PACKAGE.AUX"},
       prompt},
      {"a DOS program ended by its break", "LANTERMO.EXE * touch DOMAIN.AUX\nGORVI.EXE * exit 256\n", "2\n",
       join({kStartUp, kAfterPrompt, kNewDomainHead, {"LANTERMO.EXE    ", "   GORVI.EXE    "}}), true, domain_left,
       prompt, false},
      {"Ctrl-C taken as a key: the route goes on", "LANTERMO.EXE * exit 130\n", "2\n", kRoute2WithoutDomain, false,
       {}, prompt},
      {"another signal: the route goes on", "LANTERMO.EXE * signal TERM\n", "2\n", kRoute2WithoutDomain, false, {},
       prompt},
  };
}

}  // namespace e2e
