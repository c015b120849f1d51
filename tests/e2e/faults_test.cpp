// Faults the driver survives: interchange files it cannot write, the keyboard closed at
// each question, sibling programs that crash, are interrupted from the keyboard, are
// missing or cannot be started, a COMSPEC that is no program, many drivers at once in
// their own directories, and measurement files no editor would write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <random>
#include <thread>

#include "tests/e2e/driver_fixture.h"
#include "tests/support/tmux.h"

namespace e2e {
namespace {

using Kind = EntryState::Kind;


const std::string kNoPoint =
    "No point with a defined concentration    \ninside the frame has been detected.      \n";
const std::string kFileNameQuestion = "File name missing or blank - please enter file name\nUNIT 13? ";

// A whole number from 1 to 999999 in the 15-character exponent form of TRACON.AUX.
std::string exponent_form(int value) {
  const std::string digits = std::to_string(value);
  std::string fraction = digits;
  fraction.resize(6, '0');
  return "    ." + fraction + "E+0" + std::to_string(digits.size());
}
std::string tracon_line(int x, int y, int concentration) {
  return exponent_form(x) + exponent_form(y) + exponent_form(concentration) + "\r\n";
}

bool is_aux_name(const std::string& name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".AUX" || name.substr(name.size() - 4) == ".aux");
}

bool is_standin_state(const std::string& path) {
  return path == "standin.scn" || path == "standin.calls" || path == "standin.log";
}

// The snapshot without the stand-in's own files and without what `drop` selects.
template <typename Drop>
TreeSnapshot without(TreeSnapshot snapshot, Drop drop) {
  std::erase_if(snapshot, [&](const auto& entry) { return is_standin_state(entry.first) || drop(entry.first); });
  return snapshot;
}

// ---------------------------------------------------------------------------------
// PACKAGE.AUX and TRACON.AUX that cannot be written.

enum class Blocker { Folder, DeviceLink, ReadOnlyFile };

struct UnwritableCase {
  const char* name;
  Blocker blocker;
  const char* file;       // PACKAGE.AUX or TRACON.AUX
  const char* moved_in;   // the stand-in call that moves the blocker in; "": there from the start
  Texts commands;         // every command, the last one the one before the failing step
  std::vector<std::string> aux_left;  // the .AUX files left behind
  std::string err;
};

const char* blocker_name(Blocker blocker) {
  switch (blocker) {
    case Blocker::Folder: return "blocker.dir";
    case Blocker::DeviceLink: return "blocker.lnk";
    case Blocker::ReadOnlyFile: return "blocker.ro";
  }
  return "";
}

std::vector<UnwritableCase> unwritable_cases(Blocker blocker) {
  // Only a regular file is written: a link to a device (here /dev/full, where every
  // write would fail) is refused at the open, like a folder or a read-only file.
  const std::string package_start = report(45, 6420, "OPEN", "PACKAGE.AUX");
  const std::string package_again = report(108, 6420, "OPEN", "PACKAGE.AUX");
  const std::string tracon = report(220, 6420, "OPEN", "TRACON.AUX");
  std::vector<UnwritableCase> cases = {
      {"PACKAGE.AUX at start-up", blocker, "PACKAGE.AUX", "", {del("ILLUS0.LST")},
       {"CRTEZ.AUX", "DOPUN2.AUX", "LOSE.AUX", "PACKAGE.AUX", "SLOJ.AUX"}, package_start},
      {"TRACON.AUX in route 2", blocker, "TRACON.AUX", "WELMONT.EXE 1", kRoute2Head,
       {"DOMAIN.AUX", "IZVOR.AUX", "PACKAGE.AUX", "SADA.AUX", "TRACON.AUX"}, tracon},
  };
  // Written again after the first wipe of a new domain: a read-only file or a link
  // would be wiped before it, a folder is not.
  if (blocker == Blocker::Folder) {
    cases.push_back({"PACKAGE.AUX after the first wipe", blocker, "PACKAGE.AUX", "MELDOR.EXE 1",
                     join({kStartUp, kAfterPrompt, {kWipe}}), {"PACKAGE.AUX"}, package_again});
  }
  return cases;
}

// Runs one case; `user`, when set, is the account the driver runs as. Returns false
// when the driver could not be started as that account.
bool check_unwritable(const UnwritableCase& c, const std::optional<HostUser>& user, std::string& why_not) {
  SCOPED_TRACE(c.name);
  DriverRun run;
  run.put("MEASURED.DAT", "heading\nS,1,1,5\n");
  run.put("notes.txt", "mine");
  run.put("DOC/A.BAY", "a");
  run.put("DOC/KEEP.AUX", "in a sub-folder");
  for (const char* name : {"CRTEZ.AUX", "DOPUN2.AUX", "LOSE.AUX", "SLOJ.AUX"}) run.put(name, name);
  const fs::path blocker = run.work() / blocker_name(c.blocker);
  switch (c.blocker) {
    case Blocker::Folder:
      fs::create_directory(blocker);
      write_file(blocker / "inside", "inside the folder");
      break;
    case Blocker::DeviceLink:
      fs::create_symlink("/dev/full", blocker);
      break;
    case Blocker::ReadOnlyFile:
      write_file(blocker, "an earlier file, read-only");
      fs::permissions(blocker, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
  }
  std::string scenario = unit_grid_scenario("MEASURED.DAT");
  if (*c.moved_in) {
    const std::string call = c.moved_in;
    if (std::string(c.file) == "PACKAGE.AUX") scenario += call + " remove PACKAGE.AUX\n";
    scenario += call + " rename " + blocker_name(c.blocker) + " " + c.file + "\n";
  } else {
    fs::rename(blocker, run.work() / c.file);
  }
  run.scenario(scenario);
  if (user) hand_over(run.work().parent_path(), *user);
  const TreeSnapshot before = snapshot_tree(run.work());

  RunOptions options = run.options("2\n");
  options.user = user;
  RunResult result;
  try {
    result = e2e::run(options);
  } catch (const std::exception& error) {
    why_not = error.what();
    return false;
  }
  EXPECT_EQ(result.exit_code, 1) << result;
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(visible(result.out), visible(*c.moved_in ? prompt_output() : ""));
  EXPECT_TRUE(same_texts(run.commands(), c.commands));

  const TreeSnapshot after = snapshot_tree(run.work());
  // The file in the way is just as it was, under the name the driver wanted.
  const std::string was_at = *c.moved_in ? blocker_name(c.blocker) : c.file;
  TreeSnapshot in_the_way, left_there;
  in_the_way[c.file] = before.at(was_at);
  if (after.count(c.file)) left_there[c.file] = after.at(c.file);
  EXPECT_EQ(tree_differences(in_the_way, left_there), std::vector<std::string>{});
  if (c.blocker == Blocker::Folder) {
    EXPECT_EQ(read_file(run.work() / c.file / "inside"), "inside the folder");
  }
  // Every file of the user's is untouched.
  const auto interchange_or_blocker = [&](const std::string& path) {
    return (is_aux_name(path) && path.find('/') == std::string::npos) || path == was_at ||
           path.rfind(was_at + "/", 0) == 0 || path.rfind(std::string(c.file) + "/", 0) == 0;
  };
  EXPECT_EQ(tree_differences(without(before, interchange_or_blocker), without(after, interchange_or_blocker)),
            std::vector<std::string>{});
  // Of the interchange files only those that the steps before the failure removed are
  // gone; at start-up none, so every one keeps its contents.
  std::vector<std::string> aux_left;
  for (const std::string& name : run.files()) {
    if (is_aux_name(name) || name == std::string(c.file) + "/") aux_left.push_back(name);
  }
  std::vector<std::string> expected_aux = c.aux_left;
  if (c.blocker == Blocker::Folder) {
    std::replace(expected_aux.begin(), expected_aux.end(), std::string(c.file), std::string(c.file) + "/");
  }
  EXPECT_EQ(aux_left, expected_aux);
  if (c.commands.size() == 1) {
    for (const char* name : {"CRTEZ.AUX", "DOPUN2.AUX", "LOSE.AUX", "SLOJ.AUX"}) EXPECT_EQ(run.contents(name), name);
  }
  return true;
}

TEST(FaultUnwritableFile, AFolderOrALinkToADeviceInItsPlaceEndsWithTheReport) {
  for (Blocker blocker : {Blocker::Folder, Blocker::DeviceLink}) {
    SCOPED_TRACE(blocker == Blocker::Folder ? "a folder in its place" : "a link to /dev/full");
    for (const UnwritableCase& c : unwritable_cases(blocker)) {
      std::string why_not;
      ASSERT_TRUE(check_unwritable(c, std::nullopt, why_not)) << why_not;
    }
  }
}

TEST(FaultUnwritableFile, AReadOnlyFileEndsWithTheReport) {
  // The superuser may write a read-only file: the driver then runs as an ordinary user.
  std::optional<HostUser> user;
  if (::geteuid() == 0) {
    user = unprivileged_user();
    if (!user) GTEST_SKIP() << "running as root and there is no unprivileged account (nobody) to run the driver as";
  }
  for (const UnwritableCase& c : unwritable_cases(Blocker::ReadOnlyFile)) {
    std::string why_not;
    if (!check_unwritable(c, user, why_not))
      GTEST_SKIP() << "the driver cannot be started as user nobody (the build or the scratch directory is "
                      "closed to it): "
                   << why_not;
  }
}

// ---------------------------------------------------------------------------------
// A computation cycle that could only repeat for ever.

TEST(FaultUndeletableFile, ACycleOnALoseAuxItsDeleteCannotRemoveEndsWithTheReport) {
  // Another user's LOSE.AUX in a shared folder (world-writable, sticky): the driver may
  // make and delete its own files there, but not that one.
  std::optional<HostUser> user;
  if (::geteuid() == 0) user = unprivileged_user();
  if (!user) GTEST_SKIP() << "needs to run as root with an unprivileged account (nobody) to run the driver as";
  DriverRun run;
  for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"}) run.put(name, name);
  run.put("LOSE.AUX", "left by another user");
  run.scenario("DOSKAL.EXE * touch CRTEZ.AUX\n");
  hand_over(run.work().parent_path(), *user);
  ASSERT_EQ(::lchown(run.work().c_str(), 0, 0), 0);
  fs::permissions(run.work(), fs::perms::all | fs::perms::sticky_bit);
  ASSERT_EQ(::lchown((run.work() / "LOSE.AUX").c_str(), 0, 0), 0);

  RunOptions options = run.options("3\n");
  options.user = user;
  RunResult result;
  try {
    result = e2e::run(options);
  } catch (const std::exception& error) {
    GTEST_SKIP() << "the driver cannot be started as user nobody: " << error.what();
  }
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 1) << result;
  // The interpreter says twice that it may not delete the file, then the driver ends
  // after the first repeat's deletes instead of running the cycle again.
  const std::string denied = "Access denied - LOSE.AUX\n";
  EXPECT_EQ(result.err, denied + denied + report(141, 6421, "CLOSE", "LOSE.AUX"));
  EXPECT_EQ(visible(result.out), visible(prompt_output()));
  EXPECT_TRUE(same_texts(run.commands(),
                         join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes,
                               {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kCycleRepeat})));
  // No ending ran: the domain files and the marker are as they were.
  for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"}) EXPECT_EQ(run.contents(name), name);
  EXPECT_EQ(run.contents("LOSE.AUX"), "left by another user");
}

// ---------------------------------------------------------------------------------
// The keyboard closed at each question.

struct InputCase {
  const char* name;
  Stdin mode;
  std::string input;
  std::string scenario;
  Texts commands;
  std::string out;  // after the route prompt
  std::string err;
  int exit_code;
};

TEST(FaultStandardInput, ClosedAtEachQuestion) {
  const Texts ask = join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra});
  const std::string blank_name = unit_grid_scenario("");
  const std::string end_at_route = report(61, 6501, "READ", "CON");
  const std::string end_at_continue = report(130, 6501, "READ", "CON");
  const std::string continue_prompt = "Do you wish to continue the processing? (Y/N): ";
  const InputCase cases[] = {
      {"route prompt, /dev/null", Stdin::DevNull, "", "", kStartUp, "", end_at_route, 1},
      {"route prompt, a pipe closed at once", Stdin::Bytes, "", "", kStartUp, "", end_at_route, 1},
      {"route prompt, a pipe closed after an unfinished line of blanks", Stdin::Bytes, "   ", "", kStartUp, "",
       end_at_route, 1},
      {"route prompt, Ctrl-Z", Stdin::Bytes, "\x1a\n2\n", "", kStartUp, "", end_at_route, 1},
      // Every read of a descriptor that is not open fails: a read failure, not an end.
      // (The later questions cannot be reached then: the route prompt comes first.)
      {"route prompt, no standard input at all", Stdin::Closed, "", "", kStartUp, "",
       report(61, 6500, "READ", "CON"), 1},
      {"continue prompt, the pipe closed", Stdin::Bytes, "1\n", "", ask, continue_prompt, end_at_continue, 1},
      {"continue prompt, Ctrl-Z", Stdin::Bytes, "1\n\x1a\n", "", ask, continue_prompt, end_at_continue, 1},
      {"file name question, the pipe closed", Stdin::Bytes, "2\n", blank_name, kRoute2Head, kFileNameQuestion, "",
       0},
      {"file name question, Ctrl-Z", Stdin::Bytes, "2\n\x1aMEASURED.DAT\n", blank_name, kRoute2Head,
       kFileNameQuestion, "", 0},
      {"file name question, blank answers, then the end", Stdin::Bytes, "2\n\n   \n", blank_name, kRoute2Head,
       kFileNameQuestion + kFileNameQuestion + kFileNameQuestion, "", 0},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    run.put("MEASURED.DAT", "heading\nS,1,1,5\n");
    run.put("LOSE.AUX", "left");
    if (!c.scenario.empty()) run.scenario(c.scenario);
    RunOptions options = run.options(c.input);
    options.stdin_mode = c.mode;
    options.timeout = std::chrono::milliseconds(5000);
    const RunResult result = e2e::run(options);
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, c.exit_code) << result;
    EXPECT_EQ(visible(result.out), visible(prompt_output() + c.out));
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(same_texts(run.commands(), c.commands));
    // Nothing after the question: no wipe, no clean-up.
    if (c.commands == kStartUp) { EXPECT_EQ(run.contents("LOSE.AUX"), "left"); }
    if (c.commands == kRoute2Head) { EXPECT_TRUE(run.has("DOMAIN.AUX") && run.has("IZVOR.AUX")); }
    EXPECT_EQ(run.contents("MEASURED.DAT"), "heading\nS,1,1,5\n");
  }
}

// The console itself on a full disk: standard output redirected to /dev/full. The
// first record that reaches the screen is the line end of the prompt's first empty
// record, written with the second one at 59; nothing after it may run.
TEST(FaultConsole, OutputThatCannotBeWrittenEndsWithTheReport) {
  DriverRun run;
  RunOptions options = run.options("2\n");
  options.stdout_file = "/dev/full";
  const RunResult result = e2e::run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 1) << result;
  EXPECT_EQ(result.err, report(59, 6502, "WRITE", "CON"));
  EXPECT_TRUE(same_texts(run.commands(), kStartUp));
}

// ---------------------------------------------------------------------------------
// Sibling programs that end abnormally, through either interpreter.

enum class Interpreter { Recording, BuiltIn };

const char* interpreter_name(Interpreter interpreter) {
  return interpreter == Interpreter::Recording ? "COMSPEC names krec" : "the built-in interpreter";
}

RunOptions options_for(const DriverRun& run, Interpreter interpreter, std::string input) {
  RunOptions options = run.options(std::move(input));
  if (interpreter == Interpreter::BuiltIn) {
    options.env["COMSPEC"] = std::nullopt;
    options.env["PATH"] = run.bin().string();  // no command.com anywhere along it
  }
  return options;
}

// Route 3 over a domain that is there; every program of the run that leaves a file
// leaves it and then dies by a signal, the others die without leaving anything.
TEST(FaultSiblingProgram, KilledBySignalsTheDriverGoesOnWithItsNextStep) {
  const char* const scenario =
      "YANDER.EXE 1 signal SEGV\n"
      "ZINFOL.EXE 1 touch LOSE.AUX\n"
      "ZINFOL.EXE 1 signal KILL\n"
      "YANDER.EXE 2 signal ABRT\n"
      "BRONSIL.EXE * signal TERM\n"
      "ZINFOL.EXE 2 signal SEGV\n"
      "DOSKAL.EXE * touch CRTEZ.AUX\n"
      "DOSKAL.EXE * signal KILL\n"
      "MELDOR.EXE 3 signal HUP\n"
      "VERNO2.EXE * signal SEGV\n"
      "PEMRUD.EXE * touch CRTEZB.AUX\n"
      "PEMRUD.EXE * signal SEGV\n"
      "VERNO3.EXE * signal KILL\n"
      "CAVEND.EXE * touch POLUPO.AUX\n"
      "CAVEND.EXE * signal SEGV\n"
      "HOLTUR.EXE * signal KILL\n";
  const Texts commands = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes,
                               {"YANDER.EXE      ", "  ZINFOL.EXE    "}, kCycleRepeat, kCyclePass, kResultDisplays,
                               {"VERNO3.EXE "}, kFinishingHead, {"  HOLTUR.EXE    ", kWipe}});
  const std::vector<std::string> calls = {
      "TIVOR.EXE 10", "MELDOR.EXE 01", "MELDOR.EXE 04", "YANDER.EXE", "ZINFOL.EXE", "YANDER.EXE",
      "BRONSIL.EXE",  "ZINFOL.EXE",    "DOSKAL.EXE",    "MELDOR.EXE 03", "VERNO2.EXE", "PEMRUD.EXE",
      "VERNO3.EXE",   "CAVEND.EXE",    "HOLTUR.EXE"};
  for (Interpreter interpreter : {Interpreter::Recording, Interpreter::BuiltIn}) {
    SCOPED_TRACE(interpreter_name(interpreter));
    DriverRun run;
    for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX"}) run.put(name);
    run.scenario(scenario);
    const RunResult result = e2e::run(options_for(run, interpreter, "3\n"));
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.err, "") << result;
    EXPECT_EQ(result.out, prompt_output());
    EXPECT_TRUE(same_texts(read_standin_log(run.work()), calls));
    if (interpreter == Interpreter::Recording) { EXPECT_TRUE(same_texts(run.commands(), commands)); }
    EXPECT_EQ(run.files(), std::vector<std::string>{});  // the wipe ran; no core file either
  }
}

// No core file from a stand-in ended by SIGQUIT may land among the package's files.
class NoCoreFiles {
 public:
  NoCoreFiles() {
    ::getrlimit(RLIMIT_CORE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
  }
  ~NoCoreFiles() { ::setrlimit(RLIMIT_CORE, &saved_); }

 private:
  rlimit saved_{};
};

// What the keyboard's Ctrl-C and Ctrl-\ do: the terminal sends SIGINT or SIGQUIT to
// the whole foreground process group, the driver and its interpreter included.
TEST(FaultKeyboardInterrupt, SignalToTheProcessGroupEndsTheRunningProgram) {
  NoCoreFiles no_core_files;
  for (int sig : {SIGINT, SIGQUIT}) {
    for (Interpreter interpreter : {Interpreter::Recording, Interpreter::BuiltIn}) {
      SCOPED_TRACE(std::string(sig == SIGINT ? "SIGINT, " : "SIGQUIT, ") + interpreter_name(interpreter));
      DriverRun run;
      // TIVOR.EXE with "00", the first program of the new domain, waits long.
      run.scenario("TIVOR.EXE 2 touch waiting\nTIVOR.EXE 2 sleep 30\n");
      RunOptions options = options_for(run, interpreter, "2\n");
      options.timeout = std::chrono::milliseconds(10000);
      const fs::path waiting = run.work() / "waiting";
      options.while_running = [&](pid_t group) {
        if (!fs::exists(waiting)) return false;
        ::kill(-group, sig);
        return true;
      };
      const auto started = std::chrono::steady_clock::now();
      const RunResult result = e2e::run(options);
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
      // Ctrl-C ends the program, and a program ended by Ctrl-C stops the run: the driver
      // ends by SIGINT with the files as they are. krec, which ends normally however its
      // program ended, hides the Ctrl-C from the driver, and the route goes on.
      if (sig == SIGINT && interpreter == Interpreter::BuiltIn) {
        EXPECT_EQ(result.signal, SIGINT) << result;
        EXPECT_TRUE(same_texts(read_standin_log(run.work()), {"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00"}));
        EXPECT_EQ(run.files(), (std::vector<std::string>{"PACKAGE.AUX", "waiting"}));
        continue;
      }
      ASSERT_TRUE(result.exited()) << result;
      EXPECT_EQ(result.exit_code, 0) << result;
      EXPECT_TRUE(same_texts(read_standin_log(run.work()),
                             {"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00", "LANTERMO.EXE"}));
      if (interpreter == Interpreter::Recording) { EXPECT_TRUE(same_texts(run.commands(), kRoute2WithoutDomain)); }
      EXPECT_EQ(run.files(), std::vector<std::string>{"waiting"});
    }
  }
}

template <typename Condition>
bool wait_until(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// A real terminal: Ctrl-C typed while TIVOR.EXE runs, Ctrl-\ while LANTERMO.EXE runs.
TEST(FaultKeyboardInterrupt, CtrlCAndCtrlBackslashTypedInATerminal) {
  if (Tmux::binary().empty()) GTEST_SKIP() << "tmux is not installed";
  DriverRun run;
  run.scenario(
      "TIVOR.EXE 2 touch interrupt.me\nTIVOR.EXE 2 sleep 30\n"
      "LANTERMO.EXE 1 touch quit.me\nLANTERMO.EXE 1 sleep 30\n");
  Tmux tmux(run.work().parent_path());
  // The shell that starts the driver shares its process group, so the terminal's
  // signals reach it too: it catches them (its children get the default actions back)
  // to live on and note the driver's exit status.
  const fs::path status_file = run.work().parent_path() / "exit.status";
  const std::string command = "ulimit -c 0; trap : INT QUIT; cd " + quoted(run.work().string()) +
                              " && env COMSPEC=" + quoted(krec_binary().string()) + " KREC_LOG=" +
                              quoted(run.record_file().string()) + " PATH=" + quoted(path_with_first(run.bin())) +
                              " " + quoted(korvanel_binary().string()) + "; echo $? >" +
                              quoted(status_file.string());
  ASSERT_EQ(tmux.command({"new-session", "-d", "-s", "t", "-x", "100", "-y", "20", command}).exit_code, 0);
  tmux.wait_for("Enter 1,2,3, or 0:");
  tmux.command({"send-keys", "-t", "t", "2", "Enter"});
  ASSERT_TRUE(wait_until([&] { return run.has("interrupt.me"); }));
  tmux.command({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(wait_until([&] { return run.has("quit.me"); }));
  tmux.command({"send-keys", "-t", "t", "C-\\"});
  std::string status;
  ASSERT_TRUE(wait_until([&] {
    status = fs::exists(status_file) ? read_file(status_file) : "";
    return !status.empty() && status.back() == '\n';
  })) << "the driver did not end";

  EXPECT_EQ(status, "0\n") << "the driver's exit status";
  EXPECT_TRUE(same_texts(run.commands(), kRoute2WithoutDomain));
  EXPECT_TRUE(same_texts(read_standin_log(run.work()),
                         {"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00", "LANTERMO.EXE"}));
}

// Route 1 with programs missing from PATH and programs that may not be executed: the
// interpreter says so on standard error and the driver goes on with its next step.
TEST(FaultSiblingProgram, MissingOrNotExecutableTheDriverGoesOn) {
  const Texts commands =
      join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, kDomainPrograms, {"  JORPEL.EXE    "}, kCyclePass,
            kResultDisplays, {"VERNO3.EXE "}, kFinishingHead, {kWipe}});
  const std::string err = "Bad command or file name - KELB.EXE\n"
                          "Bad command or file name - GORVI.EXE\n"
                          "Cannot execute BRONSIL.EXE: Permission denied\n"
                          "Cannot execute VERNO2.EXE: Permission denied\n"
                          "Bad command or file name - VERNO3.EXE\n";
  for (Interpreter interpreter : {Interpreter::Recording, Interpreter::BuiltIn}) {
    SCOPED_TRACE(interpreter_name(interpreter));
    DriverRun run;
    for (const char* missing : {"KELB.EXE", "GORVI.EXE", "VERNO3.EXE"}) fs::remove(run.bin() / missing);
    for (const char* plain : {"BRONSIL.EXE", "VERNO2.EXE"}) {
      fs::remove(run.bin() / plain);
      write_file(run.bin() / plain, "#!/bin/sh\necho should not run\n");
      fs::permissions(run.bin() / plain, fs::perms::owner_read | fs::perms::owner_write);
    }
    run.scenario(
        "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\n");
    const RunResult result = e2e::run(options_for(run, interpreter, "1\ny\n"));
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(visible(result.err), visible(err));
    EXPECT_EQ(result.out, prompt_output() + "Do you wish to continue the processing? (Y/N): ");
    EXPECT_TRUE(same_texts(read_standin_log(run.work()),
                           {"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00", "MELDOR.EXE 02", "LANTERMO.EXE",
                            "BARDIX.EXE 01", "WELMONT.EXE", "JORPEL.EXE", "YANDER.EXE", "ZINFOL.EXE",
                            "DOSKAL.EXE", "MELDOR.EXE 03", "PEMRUD.EXE", "CAVEND.EXE"}));
    if (interpreter == Interpreter::Recording) { EXPECT_TRUE(same_texts(run.commands(), commands)); }
    EXPECT_EQ(run.files(), std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------------
// COMSPEC naming something that is not a program.

const char* const kMeasurements = "heading\nS,1,1,5\nS,3.5,2.25,100\n";
const std::string kTracon = tracon_line(1, 1, 5) + "    .350000E+01    .225000E+01    .100000E+03\r\n";

TEST(FaultComspec, NotAProgramFallsBackToCommandComOrTheBuiltInInterpreter) {
  enum class What { Folder, FileWithoutExecuteBit };
  const Texts rerun = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes,
                            {"YANDER.EXE      ", "  ZINFOL.EXE    ", "  DOSKAL.EXE    ", kWipe}});
  for (What what : {What::Folder, What::FileWithoutExecuteBit}) {
    for (bool command_com : {true, false}) {
      SCOPED_TRACE(std::string(what == What::Folder ? "a folder" : "a file without execute bit") +
                   (command_com ? ", command.com along PATH" : ", no command.com"));
      DriverRun run;
      const fs::path comspec = run.work().parent_path() / "SHELL.BIN";
      if (what == What::Folder) {
        fs::create_directory(comspec);
      } else {
        write_file(comspec, "#!/bin/sh\nexit 0\n");
        fs::permissions(comspec, fs::perms::owner_read | fs::perms::owner_write);
      }
      const fs::path tools = run.work().parent_path() / "tools";
      fs::create_directories(tools);
      if (command_com) fs::create_symlink(krec_binary(), tools / "command.com");
      for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "TOPOGH.AUX", "INPUT.BAU"}) run.put(name);
      RunOptions options = run.options("3\n");
      options.env["COMSPEC"] = comspec.string();
      options.env["PATH"] = tools.string() + ":" + run.bin().string();
      const RunResult result = e2e::run(options);
      ASSERT_TRUE(result.exited()) << result;
      EXPECT_EQ(result.exit_code, 0) << result;
      EXPECT_EQ(result.err, "korvanel: COMSPEC names " + comspec.string() +
                                ", which is not an executable file; the commands go to command.com or the built-in "
                                "interpreter instead\n");
      EXPECT_EQ(result.out, prompt_output());
      if (command_com) {
        EXPECT_TRUE(same_texts(run.commands(), rerun));
      } else {
        EXPECT_TRUE(run.commands().empty());
      }
      EXPECT_TRUE(same_texts(read_standin_log(run.work()),
                             {"TIVOR.EXE 10", "MELDOR.EXE 01", "MELDOR.EXE 04", "YANDER.EXE", "ZINFOL.EXE",
                              "DOSKAL.EXE"}));
      EXPECT_EQ(run.files(), std::vector<std::string>{});  // the deletes and the wipe were carried out
    }
  }
}

// A COMSPEC program that cannot be started although it may be executed: every command
// fails, nothing happens in the working directory, and the driver still goes through
// its steps, each branch decided by the files that are there (and stay there). (Named
// so that DOS would not run it either: a .COM or .EXE file would be a DOS program, which
// is passed over for the built-in interpreter.)
// Its standard-error line is not checked under qemu-user, where a program that cannot
// be started shows as one that ended with status 127 (see
// InterpreterChoice.AComspecThatCannotBeStartedIsSaidOnce).
TEST(FaultComspec, ExecutableThatCannotBeStartedRunsEveryStepWithNothingDone) {
  std::string random_bytes(4096, '\0');
  std::mt19937 generator(1234);
  for (char& byte : random_bytes) byte = static_cast<char>(generator());
  struct Route {
    const char* name;
    std::vector<std::string> present;
    std::string input;
    std::string out;             // after the route prompt
    std::vector<std::string> created;  // the files the driver writes itself
  };
  const std::vector<std::string> domain = {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "CRTEZ.AUX", "CRTEZB.AUX",
                                           "POLUPO.AUX", "PRODAT.AUX", "REZUL.AUX", "VIDEOXXX.AUX", "DOPUN2.AUX",
                                           "RECENICE.AUX", "ILLUS0.LST", "INPUT.BAU", "TOCKE.AUX"};
  std::vector<std::string> with_lose = domain;
  with_lose.push_back("LOSE.AUX");
  const Route routes[] = {
      // LOSE.AUX stays, so GORVI.EXE counts as failed: the failure clean-up and the wipe.
      {"route 1", with_lose, "1\ny\n", "Do you wish to continue the processing? (Y/N): ", {"PACKAGE.AUX"}},
      // DOMAIN.AUX and IZVOR.AUX stay from the start: the import reads them and writes
      // TRACON.AUX, and the tracer result chain runs through to the wipe.
      {"route 2", domain, "2\n", "", {"PACKAGE.AUX", "TRACON.AUX"}},
      {"route 3", domain, "3\n", "", {"PACKAGE.AUX"}},
  };
  for (const char* kind : {"random bytes", "a text without #!"}) {
    for (const Route& route : routes) {
      SCOPED_TRACE(std::string(kind) + ", " + route.name);
      DriverRun run;
      const fs::path comspec = run.work().parent_path() / "SHELL.BIN";
      write_file(comspec, std::string(kind) == "random bytes" ? random_bytes : "IF EXIST %2 DEL %2\r\n");
      fs::permissions(comspec, fs::perms::owner_all);
      for (const std::string& name : route.present) run.put(name, name);
      run.put("DOMAIN.AUX", "MEASURED.DAT\n7 8 1.0 0.0 1.0\n0.0 5.0 0.0\n");
      std::string grid = "10 10 0 0.0 9.0 0.0\n1\n";
      for (int i = 0; i < 10; ++i) grid += "1111111111\n";
      run.put("IZVOR.AUX", grid);
      run.put("MEASURED.DAT", kMeasurements);
      const TreeSnapshot before = snapshot_tree(run.work());
      RunOptions options = run.options(route.input);
      options.env["COMSPEC"] = comspec.string();
      options.timeout = std::chrono::milliseconds(5000);
      const RunResult result = e2e::run(options);
      ASSERT_TRUE(result.exited()) << result;
      EXPECT_EQ(result.exit_code, 0) << result;
      EXPECT_EQ(visible(result.out), visible(prompt_output() + route.out));
#ifndef KORVANEL_E2E_CROSS_BUILD
      EXPECT_EQ(result.err, "korvanel: the command interpreter " + comspec.string() +
                                " cannot be started (Exec format error); no command is carried out\n");
#endif
      EXPECT_TRUE(run.commands().empty());
      EXPECT_TRUE(read_standin_log(run.work()).empty());
      std::vector<std::string> expected;
      for (const std::string& name : route.created) expected.push_back("new: " + name);
      EXPECT_EQ(tree_differences(before, snapshot_tree(run.work())), expected);
      EXPECT_EQ(run.contents("PACKAGE.AUX"), "KORVANE     \r\n");
      if (run.has("TRACON.AUX")) { EXPECT_EQ(run.contents("TRACON.AUX"), kTracon); }
    }
  }
}

// ---------------------------------------------------------------------------------
// Fifty drivers at once, each in its own working directory.

TEST(FaultConcurrentDrivers, FiftyAtOnceEachGetsItsOwnResult) {
  constexpr int kDrivers = 50;
  const char* const route1_scenario =
      "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n"
      "PEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\nHOLTUR.EXE * write RESULT.OUT route 1\n";
  const Texts route1 = join({kStartUp, kAfterPrompt, kNewDomainHead, kRoute1Extra, kDomainPrograms,
                             {"  JORPEL.EXE    "}, kCyclePass, kCycleRepeat, kCyclePass, kResultDisplays,
                             {"VERNO3.EXE "}, kFinishingHead, {"  HOLTUR.EXE    ", kWipe}});
  const Texts route2 = join({kRoute2Head, {"  RAFTEL.EXE    ", kWipe}});
  const Texts route3 = join({kStartUp, kAfterPrompt, {"  MELDOR.EXE 04 "}, kRerunDeletes,
                             {"  ZINFOL.EXE    ", "  DOSKAL.EXE    ", "  MELDOR.EXE 03 ", "VERNO2.EXE ",
                              "  PEMRUD.EXE    "},
                             kFinishingHead, {kWipe}});

  struct Driver {
    DriverRun run;
    int route = 0;
    int x = 0, y = 0, concentration = 0;
  };
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int i = 0; i < kDrivers; ++i) {
    auto driver = std::make_unique<Driver>();
    driver->route = i % 3 + 1;
    DriverRun& run = driver->run;
    switch (driver->route) {
      case 1:
        run.scenario(route1_scenario);
        break;
      case 2:
        driver->x = i % 9 + 1;
        driver->y = (i / 9) % 9 + 1;
        driver->concentration = 100 + i;
        run.put("POINTS.DAT", "heading\nS," + std::to_string(driver->x) + "," + std::to_string(driver->y) + "," +
                                  std::to_string(driver->concentration) + "\n");
        run.scenario(unit_grid_scenario("POINTS.DAT") + "RAFTEL.EXE * copy TRACON.AUX tracon.kept\n");
        break;
      case 3:
        for (const char* name : {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "PRODAT.AUX"}) run.put(name);
        run.scenario("DOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * write RESULT.OUT route 3\n");
        break;
    }
    drivers.push_back(std::move(driver));
  }

  std::vector<std::future<RunResult>> results;
  for (const auto& driver : drivers) {
    const std::string input = driver->route == 1 ? "1\nY\n" : std::to_string(driver->route) + "\n";
    RunOptions options = driver->run.options(input);
    // Only against a hang: fifty at once take 16 s on 2 cores under the sanitizers.
    options.timeout = std::chrono::milliseconds(120000);
    results.push_back(std::async(std::launch::async, [options] { return e2e::run(options); }));
  }
  for (int i = 0; i < kDrivers; ++i) {
    const Driver& driver = *drivers[i];
    SCOPED_TRACE("driver " + std::to_string(i) + ", route " + std::to_string(driver.route));
    const RunResult result = results[i].get();
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.err, "");
    switch (driver.route) {
      case 1:
        EXPECT_TRUE(same_texts(driver.run.commands(), route1));
        EXPECT_EQ(driver.run.files(), std::vector<std::string>{"RESULT.OUT"});
        EXPECT_EQ(driver.run.contents("RESULT.OUT"), "route 1\r\n");
        break;
      case 2:
        EXPECT_TRUE(same_texts(driver.run.commands(), route2));
        EXPECT_EQ(driver.run.files(), (std::vector<std::string>{"POINTS.DAT", "tracon.kept"}));
        EXPECT_EQ(driver.run.contents("tracon.kept"), tracon_line(driver.x, driver.y, driver.concentration));
        break;
      case 3:
        EXPECT_TRUE(same_texts(driver.run.commands(), route3));
        EXPECT_EQ(driver.run.files(), std::vector<std::string>{"RESULT.OUT"});
        EXPECT_EQ(driver.run.contents("RESULT.OUT"), "route 3\r\n");
        break;
    }
  }
}

// ---------------------------------------------------------------------------------
// Measurement files with bytes no editor writes.

std::string mib_of(std::string_view piece) {
  std::string text;
  while (text.size() < (1u << 20)) text += piece;
  return text;
}

TEST(FaultMeasurementFile, UnusualBytesAreReadAsTheRowRulesSay) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;
    std::string out;     // after the route prompt
    std::string tracon;  // empty: the route ends before RAFTEL.EXE
  };
  const auto row_error = [](int line) {
    std::string number = std::to_string(line);
    return "\n\nIncorrect data in the row:" + std::string(5 - number.size(), ' ') + number + ".\n";
  };
  const Case cases[] = {
      {"a NUL among a point row's values", "heading\nS,1,1,5\nS,2,\0,3\n"s, row_error(3), ""},
      {"a NUL in a value", "heading\nS,1,1,5\nS,2,2\0,3\n"s, row_error(3), ""},
      {"a NUL as the second character of an S tag", "heading\nS,1,1,5\nS\0,2,2,2\n"s, row_error(3), ""},
      {"a NUL as the second character of a B tag", "heading\nB\0,2,2,2\n"s, "", tracon_line(2, 2, 2)},
      {"NULs in the heading, in a skipped line and after the third value",
       "hea\0ding\n\0S,9,9,9\nS,3,3,7 \0tail\n"s, "", tracon_line(3, 3, 7)},
      {"a 1 MiB heading, a 1 MiB skipped line, a 1 MiB point row",
       mib_of("heading ") + "\n# " + mib_of("S,1,2,3 ") + "\nS,4,4,8 " + mib_of("x") + "\n", "",
       tracon_line(4, 4, 8)},
      {"a 1 MiB line counts with its first 80 columns", "heading\n# " + mib_of("S,1,2,3 ") + "\nS,5,5" +
                                                             std::string(1u << 20, ' ') + "9\n",
       row_error(3), ""},
      {"no line end at all: one line, the heading", "heading S,1,1,1 S,2,2,2", kNoPoint, ""},
      {"carriage returns without line feeds: one line", "heading\rS,1,1,1\rS,2,2,2\r", kNoPoint, ""},
      {"1 MiB without a line end", mib_of("S,1,2,3 "), kNoPoint, ""},
      {"invalid UTF-8 in the heading, a skipped line and after the third value",
       "\xc3\x28 heading \xff\n\xff\xfeS,1,1,1\nS,6,6,3 \xff\xfe\xc0\n"s, "", tracon_line(6, 6, 3)},
      {"invalid UTF-8 in a value", "heading\nS,6,6,3\nS,7,\xff\xfe,1\n"s, row_error(3), ""},
      {"invalid UTF-8 as the second character of a B tag", "heading\nB\xff,2,2,6\n"s, "", tracon_line(2, 2, 6)},
      {"Ctrl-Z is an ordinary character", "heading\n\x1a\nS,2,2,4\n\x1a"s, "", tracon_line(2, 2, 4)},
      {"Ctrl-Z in a value", "heading\nS,2,2,4\x1a\n"s, row_error(2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverRun run;
    run.put("MEASURED.DAT", c.bytes);
    run.scenario(unit_grid_scenario("MEASURED.DAT") + "RAFTEL.EXE * copy TRACON.AUX tracon.kept\n");
    const RunResult result = run.run("2\n");
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(visible(result.out), visible(prompt_output() + c.out));
    EXPECT_EQ(result.err, "");
    if (c.tracon.empty()) {
      EXPECT_TRUE(same_texts(run.commands(), join({kRoute2Head, {kWipe}})));
      EXPECT_FALSE(run.has("tracon.kept"));
    } else {
      EXPECT_TRUE(same_texts(run.commands(), join({kRoute2Head, {"  RAFTEL.EXE    ", kWipe}})));
      EXPECT_EQ(visible(run.contents("tracon.kept")), visible(c.tracon));
    }
    EXPECT_TRUE(run.contents("MEASURED.DAT") == c.bytes) << "the measurement file changed";
  }
}

}  // namespace
}  // namespace e2e
