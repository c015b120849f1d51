// Support for the end-to-end tests: scratch directories, stand-in sibling programs,
// running a built program with a chosen environment, standard input and time limit,
// and reading back what happened (the recorded command texts, the stand-in log, the
// files left behind).
//
// A typical test: a ScratchDir holds `work` (the package's working directory), `bin`
// (the stand-ins, put first on PATH) and `krec.log` (outside `work`, so no wipe or
// listing of the driver sees it); COMSPEC names krec, which records every command
// text and carries it out with the built-in interpreter.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_directory.h"
#include "tests/support/visible.h"

namespace e2e {

namespace fs = std::filesystem;

// The built programs under test (empty when the test binary was built without one).
const fs::path& korvanel_binary();
const fs::path& kcmd_binary();
const fs::path& krec_binary();
const fs::path& standin_binary();
const fs::path& dosbox_standin_binary();  // testtools/dosbox_standin.cpp

using ScratchDir = korvanel::testing::ScratchFolder;

// Every sibling program that the driver starts.
inline constexpr std::array<std::string_view, 19> kSiblingPrograms = {
    "TIVOR.EXE",  "MELDOR.EXE",   "LANTERMO.EXE", "GORVI.EXE",  "BARDIX.EXE",
    "WELMONT.EXE", "KELB.EXE",    "JORPEL.EXE",   "YANDER.EXE", "BRONSIL.EXE",
    "ZINFOL.EXE", "DOSKAL.EXE",   "PEMRUD.EXE",   "VERNO2.EXE", "VERNO3.EXE",
    "QUIMBATE.EXE", "RAFTEL.EXE", "CAVEND.EXE",   "HOLTUR.EXE",
};
std::vector<std::string> all_sibling_programs();

// Creates `dir`/bin (and `dir` when needed) holding one symlink to the stand-in for
// each name; returns the bin folder.
fs::path install_standins(const fs::path& dir, const std::vector<std::string>& names);

// PATH with `dir` in front of this process's PATH.
std::string path_with_first(const fs::path& dir);

// True when a folder of this process's PATH holds an executable `program`.
bool on_path(std::string_view program);

// Why the runs through real DOSBox cannot be made here (`dos_programs_built`: nasm
// assembled the test's DOS programs), or nothing when they can.
std::string missing_for_dos_runs(bool dos_programs_built);

// Writes the stand-in's scenario file (`standin.scn`) into the working directory.
void write_scenario(const fs::path& work_dir, std::string_view scenario);

// What the stand-ins logged in the working directory, one line a call
// ("MELDOR.EXE 01"); empty when nothing ran.
std::vector<std::string> read_standin_log(const fs::path& work_dir);

// The command texts that krec recorded in `log_file`, in order, byte for byte; empty
// when the file is absent.
std::vector<std::string> read_recorded_commands(const fs::path& log_file);

// Names of the entries of `dir`, sorted, with "/" behind a directory's name.
std::vector<std::string> list_files(const fs::path& dir);
// The same without the stand-in's own state files.
std::vector<std::string> list_package_files(const fs::path& dir);

void write_file(const fs::path& file, std::string_view bytes);
std::string read_file(const fs::path& file);  // throws when it cannot be read

// A host account to run a program under (see RunOptions::user).
struct HostUser {
  uid_t uid;
  gid_t gid;
};

// An account without privileges ("nobody"), for a test that needs the file system's
// permission checks, which do not apply to the superuser; nullopt when there is none.
std::optional<HostUser> unprivileged_user();

// Makes `user` the owner of `tree` and of everything in it (symlinks themselves, not
// what they point to), so that a program run as that user can work in it.
void hand_over(const fs::path& tree, const HostUser& user);

enum class Stdin {
  Bytes,    // a pipe that delivers `stdin_bytes`, then end of input
  DevNull,  // /dev/null
  DevZero,  // /dev/zero: NUL bytes without end
  Closed,   // file descriptor 0 not open at all
};

struct RunOptions {
  fs::path program;                // a path; no PATH search
  std::vector<std::string> args;   // the arguments after argv[0] (which is `program`)
  fs::path working_dir;            // empty: this process's
  // Overrides of this process's environment: a value sets the variable, nullopt
  // removes it.
  std::map<std::string, std::optional<std::string>> env;
  Stdin stdin_mode = Stdin::DevNull;
  std::string stdin_bytes;
  // Standard output goes to this file (opened for writing, e.g. /dev/full) instead of
  // being collected; RunResult::out stays empty then.
  std::optional<fs::path> stdout_file;
  std::chrono::milliseconds timeout{20000};
  // Runs the program as this account (no supplementary groups); needs the privilege
  // to switch to it. The program file and working directory must be open to it.
  std::optional<HostUser> user;
  // Called about every 20 ms while the program runs, with its process group (whose id
  // is the program's pid), until it returns true: for a test that acts on the running
  // program, such as sending a signal to its group once it has reached some point.
  std::function<bool(pid_t process_group)> while_running;
};

struct RunResult {
  int exit_code = -1;      // when it exited
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // killed (with everything it started) at the time limit
  std::string out;         // standard output, byte for byte
  std::string err;         // standard error, byte for byte
  // The largest resident set of the program (or of any program it waited for), in
  // kilobytes.
  long peak_memory_kb = 0;

  bool exited() const { return signal == 0 && !timed_out; }
};

// Starts the program in its own process group and waits, collecting its output, at
// most `timeout`; then the whole group is killed. Throws when it cannot be started.
RunResult run(const RunOptions& options);

// The state of every entry of a directory tree, keyed by its path relative to the
// tree's root ("DOC/A.BAY"), the root itself left out: its kind, permission bits,
// for a regular file its bytes and modification time, for a symlink its target (the
// link itself, not followed). Two snapshots are equal exactly when nothing in the
// tree changed, byte for byte.
struct EntryState {
  enum class Kind { File, Directory, Symlink, Other } kind = Kind::Other;
  fs::perms permissions = fs::perms::none;
  std::string bytes;   // a file's contents, a symlink's target
  fs::file_time_type modified{};  // files only
  bool operator==(const EntryState&) const = default;
};
using TreeSnapshot = std::map<std::string, EntryState>;
TreeSnapshot snapshot_tree(const fs::path& root);
// Copies the tree at `from` to the new folder `to` as it stands: contents, permission
// bits, modification times, symlinks as links, FIFOs as FIFOs. False (with `to` removed
// again) when it holds an entry of another kind, which cannot be copied.
bool copy_tree_exactly(const fs::path& from, const fs::path& to);

// What changed from `before` to `after`, one line a path ("gone: X", "new: X",
// "changed contents: X", ...); empty when nothing did.
std::vector<std::string> tree_differences(const TreeSnapshot& before, const TreeSnapshot& after);

using korvanel::testing::visible;
// One visible text per line, numbered.
std::string show_texts(const std::vector<std::string>& texts);
// Compares two lists of texts and on a difference shows both, blanks visible.
::testing::AssertionResult same_texts(const std::vector<std::string>& actual,
                                      const std::vector<std::string>& expected);

// For gtest's own messages about a RunResult.
std::ostream& operator<<(std::ostream& out, const RunResult& result);

}  // namespace e2e
