// The private folder and the session offered in it, against other users and other PID
// namespaces on the same host: an offer (KORVANEL_DOS_SESSION) of a folder another user
// made is refused, and nothing of theirs is written or signalled; a cleanup run in
// another PID namespace leaves a live driver's folder alone; the offer reaches the
// interpreter the driver hands a command to and no host program; Ctrl-C at a prompt
// takes the folder with it. The emulator is the stand-in (testtools/dosbox_standin.cpp):
// what is looked at is the bridge's own doing, not DOS's; but for the names a DOS
// program makes, which only the real emulator shows (DosProgramNames, dosbox tier).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/dos_package.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A DOS program of five bytes (mov ax,4C00h; int 21h): the stand-in emulator runs
// nothing anyway.
const std::string kTinyDosProgram = "\xB8\x00\x4C\xCD\x21";

std::string file_or_nothing(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t count_lines_starting(const fs::path& file, std::string_view start) {
  std::size_t count = 0;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) count += line.starts_with(start) ? 1 : 0;
  return count;
}

// A package whose sibling programs are the tiny DOS program, run by the emulator
// stand-in, which records what it was asked.
class Package : public DosPackage {
 public:
  Package() {
    for (const std::string& name : all_sibling_programs()) write_file(bin() / name, kTinyDosProgram);
  }
  fs::path record() const { return scratch("emulator.record"); }
  RunOptions with_emulator(RunOptions options, const char* mode) const {
    options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
    options.env["DOSBOX_STANDIN_MODE"] = mode;
    options.env["DOSBOX_STANDIN_RECORD"] = record().string();
    options.env["KORVANEL_DOS_SESSION"] = std::nullopt;
    options.timeout = 60s;
    return options;
  }
  // kcmd carrying out `command` in the working directory.
  RunOptions kcmd(const std::string& command, const char* mode) const {
    RunOptions options = with_emulator(DosPackage::options(""), mode);
    options.program = kcmd_binary();
    options.args = {"/c", command};
    return options;
  }
  std::vector<std::string> private_folders() const {
    std::vector<std::string> names = list_files(tmp());
    std::erase_if(names, [](const std::string& name) { return !name.starts_with("korvanel-dos-"); });
    return names;
  }
};

// True while `pid` runs (not ended, nor ended and waiting to be collected).
bool runs(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' && stat[paren + 2] != 'X';
}

// True while `pid` waits for its standard input: the driver's keyboard wait (ppoll),
// or a read of descriptor 0.
bool waits_for_its_input(pid_t pid) {
  const std::string call = file_or_nothing("/proc/" + std::to_string(pid) + "/syscall");
  return call.starts_with(std::to_string(SYS_ppoll) + " ") || call.starts_with(std::to_string(SYS_read) + " 0x0 ");
}

// A second local user, made for the test where it can be: the superuser runs the tests
// here. nullopt with `why` where none can be had.
std::optional<HostUser> second_user(std::string& why) {
  constexpr const char* kName = "korvanel-other";
  if (::geteuid() != 0) {
    why = "making a second local user, and acting as one, needs the superuser";
    return std::nullopt;
  }
  if (const passwd* account = ::getpwnam(kName)) return HostUser{account->pw_uid, account->pw_gid};
  if (!fs::exists("/usr/sbin/useradd")) {
    why = "no useradd to make a second local user with";
    return std::nullopt;
  }
  RunOptions add;
  add.program = "/usr/sbin/useradd";
  add.args = {"--system", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", kName};
  const RunResult made = run(add);
  // Made now, or by a test run beside this one.
  if (const passwd* account = ::getpwnam(kName)) return HostUser{account->pw_uid, account->pw_gid};
  why = "useradd could not make a second local user: " + made.err;
  return std::nullopt;
}

// Another user makes a folder where an offer would point, in a TMPDIR both share, laid
// out as a session folder whose files are links to their own files, and names a
// process of theirs as its emulator. kcmd, offered that folder, must take none of it:
// it runs the program in an emulator of its own, writes nothing through the links and
// signals nothing of theirs.
TEST(SessionFolder, AnotherUsersFolderIsRefusedAndNothingOfTheirsTouched) {
  std::string why;
  const std::optional<HostUser> other = second_user(why);
  if (!other) GTEST_SKIP() << why;
  Package package;
  const fs::path scratch_root = package.scratch("x").parent_path();
  ASSERT_EQ(::chmod(scratch_root.c_str(), 0755), 0);
  const fs::path shared = package.scratch("shared");
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);  // as /tmp is

  for (const char* mode : {"700", "777"}) {
    SCOPED_TRACE(std::string("their folder's mode ") + mode);
    const fs::path theirs = shared / (std::string("home-") + mode);
    const fs::path folder = shared / (std::string("korvanel-dos-1-") + mode + "abc");
    const fs::path sleeper = shared / (std::string("sleeper-") + mode);
    RunOptions make;
    make.program = "/bin/sh";
    make.user = *other;
    make.working_dir = shared;
    make.args = {"-c",
                 "set -e; umask 077; H=\"$1\"; F=\"$2\"\n"
                 "mkdir \"$H\" \"$H/programs\"; echo precious > \"$H/diary\"; echo kept > \"$H/programs/TIVOR.EXE\"\n"
                 "mkdir \"$F\" \"$F/y\"; chmod \"$3\" \"$F\"\n"
                 "ln -s \"$H/diary\" \"$F/number\"; ln -s \"$H/programs\" \"$F/d\"; ln -s \"$H/programs\" \"$F/copies\"\n"
                 "ln -s \"$H/diary\" \"$F/y/req.new\"; ln -s \"$H/diary\" \"$F/y/REQ.BIN\"\n"
                 "setsid sleep 60 </dev/null >/dev/null 2>&1 & echo $! > \"$4\"\n"
                 "printf '%s\\n%s\\n' $! \"$5\" > \"$F/session\"\n",
                 "sh", theirs.string(), folder.string(), mode, sleeper.string(), package.work().string()};
    const RunResult made = run(make);
    if (!made.exited() || made.exit_code != 0) {
      if (made.err.find("ermission denied") != std::string::npos)
        GTEST_SKIP() << "the scratch folder is out of the other user's reach: " << made.err;
      FAIL() << made;
    }
    const pid_t their_process = std::stoi(read_file(sleeper));
    ASSERT_TRUE(runs(their_process));
    const TreeSnapshot before = snapshot_tree(shared);

    RunOptions options = package.kcmd("TIVOR", "answer");
    options.env["KORVANEL_DOS_SESSION"] = folder.string();
    const RunResult result = run(options);
    EXPECT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, 0) << result;
    // The program ran in an emulator of kcmd's own.
    EXPECT_EQ(count_lines_starting(package.record(), "start "), 1u) << file_or_nothing(package.record());
    fs::remove(package.record());
    EXPECT_EQ(tree_differences(before, snapshot_tree(shared)), std::vector<std::string>{})
        << "the other user's files changed";
    EXPECT_TRUE(runs(their_process)) << "the other user's process was signalled";
    EXPECT_EQ(package.private_folders(), std::vector<std::string>{});
    ::kill(their_process, SIGKILL);
  }
}

// A run in a PID namespace of its own that shares TMPDIR with a live driver (kcmd here,
// waiting on its emulator) sees the driver's number in the folder's name, and no such
// process: the folder's lock, which the driver holds, keeps it. A folder whose driver is
// gone is removed all the same.
TEST(SessionFolder, CleanupInAnotherPidNamespaceSparesALiveDriversFolder) {
  RunOptions probe;
  probe.program = "/usr/bin/unshare";
  probe.args = {"--pid", "--fork", "--mount-proc", "/bin/true"};
  if (!fs::exists(probe.program)) GTEST_SKIP() << "no unshare here";
  if (const RunResult tried = run(probe); !tried.exited() || tried.exit_code != 0)
    GTEST_SKIP() << "no PID namespace can be made here (it needs the privilege to): " << tried.err;
  Package package;
  constexpr pid_t kGone = 999999;
  if (::kill(kGone, 0) == 0 || errno != ESRCH) GTEST_SKIP() << "process " << kGone << " runs here";
  const fs::path abandoned = package.tmp() / ("korvanel-dos-" + std::to_string(kGone) + "-abcdef");
  fs::create_directory(abandoned);
  fs::permissions(abandoned, fs::perms::owner_all, fs::perm_options::replace);
  write_file(abandoned / "dosbox.log", "");

  RunOptions live = package.kcmd("TIVOR", "hang");
  std::optional<RunResult> inside;
  std::vector<std::string> folders_then;
  pid_t live_pid = 0;
  live.while_running = [&](pid_t driver) {
    live_pid = driver;
    if (count_lines_starting(package.record(), "request ") == 0) return false;
    RunOptions other = package.kcmd("TIVOR", "answer");
    other.env["DOSBOX_STANDIN_RECORD"] = package.scratch("inside.record").string();
    other.args.insert(other.args.begin(), other.program.string());
    other.args.insert(other.args.begin(), {"--pid", "--fork", "--mount-proc"});
    other.program = probe.program;
    inside = run(other);
    folders_then = package.private_folders();
    ::kill(driver, SIGTERM);
    return true;
  };
  const RunResult result = run(live);
  EXPECT_EQ(result.signal, SIGTERM) << result;
  ASSERT_TRUE(inside.has_value());
  EXPECT_TRUE(inside->exited() && inside->exit_code == 0) << *inside;
  // The live one's folder alone: the abandoned one and the inner run's own are gone.
  ASSERT_EQ(folders_then.size(), 1u) << show_texts(folders_then);
  EXPECT_TRUE(folders_then[0].starts_with("korvanel-dos-" + std::to_string(live_pid) + "-")) << folders_then[0];
  EXPECT_EQ(package.private_folders(), std::vector<std::string>{});
}

// The offer goes to the interpreter program the driver hands a command to (COMSPEC,
// kcmd behind a wrapper that records what it was given), which then runs its DOS
// program in the driver's emulator; the host program an interpreter starts (MELDOR.EXE,
// the built-in interpreter's or kcmd's) never sees it.
TEST(SessionFolder, OfferReachesTheInterpreterAndNoHostProgram) {
  for (const bool builtin : {false, true}) {
    SCOPED_TRACE(builtin ? "the built-in interpreter" : "kcmd as COMSPEC");
    Package package;
    const fs::path seen = package.scratch("seen");
    fs::create_directory(seen);
    fs::remove(package.bin() / "MELDOR.EXE");
    write_file(package.bin() / "MELDOR.EXE", "#!/bin/sh\nenv > \"$SEEN/MELDOR.env\"\n");
    fs::permissions(package.bin() / "MELDOR.EXE", fs::perms::owner_all);
    const fs::path comspec = package.scratch("comspec");
    write_file(comspec, "#!/bin/sh\nenv >> \"$SEEN/comspec.env\"\nexec \"" + kcmd_binary().string() + "\" \"$@\"\n");
    fs::permissions(comspec, fs::perms::owner_all);

    RunOptions options = package.with_emulator(package.options("0\n"), "answer");
    options.env["SEEN"] = seen.string();
    options.env["COMSPEC"] = builtin ? std::optional<std::string>() : comspec.string();
    // An offer the driver itself was started with is no offer for its programs either.
    options.env["KORVANEL_DOS_SESSION"] = (package.tmp() / "korvanel-dos-1-older").string();
    const RunResult result = run(options);
    EXPECT_TRUE(result.exited() && result.exit_code == 0) << result;
    ASSERT_TRUE(fs::exists(seen / "MELDOR.env")) << result;
    EXPECT_EQ(read_file(seen / "MELDOR.env").find("KORVANEL_DOS_SESSION="), std::string::npos)
        << read_file(seen / "MELDOR.env");
    // One emulator for the run: kcmd took the driver's.
    EXPECT_EQ(count_lines_starting(package.record(), "start "), 1u) << file_or_nothing(package.record());
    EXPECT_EQ(count_lines_starting(package.record(), "request "), 1u) << file_or_nothing(package.record());
    if (!builtin) {
      EXPECT_NE(read_file(seen / "comspec.env").find("KORVANEL_DOS_SESSION=" + package.tmp().string() + "/korvanel-dos-"),
                std::string::npos)
          << read_file(seen / "comspec.env");
      // Before its emulator runs the driver offers nothing, not even what it was given.
      EXPECT_EQ(read_file(seen / "comspec.env").find("korvanel-dos-1-older"), std::string::npos);
    }
    EXPECT_EQ(package.private_folders(), std::vector<std::string>{});
  }
}

// Ctrl-C at the route prompt, after DOS programs: the emulator and its folder end with
// the driver, which ends by SIGINT as before, the trace's last line saying so.
TEST(SessionFolder, CtrlCAtTheRoutePromptRemovesThePrivateFolder) {
  Package package;
  RunOptions options = package.with_emulator(package.options(""), "answer");
  options.env["COMSPEC"] = std::nullopt;
  options.env["KORVANEL_TRACE"] = package.scratch("trace.log").string();
  // The keyboard: a pipe that stays open and silent.
  const fs::path fifo = package.scratch("keyboard");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int keyboard = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  options.args = {"-c", "exec \"$0\" <\"$1\"", options.program.string(), fifo.string()};
  options.program = "/bin/sh";
  std::vector<std::string> folders_at_prompt;
  options.while_running = [&](pid_t driver) {
    if (count_lines_starting(package.record(), "request ") < 2 || !waits_for_its_input(driver)) return false;
    folders_at_prompt = package.private_folders();
    ::kill(-driver, SIGINT);  // the console's Ctrl-C, to the whole group
    return true;
  };
  const RunResult result = run(options);
  ::close(keyboard);
  EXPECT_EQ(result.signal, SIGINT) << result;
  EXPECT_EQ(folders_at_prompt.size(), 1u) << "the emulator was not kept to the prompt";
  EXPECT_EQ(package.private_folders(), std::vector<std::string>{}) << "the private folder outlived Ctrl-C";
  const std::string trace = read_file(package.scratch("trace.log"));
  EXPECT_TRUE(trace.ends_with("exit     ended by signal 2 (Ctrl-C)\n")) << trace;
}

// Through the real emulator: a DOS program makes names DOS keeps out of its own, and
// the wipe, carried out by kcmd as the driver hands it over, takes them with the rest.
TEST(DosProgramNames, TheWipeTakesNamesADosProgramMadeThatDosKeepsOut) {
#ifdef DOS_STANDIN_COM
  const char* const dos_standin = DOS_STANDIN_COM;
#else
  const char* const dos_standin = nullptr;
#endif
  if (const std::string missing = missing_for_dos_runs(dos_standin != nullptr); !missing.empty()) GTEST_SKIP() << missing;
  DosPackage package;
  fs::copy_file(dos_standin, package.work() / "TIVOR.COM");
  write_file(package.work() / "standin.scn", "TIVOR.COM * touch A+B.AUX\nTIVOR.COM * touch Q?.AUX\n");
  const auto kcmd = [&](const std::string& command) {
    RunOptions options = package.options("");
    options.program = kcmd_binary();
    options.args = {"/c", command};
    options.env["KORVANEL_DOS_SESSION"] = std::nullopt;
    options.timeout = 60s;
    return run(options);
  };
  const RunResult made = kcmd("TIVOR");
  ASSERT_TRUE(made.exited() && made.exit_code == 0) << made;
  ASSERT_TRUE(fs::exists(package.work() / "A+B.AUX") && fs::exists(package.work() / "Q?.AUX"))
      << show_texts(list_files(package.work()));
  const RunResult wiped = kcmd("IF EXIST *.AUX DEL *.AUX ");
  EXPECT_TRUE(wiped.exited() && wiped.exit_code == 0) << wiped;
  EXPECT_EQ(list_files(package.work()), (std::vector<std::string>{"TIVOR.COM", "standin.log", "standin.scn"}));
}

}  // namespace
}  // namespace e2e
