// The package as users have it: its sibling programs real DOS programs (the DOS
// stand-in, testtools/dos_standin.asm, assembled by nasm) run through the real
// emulator, alone or mixed with host programs. Each scenario runs twice, once with
// the host stand-ins and once with the DOS ones, and both runs must agree on the
// programs started and their tails, the console bytes, the files left and the exit
// status. Every emulator start costs about two thirds of a second, so the set is small.
#include <gtest/gtest.h>

#include <fstream>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/e2e/driver_fixture.h"
#include "tests/support/dos_package.h"
#include "tests/support/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

#ifdef DOS_STANDIN_COM
const char* const kDosStandinCom = DOS_STANDIN_COM;
const char* const kDosStandinExe = DOS_STANDIN_EXE;
const char* const kDosKeysCom = DOS_KEYS_COM;    // testtools/dos_keys.asm
const char* const kDosVideoCom = DOS_VIDEO_COM;  // testtools/console_video.asm
const char* const kDosProgressCom = DOS_PROGRESS_COM;  // testtools/console_progress.asm
#else
const char* const kDosStandinCom = nullptr;
const char* const kDosStandinExe = nullptr;
const char* const kDosKeysCom = nullptr;
const char* const kDosVideoCom = nullptr;
const char* const kDosProgressCom = nullptr;
#endif


#define SKIP_WITHOUT_DOSBOX()                                              \
  if (const std::string missing = missing_for_dos_runs(kDosStandinCom != nullptr); !missing.empty()) \
  GTEST_SKIP() << missing

enum class Programs {
  Host,   // the host stand-in under every name, on PATH
  Dos,    // the DOS stand-in under every name, on PATH (drive D:), .COM and MZ forms by turns
  Mixed,  // by turns: DOS in the working directory (drive C:), DOS on PATH, host on PATH
};

enum class Interpreter { Recording, BuiltIn };

// One package (tests/support/dos_package.h) with its sibling programs.
class Package : public DosPackage {
 public:
  Package(Programs programs, Interpreter interpreter) : interpreter_(interpreter) {
    const std::vector<std::string> names = all_sibling_programs();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const bool com_form = i % 2 == 0;
      const Programs kind = programs != Programs::Mixed ? programs
                            : i % 3 == 2                 ? Programs::Host
                                                         : Programs::Dos;
      if (kind == Programs::Host) {
        fs::create_symlink(standin_binary(), bin() / names[i]);
        continue;
      }
      const fs::path folder = programs == Programs::Mixed && i % 3 == 0 ? work() : bin();
      fs::copy_file(com_form ? kDosStandinCom : kDosStandinExe, folder / names[i]);
      if (folder == work()) installed_here_.push_back(names[i]);
    }
  }

  void put(std::string_view name, std::string_view contents) { write_file(work() / std::string(name), contents); }
  void scenario(std::string_view text) { write_scenario(work(), text); }

  RunOptions options(std::string input) const {
    RunOptions options = DosPackage::options(std::move(input));
    if (interpreter_ == Interpreter::Recording) {
      options.env["COMSPEC"] = krec_binary().string();
      options.env["KREC_LOG"] = scratch("krec.log").string();
    } else {
      options.env["COMSPEC"] = std::nullopt;
    }
    options.timeout = 180s;
    return options;
  }

  RunResult run(std::string input) const { return e2e::run(options(std::move(input))); }

  // The log, each DOS line (name and raw tail, CR LF) as the host stand-in writes it:
  // the name and the tail's words, single blanks between.
  std::vector<std::string> programs_run() const {
    std::vector<std::string> lines;
    for (std::string line : read_standin_log(work())) {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        std::string words;
        for (std::size_t pos = 0; pos < line.size();) {
          const std::size_t end = std::min(line.find(' ', pos), line.size());
          if (end > pos) words += (words.empty() ? "" : " ") + line.substr(pos, end - pos);
          pos = end + 1;
        }
        line = words;
      }
      lines.push_back(line);
    }
    return lines;
  }
  // The DOS lines of the log as written: the program's name, then its tail byte for byte.
  std::vector<std::string> dos_lines() const {
    std::vector<std::string> lines;
    for (std::string line : read_standin_log(work())) {
      if (!line.empty() && line.back() == '\r') lines.push_back(line.substr(0, line.size() - 1));
    }
    return lines;
  }
  Texts commands() const { return read_recorded_commands(scratch("krec.log")); }
  // The working directory's files, the programs installed in it left out.
  std::vector<std::string> files() const {
    std::vector<std::string> files;
    for (const std::string& name : list_package_files(work())) {
      if (std::find(installed_here_.begin(), installed_here_.end(), name) == installed_here_.end())
        files.push_back(name);
    }
    return files;
  }
  std::string contents(std::string_view name) const { return read_file(work() / std::string(name)); }
  std::vector<std::string> left_in_tmp() const { return list_files(tmp()); }

 private:
  Interpreter interpreter_;
  std::vector<std::string> installed_here_;
};

// What a run left that two runs of one scenario must share.
struct Outcome {
  RunResult result;
  std::vector<std::string> programs;
  std::vector<std::string> files;
};

struct Scenario {
  std::string scenario;
  std::string input;
  std::vector<std::pair<std::string, std::string>> files;  // put into the working directory
};

Outcome run_scenario(Package& package, const Scenario& scenario) {
  for (const auto& [name, contents] : scenario.files) package.put(name, contents);
  package.scenario(scenario.scenario);
  Outcome outcome{package.run(scenario.input), package.programs_run(), package.files()};
  EXPECT_TRUE(outcome.result.exited()) << outcome.result;
  EXPECT_EQ(package.left_in_tmp(), std::vector<std::string>{}) << "the bridge left its folder behind";
  return outcome;
}

// Runs the scenario with host stand-ins and with `programs`; both must agree.
void expect_same_as_host(Programs programs, Interpreter interpreter, const Scenario& scenario,
                         std::size_t at_least_programs,
                         const std::function<void(const Package&)>& also = nullptr) {
  Package host(Programs::Host, Interpreter::Recording);
  const Outcome expected = run_scenario(host, scenario);
  ASSERT_EQ(expected.result.exit_code, 0) << expected.result;
  ASSERT_GE(expected.programs.size(), at_least_programs) << "the scenario does not reach far enough";

  Package dos(programs, interpreter);
  const Outcome actual = run_scenario(dos, scenario);
  EXPECT_EQ(actual.result.exit_code, expected.result.exit_code) << actual.result;
  EXPECT_EQ(visible(actual.result.out), visible(expected.result.out));
  EXPECT_EQ(actual.result.err, expected.result.err);
  EXPECT_TRUE(same_texts(actual.programs, expected.programs));
  EXPECT_EQ(actual.files, expected.files);
  if (interpreter == Interpreter::Recording) {
    EXPECT_TRUE(same_texts(dos.commands(), host.commands()));
  }
  {
    // Each DOS program got its command text's tail byte for byte: what follows the
    // leading blanks is its name and that tail.
    Texts program_texts;
    for (const std::string& text : host.commands()) {
      const std::string trimmed = text.substr(text.find_first_not_of(' '));
      if (trimmed.rfind("IF ", 0) != 0 && trimmed.rfind("DIR", 0) != 0 && trimmed.rfind("REN ", 0) != 0 &&
          trimmed.rfind("DEL ", 0) != 0)
        program_texts.push_back(trimmed);
    }
    if (programs == Programs::Dos) {
      EXPECT_TRUE(same_texts(dos.dos_lines(), program_texts));
    }
  }
  if (programs == Programs::Dos) {
    EXPECT_EQ(dos.dos_lines().size(), actual.programs.size());
  }
  if (also) also(dos);
}

// Every program says who it is on the console, so that the order of its output among
// the driver's records shows.
std::string announcements() {
  std::string text;
  for (const std::string& name : all_sibling_programs()) text += name + " * print " + name + " speaks\n";
  return text;
}

// Route 1 through the whole cycle and the finishing chain, with HOLTUR.EXE.
const Scenario kRoute1 = {
    announcements() +
        "LANTERMO.EXE * touch DOMAIN.AUX\n"
        "DOSKAL.EXE * touch CRTEZ.AUX\n"
        "PEMRUD.EXE * touch CRTEZB.AUX\n"
        "CAVEND.EXE * touch POLUPO.AUX\n"
        "HOLTUR.EXE * write RESULT.TXT held\n",
    "1\nY\n",
    {}};

TEST(DosPrograms, Route1AsWithHostPrograms) {
  SKIP_WITHOUT_DOSBOX();
  expect_same_as_host(Programs::Dos, Interpreter::Recording, kRoute1, 18);
}

// Mixed, through the driver's own interpreter and so one emulator session for all the
// DOS programs: what the host programs and the driver create and delete between two of
// them is what the next one finds (the emulator's cache of the folder would hide it).
TEST(DosPrograms, Route1MixedWithHostPrograms) {
  SKIP_WITHOUT_DOSBOX();
  Scenario mixed = kRoute1;
  mixed.scenario +=
      "MELDOR.EXE * touch GONE.TXT\n"            // DOS
      "LANTERMO.EXE * remove GONE.TXT\n"         // host
      "GORVI.EXE * found DOMAIN.AUX domain seen\n"  // DOS, after the host made DOMAIN.AUX
      "GORVI.EXE * found GONE.TXT gone seen\n"
      "GORVI.EXE * found PACKAGE.AUX package seen\n"
      "JORPEL.EXE * found LOSE.AUX lose seen\n";  // deleted by the driver
  expect_same_as_host(Programs::Mixed, Interpreter::BuiltIn, mixed, 18);
}

// Route 2 on a small measurement file: the DOS programs write the domain and the grid,
// and RAFTEL.EXE keeps what the driver wrote to TRACON.AUX.
TEST(DosPrograms, Route2AsWithHostPrograms) {
  SKIP_WITHOUT_DOSBOX();
  const Scenario route2 = {unit_grid_scenario("MEASURED.DAT") + announcements() +
                               "RAFTEL.EXE * copy TRACON.AUX TRACON.KPT\n"
                               "RAFTEL.EXE * touch REZUL.AUX\n"
                               "DOSKAL.EXE * touch CRTEZ.AUX\n"
                               "PEMRUD.EXE * touch CRTEZB.AUX\n"
                               "QUIMBATE.EXE * write VIDEOXXX.AUX the picture\n",
                           "2\n",
                           {{"MEASURED.DAT", "station survey\r\nS,1,1,5\r\nS,12.5,3,0.25\r\nBW,3.5 2.25 100\r\n"}}};
  expect_same_as_host(Programs::Dos, Interpreter::BuiltIn, route2, 15, [](const Package& dos) {
    EXPECT_EQ(dos.contents("TRACON.KPT"),
              "    .100000E+01    .100000E+01    .500000E+01\r\n"
              "    .350000E+01    .225000E+01    .100000E+03\r\n");
    EXPECT_EQ(dos.contents("ILLUS0.LST"), "the picture\r\n");
  });
}

TEST(DosPrograms, Route3AsWithHostPrograms) {
  SKIP_WITHOUT_DOSBOX();
  const Scenario route3 = {announcements() + "DOSKAL.EXE * touch CRTEZ.AUX\n", "3\n",
                           {{"DOMAIN.AUX", ""}, {"IZVOR.AUX", ""}, {"SLOJ.AUX", ""}}};
  expect_same_as_host(Programs::Dos, Interpreter::BuiltIn, route3, 8);
}

// The bridge's own files never reach the working directory, even where TMPDIR lies
// inside it: only what the DOS program does there shows.
TEST(DosPrograms, OnlyTheProgramChangesTheWorkingDirectory) {
  SKIP_WITHOUT_DOSBOX();
  Package dos(Programs::Mixed, Interpreter::BuiltIn);  // MELDOR.EXE is a DOS program on PATH
  dos.scenario("MELDOR.EXE * touch MADE.AUX\nMELDOR.EXE * remove GONE.AUX\n");
  dos.put("GONE.AUX", "");
  RunOptions options = dos.options("");
  fs::create_directories(options.working_dir / "TMP");
  options.env["TMPDIR"] = (options.working_dir / "TMP").string();
  options.program = kcmd_binary();
  options.args = {"/c", "  MELDOR.EXE 01 "};
  // Also while the emulator runs: the bridge's folder would come and go.
  bool seen_in_tmp = false;
  options.while_running = [&](pid_t) {
    seen_in_tmp = seen_in_tmp || !fs::is_empty(options.working_dir / "TMP");
    return false;
  };
  const TreeSnapshot before = snapshot_tree(options.working_dir);
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_FALSE(seen_in_tmp);
  EXPECT_EQ(tree_differences(before, snapshot_tree(options.working_dir)),
            (std::vector<std::string>{"gone: GONE.AUX", "changed contents: standin.log",
                                      "changed modification time: standin.log", "new: MADE.AUX"}));
}

// With no emulator each DOS program is a program that cannot start: one line says
// why, and the driver goes on.
TEST(DosPrograms, NoEmulatorSaysSoForEachProgramAndTheDriverGoesOn) {
  SKIP_WITHOUT_DOSBOX();  // the DOS stand-in is needed, not the emulator
  Package dos(Programs::Dos, Interpreter::BuiltIn);
  RunOptions options = dos.options("0\n");
  options.env["KORVANEL_DOSBOX"] = "/nonexistent/dosbox";
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, prompt_output());
  const std::string why =
      ": it is a DOS program and KORVANEL_DOSBOX (/nonexistent/dosbox) names no program "
      "(install dosbox, or set KORVANEL_DOSBOX to the emulator)\n";
  EXPECT_EQ(result.err, "Cannot execute TIVOR.EXE" + why + "Cannot execute MELDOR.EXE" + why);
  EXPECT_EQ(dos.programs_run(), std::vector<std::string>{});
  EXPECT_EQ(dos.left_in_tmp(), std::vector<std::string>{});
}

// Ctrl-C while a DOS program runs ends the emulator and with it the program, and so
// the run: the driver ends by SIGINT, as at Ctrl-C at its prompt, running nothing more.
TEST(DosPrograms, CtrlCEndsTheEmulatorAndStopsTheRun) {
  SKIP_WITHOUT_DOSBOX();
  Package dos(Programs::Mixed, Interpreter::BuiltIn);  // TIVOR.EXE is a DOS program here
  dos.scenario("TIVOR.EXE * touch RUNNING.TXT\nTIVOR.EXE * hang\nMELDOR.EXE * print after\n");
  RunOptions options = dos.options("0\n");
  const fs::path running = options.working_dir / "RUNNING.TXT";
  options.timeout = 60s;
  options.while_running = [&](pid_t group) {
    if (!fs::exists(running)) return false;
    std::this_thread::sleep_for(300ms);
    ::kill(-group, SIGINT);
    return true;
  };
  const RunResult result = run(options);
  EXPECT_EQ(result.signal, SIGINT) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dos.programs_run(), (std::vector<std::string>{"TIVOR.EXE 10"}));
  EXPECT_EQ(dos.left_in_tmp(), std::vector<std::string>{});
}

// Headless, a DOS program's keyboard is the driver's standard input, as a host program
// inherits it: every way DOS programs read the keyboard gets the input's bytes, a read
// takes no more of them than it asks for (a line read at most its line), and at the end
// of the input each read gets DOS's end of file (Ctrl-Z, or no bytes) instead of waiting.
TEST(DosPrograms, KeyboardReadsTakeTheDriversInput) {
  SKIP_WITHOUT_DOSBOX();
  const struct {
    const char* reads;  // testtools/dos_keys.asm: a letter a read
    const char* input;
    const char* shown;  // CR as <, LF as >, Ctrl-Z as ^
    const char* left;   // what a program started after it reads
  } cases[] = {
      {"A F", "alice\nbob\nrest\n", "A[alice]F[05:bob<>]", "rest\n"},
      {"1 7 8 B", "wxyz\n", "1[w]7[x]8[y]B[z]", "\n"},
      {"P S D", "abc", "P[a]S[b]D[c]", ""},
      {"C", "line\r\nnext\n", "C[line]", "next\n"},  // a CR LF line is one line
      {"A", "abcdefghijklmnopqrstuvwxyz\nnext\n", "A[abcdefghijklmnopqrs]", "next\n"},  // DOS drops the rest
      {"F F", "0123456789012345678901234567890123456789ABC\n", "F[40:0123456789012345678901234567890123456789]F[05:ABC<>]", ""},
      {"A F 1 B P S D", "", "A[]F[00:]1[^]B[^]P[^]S[^]D[^]", ""},  // the end of the input
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads);
    Package dos(Programs::Host, Interpreter::BuiltIn);
    dos.put("KEYS.COM", read_file(kDosKeysCom));
    RunOptions options = dos.options(c.input);
    options.program = "/bin/sh";
    // kcmd runs the program; cat shows what the input still holds after it.
    options.args = {"-c", "\"$0\" /c \"KEYS.COM $1\"; printf '|'; cat", kcmd_binary().string(), c.reads};
    options.timeout = 60s;
    const RunResult result = run(options);
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.out, std::string(c.shown) + "|" + c.left);
    EXPECT_EQ(result.err, "");
  }
}

// A DOS program that writes without end costs the interpreter no memory: its output
// streams out as it is written, and Ctrl-C ends it (and kcmd, by the same signal, as a
// host program ended by Ctrl-C would).
TEST(DosPrograms, EndlessOutputStreamsUntilCtrlC) {
  SKIP_WITHOUT_DOSBOX();
  Package dos(Programs::Host, Interpreter::BuiltIn);
  dos.put("KEYS.COM", read_file(kDosKeysCom));
  RunOptions options = dos.options("");
  options.program = kcmd_binary();
  options.args = {"/c", "KEYS.COM Z"};
  options.stdout_file = "/dev/null";
  options.timeout = 60s;
  const auto started = std::chrono::steady_clock::now();
  long kcmd_peak_kb = -1;  // kcmd's own, not the emulator's
  options.while_running = [&](pid_t group) {
    if (std::chrono::steady_clock::now() - started < 4s) return false;
    std::ifstream status("/proc/" + std::to_string(group) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmHWM:")) kcmd_peak_kb = std::stol(line.substr(6));
    }
    ::kill(-group, SIGINT);
    return true;
  };
  const RunResult result = run(options);
  EXPECT_EQ(result.signal, SIGINT) << result;
  EXPECT_FALSE(result.timed_out);
  EXPECT_GT(kcmd_peak_kb, 0);
  EXPECT_LT(kcmd_peak_kb, 64 * 1024) << "the output was kept";
  EXPECT_EQ(dos.left_in_tmp(), std::vector<std::string>{});
}

// The driver and a DOS program answered in turn from one input: the route prompt, the
// continue prompt, then the program's question.
TEST(DosPrograms, DriverAndProgramAnswerInTurnFromOneInput) {
  SKIP_WITHOUT_DOSBOX();
  Package dos(Programs::Host, Interpreter::BuiltIn);
  dos.put("LANTERMO.EXE", read_file(kDosKeysCom));  // reads one line
  const RunResult result = dos.run("1\nY\nmy answer\n");
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_NE(result.out.find("A[my answer]"), std::string::npos) << result;
  EXPECT_NE(result.out.find("Do you wish to continue the processing? (Y/N): "), std::string::npos) << result;
  EXPECT_EQ(result.err, "");
}

// In a terminal a DOS program has the terminal as its screen and keyboard: what it
// shows is in the pane while it waits (text written straight into video memory too,
// which no captured output holds), the keys typed reach it (a line read, and a function
// key through the BIOS), and its last screen stays when the route goes on.
TEST(DosPrograms, InATerminalTheProgramHasTheScreenAndTheKeys) {
  SKIP_WITHOUT_DOSBOX();
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  Package dos(Programs::Host, Interpreter::BuiltIn);
  dos.put("LANTERMO.EXE", read_file(kDosKeysCom));  // shows "A[", reads a line with AH=0Ah
  dos.put("KELB.EXE", read_file(kDosVideoCom));     // B800h, then INT 16h AH=00h
  const RunOptions options = dos.options("");
  std::string unset, set;
  for (const auto& [name, value] : options.env) (value ? set : unset) += value ? name + "=" + quoted(*value) + " " : "-u " + name + " ";
  Tmux terminal(options.working_dir.parent_path());
  const std::string command = "cd " + quoted(options.working_dir.string()) + " && env " + unset + set +
                              quoted(korvanel_binary().string()) + "; echo \"[exit $?]\"; sleep 60";
  ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "100", "-y", "30", command}).exit_code, 0);
  terminal.wait_for("Enter 1,2,3, or 0:");
  terminal.command({"send-keys", "-t", "t", "1", "Enter"});
  terminal.wait_for("DIRECT VIDEO: press a key");  // KELB.EXE, in the new domain's steps
  terminal.command({"send-keys", "-t", "t", "F1"});
  terminal.wait_for("(Y/N):");
  terminal.command({"send-keys", "-t", "t", "Y", "Enter"});
  terminal.wait_for("A[");  // LANTERMO.EXE's screen, live, while it waits for the line
  for (const char* key : {"B", "o", "b", "Enter"}) {
    terminal.command({"send-keys", "-t", "t", key});
    std::this_thread::sleep_for(100ms);  // typed, not pasted
  }
  const std::string screen = terminal.wait_for("[exit ");
  // The line input's Enter returns to the line's start, as on DOS, so the answer it
  // shows overwrites the question.
  const std::size_t key = screen.find("scan code 3B");
  const std::size_t prompt = screen.find("(Y/N): Y\n");
  const std::size_t answered = screen.find("Bob]");
  ASSERT_NE(key, std::string::npos) << screen;
  EXPECT_NE(prompt, std::string::npos) << screen;
  EXPECT_NE(answered, std::string::npos) << screen;
  EXPECT_LT(key, prompt) << "the route goes on below the program's last screen:\n" << screen;
  EXPECT_LT(prompt, answered) << screen;
}

// The driver's run in a terminal of its own (tmux), session "t"; the options' environment
// given to it.
void start_in_terminal(const Tmux& terminal, const RunOptions& options) {
  std::string unset, set;
  for (const auto& [name, value] : options.env) (value ? set : unset) += value ? name + "=" + quoted(*value) + " " : "-u " + name + " ";
  const std::string command = "cd " + quoted(options.working_dir.string()) + " && env " + unset + set +
                              quoted(korvanel_binary().string()) + "; echo \"[exit $?]\"; sleep 60";
  ASSERT_EQ(terminal.command({"new-session", "-d", "-s", "t", "-x", "100", "-y", "30", command}).exit_code, 0);
}

// Typeahead goes to whichever reader comes next, as on DOS: "Y Enter" typed while a DOS
// program works, which it never reads, answers the driver's continue prompt after it,
// and the line typed after that the next program's read; nothing twice, nothing lost.
TEST(DosPrograms, KeysTypedAheadDuringAProgramAnswerTheDriversPrompt) {
  SKIP_WITHOUT_DOSBOX();
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  Package dos(Programs::Host, Interpreter::BuiltIn);
  dos.put("KELB.EXE", read_file(kDosProgressCom));  // two seconds of progress lines, no key read
  dos.put("LANTERMO.EXE", read_file(kDosKeysCom));  // shows "A[", reads a line with AH=0Ah
  Tmux terminal(dos.options("").working_dir.parent_path());
  start_in_terminal(terminal, dos.options(""));
  terminal.wait_for("Enter 1,2,3, or 0:");
  terminal.command({"send-keys", "-t", "t", "1", "Enter"});
  terminal.wait_for("progress 01");  // KELB.EXE works
  terminal.command({"send-keys", "-t", "t", "Y", "Enter"});
  // Typed ahead during KELB.EXE, the continue prompt's answer: the route goes on to
  // LANTERMO.EXE with no key typed at the prompt.
  terminal.wait_for("A[");
  const std::string before = terminal.screen();
  EXPECT_NE(before.find("(Y/N):"), std::string::npos) << before;
  terminal.command({"send-keys", "-t", "t", "Bob", "Enter"});
  const std::string screen = terminal.wait_for("[exit ");
  EXPECT_NE(screen.find("Bob]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("YBob"), std::string::npos) << "the Y went to the program too:\n" << screen;
}

// The user's text reaches a DOS program as code page 437 whether typed or piped:
// "Müller" is the same six bytes through both (the typed path: tests/dosbox's key-code
// printer).
TEST(DosPrograms, PipedTextArrivesInCodePage437) {
  SKIP_WITHOUT_DOSBOX();
  Package dos(Programs::Host, Interpreter::BuiltIn);
  dos.put("LANTERMO.EXE", read_file(kDosKeysCom));  // reads one line, shows it between brackets
  const RunResult result = dos.run("1\nY\nM\xc3\xbcller\n");
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_NE(result.out.find("A[M\x81ller]"), std::string::npos) << visible(result.out);
}

}  // namespace
}  // namespace e2e
