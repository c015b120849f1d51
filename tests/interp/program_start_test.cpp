// The interpreter starting programs: these tests copy a small helper program
// (argv_dump) into a scratch working directory under DOS and host names and run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "interp/interpreter.h"
#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::visible;
using testing::write_file;

class ProgramStart : public ::testing::Test {
 protected:
  ProgramStart() {
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
  }
  ~ProgramStart() override {
    if (saved_path_) setenv("PATH", saved_path_->c_str(), 1);
    else unsetenv("PATH");
  }

  void install(const fs::path& as) {
    fs::create_directories(as.parent_path().empty() ? "." : as.parent_path());
    fs::copy_file(KCMD_TEST_ARGV_DUMP, as);
  }
  int run(std::string_view text) { return run_command_text(text, {out.file(), err.file()}); }

  testing::ScratchDirectory scratch;
  testing::CapturedStream out;
  testing::CapturedStream err;

 private:
  std::optional<std::string> saved_path_;
};

TEST_F(ProgramStart, HandsTheTailOverAsArgumentsSplitAtBlanks) {
  install("TIVOR.EXE");
  install("lantermo");
  install("Quimbate.Exe");
  setenv("PATH", "", 1);
  const struct {
    std::string_view text;
    std::string_view output;
  } cases[] = {
      {"   TIVOR.EXE 10 ", "[./TIVOR.EXE]\n[10]\n"},
      {"TIVOR.EXE    00 ", "[./TIVOR.EXE]\n[00]\n"},
      {"LANTERMO.EXE    ", "[./lantermo]\n"},
      {"QUIMBATE.EXE -D", "[./Quimbate.Exe]\n[-D]\n"},
      {"QUIMBATE.EXE  ", "[./Quimbate.Exe]\n"},
      {"quimbate.exe/D a,b", "[./Quimbate.Exe]\n[/D]\n[a,b]\n"},
      {"lantermo", "[./lantermo]\n"},
  };
  for (const auto& c : cases) {
    testing::CapturedStream own_out;
    EXPECT_EQ(run_command_text(c.text, {own_out.file(), err.file()}), 0) << visible(c.text);
    EXPECT_EQ(visible(own_out.text()), visible(c.output)) << visible(c.text);
  }
}

TEST_F(ProgramStart, LooksAlongPathAfterTheWorkingDirectory) {
  install("bin/kelb");
  install("bin/GORVI.EXE");
  install("gorvi");
  setenv("PATH", ("/nonexistent:" + (scratch.path() / "bin").string()).c_str(), 1);
  EXPECT_EQ(run("KELB.EXE             "), 0);
  EXPECT_EQ(run("   GORVI.EXE    "), 0);
  // The DOS name along PATH wins over the host name in the working directory.
  EXPECT_EQ(visible(out.text()), visible("[" + (scratch.path() / "bin/kelb").string() + "]\n[" +
                                         (scratch.path() / "bin/GORVI.EXE").string() + "]\n"));
  EXPECT_EQ(err.text(), "argv_dump: done\nargv_dump: done\n");
}

TEST_F(ProgramStart, RedirectsOnlyStandardOutput) {
  install("BARDIX.EXE");
  EXPECT_EQ(run("  BARDIX.EXE 01 >LIST.TXT"), 0);
  EXPECT_EQ(read_file("LIST.TXT"), "[./BARDIX.EXE]\n[01]\n");
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(), "argv_dump: done\n");
}

// For the driver's run trace: the file a command started, also behind IF EXIST and a
// redirection, and why a DOS program was not run; nothing for a built-in command or a
// program not found.
TEST_F(ProgramStart, TellsWhichFileItStarted) {
  install("bin/GORVI.EXE");
  write_file("BARDIX.EXE", "MZ", fs::perms(0644));  // a DOS program
  write_file("LOSE.AUX", "");
  setenv("PATH", (scratch.path() / "bin").string().c_str(), 1);
  setenv("KORVANEL_DOSBOX", "/no/dosbox", 1);
  const struct {
    std::string_view text;
    std::string started;
  } cases[] = {
      {"   GORVI.EXE    ", (scratch.path() / "bin/GORVI.EXE").string()},
      {"IF EXIST LOSE.AUX GORVI.EXE >LIST.TXT", (scratch.path() / "bin/GORVI.EXE").string()},
      {"  BARDIX.EXE 01 ", "./BARDIX.EXE, a DOS program, not run: no emulator"},
      {"IF EXIST LOSE.AUX DEL LOSE.AUX", ""},
      {"  MELDOR.EXE 01 ", ""},
  };
  for (const auto& c : cases) {
    testing::CapturedStream own_out;
    testing::CapturedStream own_err;
    std::string started;
    process::CommandStreams streams{own_out.file(), own_err.file()};
    streams.program_started = &started;
    run_command_text(c.text, streams);
    EXPECT_EQ(started, c.started) << visible(c.text);
  }
  unsetenv("KORVANEL_DOSBOX");
}

TEST_F(ProgramStart, ReturnsTheProgramsExitCode) {
  write_file("ZINFOL", "#!/bin/sh\nexit 7\n", fs::perms(0755));
  EXPECT_EQ(run("  ZINFOL.EXE    "), 7);
}

TEST_F(ProgramStart, ReportsAProgramNotFoundOrNotRunnable) {
  setenv("PATH", (scratch.path() / "bin").string().c_str(), 1);
  write_file("GORVI.EXE", "\x7F" "ELF", fs::perms(0644));
  write_file("bin/welmont", std::string("MZ\x90\0\3\0\0\0", 8) + "not for this host",
             fs::perms(0755));
  write_file("BARDIX.EXE", "MZ", fs::perms(0644));  // a DOS program, and no emulator
  unsetenv("KORVANEL_DOSBOX");
  const struct {
    std::string_view text;
    std::string_view message;
    const char* emulator = nullptr;  // KORVANEL_DOSBOX
  } failures[] = {
      {"  MELDOR.EXE 01 ", "Bad command or file name - MELDOR.EXE\n"},
      {"SETUP.BAT", "Bad command or file name - SETUP.BAT\n"},
      {"   GORVI.EXE    ", "Cannot execute GORVI.EXE: Permission denied\n"},
      {" WELMONT.EXE    ", "Cannot execute WELMONT.EXE: Exec format error\n"},
      {"  BARDIX.EXE 01 ",
       "Cannot execute BARDIX.EXE: it is a DOS program and no dosbox was found along PATH "
       "(install dosbox, or set KORVANEL_DOSBOX to the emulator)\n"},
      {"  BARDIX.EXE 01 ",
       "Cannot execute BARDIX.EXE: it is a DOS program and KORVANEL_DOSBOX (/no/dosbox) names no "
       "program (install dosbox, or set KORVANEL_DOSBOX to the emulator)\n",
       "/no/dosbox"},
  };
  for (const auto& failure : failures) {
    if (failure.emulator) setenv("KORVANEL_DOSBOX", failure.emulator, 1);
    testing::CapturedStream own_err;
    EXPECT_EQ(run_command_text(failure.text, {out.file(), own_err.file()}), 1) << visible(failure.text);
    EXPECT_EQ(visible(own_err.text()), visible(failure.message)) << visible(failure.text);
  }
  unsetenv("KORVANEL_DOSBOX");
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace kcmd
