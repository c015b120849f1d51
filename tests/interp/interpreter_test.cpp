// The built-in commands, carried out in-process on a scratch working directory. No
// process is started here (program starts are in program_start_test.cpp).
#include "interp/interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

namespace fs = std::filesystem;
using testing::exists;
using testing::read_file;
using testing::visible;
using testing::write_file;

class Interpreter : public ::testing::Test {
 protected:
  int run(std::string_view text) { return run_command_text(text, {out.file(), err.file()}); }
  std::string messages() const { return err.text(); }
  std::string output() const { return out.text(); }

  testing::ScratchDirectory scratch;
  testing::CapturedStream out;
  testing::CapturedStream err;
};

TEST_F(Interpreter, ConditionalDeleteRemovesThePresentFileSilently) {
  write_file("lose.aux", "x");
  EXPECT_EQ(run("IF EXIST LOSE.AUX DEL LOSE.AUX"), 0);
  EXPECT_FALSE(exists("lose.aux"));
  // Absent: nothing happens and nothing is said.
  EXPECT_EQ(run("IF EXIST LOSE.AUX DEL LOSE.AUX"), 0);
  EXPECT_EQ(run("if exist Lose.Aux del Lose.Aux"), 0);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(output(), "");
}

TEST_F(Interpreter, ExactSpellingIsDeletedFirst) {
  write_file("LOSE.AUX", "");
  write_file("lose.aux", "");
  EXPECT_EQ(run("IF EXIST lose.aux DEL lose.aux"), 0);
  EXPECT_TRUE(exists("LOSE.AUX"));
  EXPECT_FALSE(exists("lose.aux"));
  EXPECT_EQ(run("IF EXIST lose.aux DEL lose.aux"), 0);
  EXPECT_FALSE(exists("LOSE.AUX"));
}

TEST_F(Interpreter, IfNotExistRunsItsCommandOnlyWhenNothingMatches) {
  write_file("X.AUX", "");
  EXPECT_EQ(run("IF NOT EXIST DOMAIN.AUX DEL X.AUX"), 0);
  EXPECT_FALSE(exists("X.AUX"));
  write_file("X.AUX", "");
  write_file("domain.aux", "");
  EXPECT_EQ(run("IF NOT EXIST DOMAIN.AUX DEL X.AUX"), 0);
  EXPECT_TRUE(exists("X.AUX"));
  // The command after the condition may itself be conditional.
  EXPECT_EQ(run("IF EXIST DOMAIN.AUX IF EXIST *.AUX ERASE X.AUX"), 0);
  EXPECT_FALSE(exists("X.AUX"));
  EXPECT_EQ(messages(), "");
}

TEST_F(Interpreter, ADirectoryNamedLikeAFileNeverExists) {
  fs::create_directory("LOSE.AUX");
  fs::create_directory("TRAP.AUX");
  EXPECT_EQ(run("IF EXIST LOSE.AUX DEL LOSE.AUX"), 0);
  EXPECT_EQ(run("IF EXIST *.AUX DEL *.AUX "), 0);
  EXPECT_EQ(run("IF NOT EXIST LOSE.AUX DEL TRAP.AUX"), 1);
  EXPECT_EQ(messages(), "File not found - TRAP.AUX\n");
  EXPECT_TRUE(fs::is_directory("LOSE.AUX"));
  EXPECT_TRUE(fs::is_directory("TRAP.AUX"));
}

// What stands in the folder under a name is a file to IF EXIST and DEL unless it is a
// folder: DEL removes the entry itself, never what a link points to.
TEST_F(Interpreter, EveryEntryButAFolderIsAFileThatDelRemoves) {
  write_file("TARGET.DAT", "kept");
  fs::create_directory("SUB");
  const struct {
    const char* what;
    void (*make)(const char* name);
    bool is_file;
  } cases[] = {
      {"a regular file", [](const char* name) { write_file(name, ""); }, true},
      {"a broken link", [](const char* name) { fs::create_symlink("nowhere", name); }, true},
      {"a FIFO", [](const char* name) { ASSERT_EQ(::mkfifo(name, 0644), 0); }, true},
      {"a link to a file", [](const char* name) { fs::create_symlink("TARGET.DAT", name); }, true},
      {"a link to a folder", [](const char* name) { fs::create_directory_symlink("SUB", name); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* text : {"IF EXIST LOSE.AUX DEL LOSE.AUX", "IF EXIST *.AUX DEL *.AUX "}) {
      c.make("lose.aux");
      EXPECT_EQ(run(text), 0) << text;
      std::error_code error;
      EXPECT_EQ(fs::symlink_status("lose.aux", error).type() == fs::file_type::not_found, c.is_file) << text;
      if (!c.is_file) fs::remove("lose.aux");
    }
  }
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(read_file("TARGET.DAT"), "kept");
  EXPECT_TRUE(fs::is_directory("SUB"));
}

// The wipe takes every *.AUX of DOS's 8.3 shape, the names a DOS program can make
// through the emulator with characters DOS keeps out of names (A+B.AUX, Q?.AUX) too,
// and alone: without them IF EXIST would not hold.
TEST_F(Interpreter, WipeReachesOnlyAuxFilesOfDosShape) {
  for (const char* name : {"A+B.AUX", "Q?.AUX"}) write_file(name, "");
  EXPECT_EQ(run("IF EXIST *.AUX DEL *.AUX "), 0);
  EXPECT_EQ(messages(), "");
  EXPECT_FALSE(exists("A+B.AUX"));
  EXPECT_FALSE(exists("Q?.AUX"));
  for (const char* name : {"PACKAGE.AUX", "tracon.aux", "Sada.Aux", "REZUL0.AUX", "[1];X=Y.AUX", "Q*.AUX"})
    write_file(name, "");
  const char* survivors[] = {"notes.backup.aux", "toolongname.aux", "my file.aux", "ILLUS0.LST",
                             "INPUT.BAU", "DOC/TRACER.BAY"};
  for (const char* name : survivors) write_file(name, "");
  fs::create_directory("KEEP.AUX");

  EXPECT_EQ(run("IF EXIST *.AUX DEL *.AUX "), 0);
  EXPECT_EQ(messages(), "");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    left.push_back(entry.path().lexically_relative(".").string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DOC", "DOC/TRACER.BAY", "ILLUS0.LST", "INPUT.BAU",
                                            "KEEP.AUX", "my file.aux", "notes.backup.aux",
                                            "toolongname.aux"}));
  // Named exactly, a file DOS could not name is deleted like any other.
  EXPECT_EQ(run("DEL NOTES.BACKUP.AUX"), 0);
  EXPECT_FALSE(exists("notes.backup.aux"));
}

TEST_F(Interpreter, DeleteSaysWhatWentWrong) {
  write_file("RECENICE.AUX", "");
  EXPECT_EQ(run("        DEL RECENICE.AUX "), 0);
  EXPECT_FALSE(exists("RECENICE.AUX"));
  EXPECT_EQ(messages(), "");
  write_file("nul", "a host file under a device's name");
  write_file("A.ABC", "");
  // DOS keeps 127 characters of a line: here "DEL A.A".
  const std::string cut_line = std::string(120, ' ') + "DEL A.ABC";

  const struct {
    std::string_view text;
    std::string_view message;
  } failures[] = {
      {"DEL RECENICE.AUX", "File not found - RECENICE.AUX\n"},
      {cut_line, "File not found - A.A\n"},
      {"DEL NUL", "Access denied - NUL\n"},
      {"DEL Con.Aux", "Access denied - Con.Aux\n"},
      {"ERASE *.AUX", "File not found - *.AUX\n"},
      {"DEL DOC\\*.BAY", "File not found - DOC\\*.BAY\n"},
      {"DEL", "Invalid number of parameters\n"},
      {"DEL A.AUX B.AUX", "Invalid number of parameters\n"},
  };
  for (const auto& failure : failures) {
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(failure.text, {out.file(), own_err.file()}), 1) << visible(failure.text);
    EXPECT_EQ(visible(own_err.text()), visible(failure.message)) << visible(failure.text);
  }
  EXPECT_EQ(read_file("nul"), "a host file under a device's name");
  EXPECT_TRUE(exists("A.ABC"));
}

// DOS asks before it deletes every file of a directory, on the console, until the
// answer is Y or N; the end of input counts as N. Declining is no failure.
TEST_F(Interpreter, DeletingEveryFileAsksFirst) {
  const std::string question = "All files in directory will be deleted!\nAre you sure (Y/N)?";
  const struct {
    std::string_view text;
    std::string_view typed;
    bool deleted;
    int questions;
  } cases[] = {
      {"DEL *.*", "y\n", true, 1},
      {"ERASE ????????.???", "N\n", false, 1},
      {"DEL *.???", "maybe\n\n Y\n", true, 3},
      {"DEL *.*", "", false, 1},
      {"DEL *.*", "x", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.text) + " answered " + visible(c.typed));
    write_file("A.AUX", "");
    write_file("KELB", "");
    testing::CapturedStream typed;
    std::fwrite(c.typed.data(), 1, c.typed.size(), typed.file());
    std::fflush(typed.file());
    ::lseek(fileno(typed.file()), 0, SEEK_SET);
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(c.text, {out.file(), own_err.file(), typed.file()}), 0);
    std::string asked;
    for (int i = 0; i < c.questions; ++i) asked += question;
    EXPECT_EQ(visible(own_err.text()), visible(asked));
    EXPECT_EQ(exists("A.AUX"), !c.deleted);
    EXPECT_EQ(exists("KELB"), !c.deleted);
  }
  // Not every file: no question.
  EXPECT_EQ(run("DEL *"), 0);
  EXPECT_TRUE(exists("A.AUX"));
  EXPECT_FALSE(exists("KELB"));
  EXPECT_EQ(run("DEL *.AUX"), 0);
  EXPECT_EQ(messages(), "");
}

TEST_F(Interpreter, RenameGivesTheFileItsNewSpelling) {
  write_file("videoxxx.aux", "picture");
  EXPECT_EQ(run("REN VIDEOXXX.AUX ILLUS0.LST"), 0);
  EXPECT_FALSE(exists("videoxxx.aux"));
  EXPECT_EQ(read_file("ILLUS0.LST"), "picture");
  write_file("DOC/A.BAY", "a");
  EXPECT_EQ(run("RENAME doc\\a.bay B.BAY"), 0);
  EXPECT_EQ(read_file("DOC/B.BAY"), "a");
  // DOS cuts a new name to 8.3, so that no later wipe misses it.
  EXPECT_EQ(run("REN ILLUS0.LST LONGNAME99.AUX"), 0);
  EXPECT_EQ(read_file("LONGNAME.AUX"), "picture");
  EXPECT_EQ(run("REN LONGNAME.AUX SHORT.AUXILIARY"), 0);
  EXPECT_EQ(read_file("SHORT.AUX"), "picture");
  EXPECT_EQ(run("REN SHORT.AUX PLAIN."), 0);
  EXPECT_EQ(read_file("PLAIN"), "picture");
  EXPECT_EQ(messages(), "");
}

TEST_F(Interpreter, RenameRefusesAMissingSourceOrATakenName) {
  write_file("VIDEOXXX.AUX", "new");
  write_file("illus0.lst", "old");
  fs::create_directory("SUB");
  const struct {
    std::string_view text;
    std::string_view message;
  } failures[] = {
      {"REN VIDEOXXX.AUX ILLUS0.LST", "Duplicate file name or file not found - ILLUS0.LST\n"},
      {"REN VIDEOXXX.AUX SUB", "Duplicate file name or file not found - SUB\n"},
      {"REN MISSING.AUX NEW.AUX", "Duplicate file name or file not found - MISSING.AUX\n"},
      {"REN SUB NEW", "Duplicate file name or file not found - SUB\n"},
      {"REN *.AUX *.OLD", "Invalid parameter - *.AUX\n"},
      {"REN VIDEOXXX.AUX SUB\\X.AUX", "Invalid parameter - SUB\\X.AUX\n"},
      {"REN VIDEOXXX.AUX", "Invalid number of parameters\n"},
      // The name cut to 8.3 is the one that must be free.
      {"REN VIDEOXXX.AUX ILLUS0.LSTX", "Duplicate file name or file not found - ILLUS0.LST\n"},
      // A device is no file and its name is taken.
      {"REN VIDEOXXX.AUX NUL", "Duplicate file name or file not found - NUL\n"},
      {"REN VIDEOXXX.AUX lpt1.aux", "Duplicate file name or file not found - lpt1.aux\n"},
      {"REN CON NEW.AUX", "Duplicate file name or file not found - CON\n"},
      // Characters DOS keeps out of names, wherever they stand.
      {"REN VIDEOXXX.AUX A+B.AUX", "Invalid filename or file not found - A+B.AUX\n"},
      {"REN VIDEOXXX.AUX \"A\".AUX", "Invalid filename or file not found - \"A\".AUX\n"},
      {"REN VIDEOXXX.AUX LONGNAME[1].AUX", "Invalid filename or file not found - LONGNAME[1].AUX\n"},
      {"REN VIDEOXXX.AUX A.B.AUX", "Invalid filename or file not found - A.B.AUX\n"},
      {"REN VIDEOXXX.AUX .AUX", "Invalid filename or file not found - .AUX\n"},
      {"REN VIDEOXXX.AUX A|B", "Invalid filename or file not found - A|B\n"},
      {"REN VIDEOXXX.AUX \xC9T\xC9.AUX", "Invalid filename or file not found - \xC9T\xC9.AUX\n"},
  };
  for (const auto& failure : failures) {
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(failure.text, {out.file(), own_err.file()}), 1) << visible(failure.text);
    EXPECT_EQ(visible(own_err.text()), visible(failure.message)) << visible(failure.text);
  }
  EXPECT_EQ(read_file("VIDEOXXX.AUX"), "new");
  EXPECT_EQ(read_file("illus0.lst"), "old");
}

// A link can lead out of the working folder: nothing is created, emptied or renamed
// there through one, and a FIFO never makes the redirection wait.
TEST_F(Interpreter, NothingIsWrittenOrRenamedThroughALinkOutOfTheFolder) {
  char outside_name[] = "/tmp/kcmd-outside-XXXXXX";
  ASSERT_NE(mkdtemp(outside_name), nullptr);
  const fs::path outside = outside_name;
  write_file(outside / "KEEP.TXT", "the user's");
  write_file(outside / "A.AUX", "a");
  fs::create_symlink(outside / "KEEP.TXT", "OUT.AUX");
  fs::create_symlink(outside / "MISSING.AUX", "BROKEN.AUX");
  fs::create_symlink(outside, "SUB");
  ASSERT_EQ(::mkfifo("FIFO.AUX", 0644), 0);
  const struct {
    std::string_view text;
    std::string_view message;
  } refusals[] = {
      {"DIR>OUT.AUX", "File creation error - OUT.AUX\n"},
      {"DIR>BROKEN.AUX", "File creation error - BROKEN.AUX\n"},
      {"DIR>SUB\\NEW.AUX", "File creation error - SUB\\NEW.AUX\n"},
      {"DIR>>OUT.AUX", "File creation error - OUT.AUX\n"},
      {"DIR>FIFO.AUX", "File creation error - FIFO.AUX\n"},
      {"REN SUB\\A.AUX B.AUX", "Access denied - B.AUX\n"},
  };
  for (const auto& refusal : refusals) {
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(refusal.text, {out.file(), own_err.file()}), 1) << visible(refusal.text);
    EXPECT_EQ(visible(own_err.text()), visible(refusal.message)) << visible(refusal.text);
  }
  EXPECT_EQ(read_file(outside / "KEEP.TXT"), "the user's");
  EXPECT_EQ(read_file(outside / "A.AUX"), "a");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(outside)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A.AUX", "KEEP.TXT"}));
  fs::remove_all(outside);
}

// The listing line DOS writes for a file, from the C library's local time of `when`.
std::string listing_line(std::string_view name, std::string_view extension, std::uintmax_t size,
                         std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char line[64];
  std::snprintf(line, sizeof line, "%-8.*s %-3.*s%10ju  %02d-%02d-%02d  %2d:%02d%c\n",
                static_cast<int>(name.size()), name.data(), static_cast<int>(extension.size()),
                extension.data(), size, local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12, local.tm_min,
                local.tm_hour < 12 ? 'a' : 'p');
  return line;
}

void set_change_time(const fs::path& file, std::time_t when) {
  fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

TEST_F(Interpreter, DirWritesTheListingIntoTheRedirectedFile) {
  const std::time_t morning = 1700000000;  // 2023-11-14 22:13:20 UTC
  const std::time_t later = 1703330000;
  write_file("DOC/tracer.bay", "123");
  write_file("DOC/A.BAY", std::string(4096, 'x'));
  write_file("DOC/notes.backup.bay", "");
  write_file("DOC/A.TXT", "");
  fs::create_directory("DOC/SUB.BAY");
  set_change_time("DOC/tracer.bay", morning);
  set_change_time("DOC/A.BAY", later);
  write_file("SADA.AUX", "an earlier, longer listing that must be gone afterwards");

  EXPECT_EQ(run("  DIR>SADA.AUX DOC\\*.BAY "), 0);
  const std::string directory = "C:" + (scratch.path() / "DOC").string();
  std::string expected = "\n Volume in drive C has no label\n Directory of " + directory + "\n\n";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  expected += listing_line("A", "BAY", 4096, later);
  expected += listing_line("TRACER", "BAY", 3, morning);
  expected += "        2 file(s)         4099 bytes\n";
  EXPECT_EQ(visible(read_file("SADA.AUX")), visible(expected));
  EXPECT_EQ(output(), "");
  EXPECT_EQ(messages(), "");
}

TEST_F(Interpreter, DirOfNothingListsTheHeaderAndFileNotFound) {
  fs::create_directory("DOC");
  write_file("sada.aux", "old contents");
  EXPECT_EQ(run("DIR > SADA.AUX DOC\\*.BAY"), 1);
  std::string expected = "\n Volume in drive C has no label\n Directory of C:" +
                         (scratch.path() / "DOC").string() + "\n\nFile not found\n";
  std::replace(expected.begin(), expected.end(), '/', '\\');
  // The listing replaced the file that was there, in its own spelling.
  EXPECT_EQ(visible(read_file("sada.aux")), visible(expected));
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(".")) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"DOC", "sada.aux"}));
  EXPECT_EQ(messages(), "");
}

TEST_F(Interpreter, DirWithoutPatternListsEveryFileDosCouldName) {
  write_file("KELB", "");
  write_file("lose.aux", "");
  write_file("toolongname.aux", "");
  fs::create_directory("DOC");
  EXPECT_EQ(run("DIR"), 0);
  std::vector<std::string> names;
  std::string listing = output();
  for (std::size_t pos = 0, end; (end = listing.find('\n', pos)) != std::string::npos; pos = end + 1) {
    const std::string line = listing.substr(pos, end - pos);
    if (line.size() == 40) names.push_back(line.substr(0, 12));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"KELB        ", "LOSE     AUX"}));
  EXPECT_NE(listing.find("        2 file(s)            0 bytes\n"), std::string::npos) << listing;

  // A directory lists its files; a name without extension lists it with any.
  EXPECT_EQ(run("DIR doc/W"), 1);
  EXPECT_EQ(run("dir LOSE>LIST.TXT"), 0);
  EXPECT_NE(read_file("LIST.TXT").find("\nLOSE     AUX"), std::string::npos);
}

TEST_F(Interpreter, RedirectionEmptiesTheFileBeforeTheCommandRuns) {
  write_file("OUT.TXT", "earlier");
  EXPECT_EQ(run("DEL NOPE.AUX>OUT.TXT"), 1);
  EXPECT_EQ(read_file("OUT.TXT"), "");
  EXPECT_EQ(messages(), "File not found - NOPE.AUX\n");  // messages never go into the file
  EXPECT_EQ(run(">NEW.TXT"), 0);
  EXPECT_TRUE(exists("NEW.TXT"));
  EXPECT_EQ(run("DIR KELB >>NEW.TXT"), 1);
  EXPECT_EQ(run("DIR KELB >>NEW.TXT"), 1);
  const std::string twice = read_file("NEW.TXT");
  EXPECT_EQ(twice.substr(twice.size() / 2), twice.substr(0, twice.size() / 2));
}

TEST_F(Interpreter, MalformedCommandsGetDosMessages) {
  fs::create_directory("SUB");
  // 121 KB of nested conditions, of which the first 127 characters are kept.
  std::string nested_conditions;
  while (nested_conditions.size() < 121 * 1024) nested_conditions += "IF NOT EXIST Q ";
  nested_conditions += "DEL SUB";
  const struct {
    std::string_view text;
    std::string_view message;
  } failures[] = {
      {"IF EXIST LOSE.AUX", "Syntax error\n"},
      {"IF EXIST", "Syntax error\n"},
      {"IF ERRORLEVEL 1 DEL LOSE.AUX", "Syntax error\n"},
      {"DIR >", "Syntax error\n"},
      {"DIR>NODIR\\OUT.TXT", "File creation error - NODIR\\OUT.TXT\n"},
      {"DIR>SUB", "File creation error - SUB\n"},
      {"/C DEL X", "Bad command or file name - /C\n"},
      // The devices this host does not have take nothing, and no file is made for them.
      {"DIR>PRN", "Write fault error writing device PRN\n"},
      {"DIR >lpt1:", "Write fault error writing device LPT1\n"},
      {"DIR>>Com2.Txt", "Write fault error writing device COM2\n"},
      {"DEL X.AUX>AUX", "Write fault error writing device AUX\n"},
      {"DIR>NODIR\\NUL", "File creation error - NODIR\\NUL\n"},
      // A line that DOS cuts in the middle of a condition.
      {nested_conditions, "Syntax error\n"},
  };
  for (const auto& failure : failures) {
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(failure.text, {out.file(), own_err.file()}), 1) << visible(failure.text);
    EXPECT_EQ(visible(own_err.text()), visible(failure.message)) << visible(failure.text);
  }
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(run("  ;, "), 0);
  EXPECT_EQ(output(), "");
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(".")) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"SUB"});
}

// NUL, CON, PRN, AUX, COM1-4 and LPT1-3, with any extension, in any directory, are
// devices: output into NUL is dropped, into CON shows on the console; IF EXIST holds
// for them where their directory is there. No file is made or touched.
TEST_F(Interpreter, DeviceNamesAreDevicesNotFiles) {
  write_file("X.AUX", "");
  fs::create_directory("DOC");
  for (std::string_view text : {"DIR>NUL", "DIR X.AUX >nul.txt", "DIR>>DOC\\Nul", "DIR>NUL:"})
    EXPECT_EQ(run(text), 0) << visible(text);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(run("DIR X.AUX>CON"), 0);
  EXPECT_NE(output().find("\nX        AUX"), std::string::npos) << output();

  EXPECT_EQ(run("IF EXIST NODIR\\NUL DEL X.AUX"), 0);
  EXPECT_EQ(run("IF EXIST PRN IF EXIST doc\\con.txt IF NOT EXIST NUL DEL X.AUX"), 0);
  EXPECT_TRUE(exists("X.AUX"));
  EXPECT_EQ(run("IF EXIST PRN IF EXIST doc\\con.txt IF EXIST NUL DEL X.AUX"), 0);
  EXPECT_FALSE(exists("X.AUX"));
  EXPECT_EQ(run("IF EXIST NUL.* DEL DOC"), 0);  // a wildcard matches files only
  EXPECT_EQ(messages(), "");
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(".")) entries.push_back(entry.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"DOC"});
}

}  // namespace
}  // namespace kcmd
