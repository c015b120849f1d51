// The standalone interpreter program, started as the driver starts COMSPEC:
// argv = {kcmd, "/c", command text}.
#include <gtest/gtest.h>

#include <csignal>

#include "process/process.h"
#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

using testing::visible;

class KcmdProgram : public ::testing::Test {
 protected:
  int kcmd(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KCMD_TEST_KCMD);
    return process::spawn_and_wait(KCMD_TEST_KCMD, arguments, out.file(), err.file());
  }
  // Through env(1), to give the interpreter a PATH of its own; on Windows, which has no
  // env(1), by this process's own PATH, which the child inherits.
  int kcmd_with_path(const std::string& path, const std::string& text) {
#ifdef _WIN32
    const std::string before = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::_putenv_s("PATH", path.c_str());
    const int status = kcmd({"/c", text});
    ::_putenv_s("PATH", before.c_str());
    return status;
#else
    return process::spawn_and_wait("/usr/bin/env", {"env", "PATH=" + path, KCMD_TEST_KCMD, "/c", text},
                          out.file(), err.file());
#endif
  }

  testing::ScratchDirectory scratch;
  testing::CapturedStream out;
  testing::CapturedStream err;
};

TEST_F(KcmdProgram, CarriesOutTheCommandTextAfterSlashC) {
  testing::write_file("lose.aux", "");
  EXPECT_EQ(kcmd({"/c", "IF EXIST LOSE.AUX DEL LOSE.AUX"}), 0);
  EXPECT_FALSE(testing::exists("lose.aux"));
  EXPECT_EQ(kcmd({"/C", "  DIR>SADA.AUX DOC\\*.BAY "}), 1);
  EXPECT_NE(testing::read_file("SADA.AUX").find("File not found\n"), std::string::npos);
  EXPECT_EQ(kcmd({"/c", "DEL", "SADA.AUX"}), 0);  // words after /c joined as on a DOS line
  EXPECT_FALSE(testing::exists("SADA.AUX"));
  EXPECT_EQ(kcmd({"/c", "DEL LOSE.AUX"}), 1);
  EXPECT_EQ(err.text(), "File not found - LOSE.AUX\n");
}

#ifndef _WIN32
TEST_F(KcmdProgram, StartsProgramsAndPassesTheirEnding) {
  std::filesystem::copy_file(KCMD_TEST_ARGV_DUMP, "tivor");
  testing::write_file("bin/zinfol", "#!/bin/sh\nexit 5\n", std::filesystem::perms(0755));
  testing::write_file("bin/dosKal", "#!/bin/sh\nkill -INT $$\n", std::filesystem::perms(0755));
  const std::string bin = (scratch.path() / "bin").string();
  EXPECT_EQ(kcmd_with_path(bin, "   TIVOR.EXE 10 "), 0);
  EXPECT_EQ(visible(out.text()), visible("[./tivor]\n[10]\n"));
  EXPECT_EQ(kcmd_with_path(bin, "  ZINFOL.EXE    "), 5);
  // A program ended by Ctrl-C ends the interpreter the same way.
  EXPECT_EQ(kcmd_with_path(bin, "  DOSKAL.EXE    "), 0x100 | SIGINT);
  // Any other signal too, but SIGKILL: kcmd never ends itself by it, which would pass
  // for kcmd killed outright; it ends with the status a shell gives such a program.
  testing::write_file("bin/termo", "#!/bin/sh\nkill -TERM $$\n", std::filesystem::perms(0755));
  testing::write_file("bin/lossa", "#!/bin/sh\nkill -KILL $$\n", std::filesystem::perms(0755));
  EXPECT_EQ(kcmd_with_path(bin, "TERMO.EXE"), 0x200 | SIGTERM);
  EXPECT_EQ(kcmd_with_path(bin, "LOSSA.EXE"), 128 + SIGKILL);
  EXPECT_EQ(kcmd_with_path(bin, "  MELDOR.EXE 05 "), 1);
  EXPECT_EQ(err.text(), "argv_dump: done\nBad command or file name - MELDOR.EXE\n");
}
#else
// The same on Windows: the programs are Windows programs (copies of argv_dump.exe, told
// their exit code), found along PATH by their DOS names; one ended by Ctrl-C
// (STATUS_CONTROL_C_EXIT) ends kcmd by Ctrl-C too.
TEST_F(KcmdProgram, StartsProgramsAndPassesTheirEnding) {
  std::filesystem::create_directories("bin");
  std::filesystem::copy_file(KCMD_TEST_ARGV_DUMP, "TIVOR.EXE");
  for (const char* name : {"bin/ZINFOL.EXE", "bin/DOSKAL.EXE"})
    std::filesystem::copy_file(KCMD_TEST_ARGV_DUMP, name);
  const std::string bin = (scratch.path() / "bin").string();
  const auto with_exit_code = [&](const char* code, const std::string& text) {
    ::_putenv_s("ARGV_DUMP_EXIT", code);
    const int status = kcmd_with_path(bin, text);
    ::_putenv_s("ARGV_DUMP_EXIT", "");
    return status;
  };
  EXPECT_EQ(with_exit_code("0", "   TIVOR.EXE 10 "), 0);
  // A Windows program's own standard output is in text mode: CR LF.
  EXPECT_EQ(visible(out.text()), visible("[.\\TIVOR.EXE]\r\n[10]\r\n"));
  EXPECT_EQ(with_exit_code("5", "  ZINFOL.EXE    "), 5);
  EXPECT_EQ(with_exit_code("0xC000013A", "  DOSKAL.EXE    "), 0x100 | SIGINT);
  EXPECT_EQ(with_exit_code("0", "  MELDOR.EXE 05 "), 1);
  EXPECT_NE(err.text().find("Bad command or file name - MELDOR.EXE\n"), std::string::npos);
}
#endif

TEST_F(KcmdProgram, ExplainsHowToStartItWithoutSlashCAndText) {
  const std::string usage =
      "usage: kcmd /c command-text\n"
      "Carries out one command text as the DOS command interpreter does.\n";
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"/c"},
                                std::vector<std::string>{"DEL", "X.AUX"},
                                std::vector<std::string>{"/k", "DEL X.AUX"},
                                std::vector<std::string>{"--help", "DEL X.AUX"}}) {
    testing::CapturedStream own_err;
    std::vector<std::string> argv{KCMD_TEST_KCMD};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(process::spawn_and_wait(KCMD_TEST_KCMD, argv, out.file(), own_err.file()), 1);
    EXPECT_EQ(own_err.text(), usage);
  }
  EXPECT_EQ(out.text(), "");
}

// Only the first argument can be an option: one beginning with "-" that is not --help,
// -h or --version is mistyped (a Unix shell's -c for /c among them) and carries nothing
// out; what follows /c is command text, dashes and all.
TEST_F(KcmdProgram, AMistypedOptionIsOneLineWithStatusTwo) {
  testing::write_file("LOSE.AUX", "");
  for (const char* option : {"--verison", "-c", "-", "--"}) {
    testing::CapturedStream own_err;
    EXPECT_EQ(process::spawn_and_wait(KCMD_TEST_KCMD, {KCMD_TEST_KCMD, option, "DEL LOSE.AUX"}, out.file(),
                                      own_err.file()),
              2);
    EXPECT_EQ(own_err.text(), std::string("kcmd: unknown option ") + option +
                                  "; usage: kcmd /c command-text (see kcmd --help)\n");
  }
  EXPECT_TRUE(testing::exists("LOSE.AUX"));
  EXPECT_EQ(kcmd({"/c", "-x"}), 1);
  EXPECT_EQ(err.text(), "Bad command or file name - -x\n");
  EXPECT_EQ(out.text(), "");
}

}  // namespace
}  // namespace kcmd
