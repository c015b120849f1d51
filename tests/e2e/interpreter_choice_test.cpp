// Which interpreter receives the command texts, and exactly which argv it gets:
// COMSPEC, else command.com in the working directory, then along PATH, else the
// built-in interpreter starting the sibling program directly.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

using Argv = std::vector<std::string>;

const fs::path kArgvDump = ARGV_DUMP_BINARY;

std::vector<Argv> read_calls(const fs::path& log) {
  std::vector<Argv> calls;
  if (!fs::exists(log)) return calls;
  Argv current;
  std::string argument;
  bool in_argument = false;
  for (char c : read_file(log)) {
    if (c == '\0') {
      current.push_back(argument);
      argument.clear();
      in_argument = false;
    } else if (c == '\n' && !in_argument) {
      calls.push_back(current);
      current.clear();
    } else {
      argument += c;
      in_argument = true;
    }
  }
  return calls;
}

class InterpreterChoice : public ::testing::Test {
 protected:
  DriverRun run;
  fs::path log = run.work().parent_path() / "argv.log";

  RunResult run_driver(std::map<std::string, std::optional<std::string>> env) {
    RunOptions options = run.options("0\n");
    options.env["ARGV_DUMP_LOG"] = log.string();
    for (auto& [name, value] : env) options.env[name] = value;
    return e2e::run(options);
  }
};

TEST_F(InterpreterChoice, ComspecGetsSlashCAndTheTextAsItsTwoArguments) {
  const RunResult result = run_driver({{"COMSPEC", kArgvDump.string()}});
  ASSERT_EQ(result.exit_code, 0) << result;
  const std::vector<Argv> calls = read_calls(log);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], (Argv{kArgvDump.string(), "/c", "IF EXIST ILLUS0.LST DEL ILLUS0.LST"}));
  EXPECT_EQ(calls[3], (Argv{kArgvDump.string(), "/c", "   TIVOR.EXE 10 "}));
  EXPECT_EQ(calls[4], (Argv{kArgvDump.string(), "/c", "  MELDOR.EXE 01 "}));
}

TEST_F(InterpreterChoice, CommandComAlongPathWhenComspecIsUnsetOrNoProgram) {
  const fs::path tools = run.work().parent_path() / "tools";
  fs::create_directories(tools);
  fs::create_symlink(kArgvDump, tools / "command.com");
  const std::string path = "/nonexistent:" + tools.string() + ":" + path_with_first(run.bin());
  for (std::optional<std::string> comspec :
       {std::optional<std::string>(), std::optional<std::string>("/nonexistent/command.com"),
        std::optional<std::string>(run.work().string())}) {
    SCOPED_TRACE(comspec.value_or("(unset)"));
    fs::remove(log);
    const RunResult result = run_driver({{"COMSPEC", comspec}, {"PATH", path}});
    const std::vector<Argv> calls = read_calls(log);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3], (Argv{(tools / "command.com").string(), "/c", "   TIVOR.EXE 10 "}));
    // A COMSPEC passed over is said so, once, on standard error; the screen is as ever.
    const std::string why = !comspec ? "" : fs::exists(*comspec) ? ", which is not an executable file" : ", which does not exist";
    EXPECT_EQ(result.err, why.empty() ? "" : "korvanel: COMSPEC names " + *comspec + why +
                                                 "; the commands go to command.com or the built-in interpreter instead\n");
    EXPECT_EQ(result.out, prompt_output());
  }
}

// An interpreter that cannot be started at all (an empty file with the execute bit):
// every command is left undone, as when no interpreter can be started, and one line on
// standard error says why.
TEST_F(InterpreterChoice, AComspecThatCannotBeStartedIsSaidOnce) {
#ifdef KORVANEL_E2E_CROSS_BUILD
  // qemu-user carries posix_spawn's start in a shared address space as a plain fork, so
  // an exec that fails is seen only as the child's status 127, never as a failed start.
  GTEST_SKIP() << "under qemu-user a program that cannot be started shows as one that ended with status 127";
#endif
  const fs::path empty = run.work().parent_path() / "empty-interpreter";
  write_file(empty, "");
  fs::permissions(empty, fs::perms(0755));
  const RunResult result = run_driver({{"COMSPEC", empty.string()}});
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, prompt_output());
  EXPECT_EQ(result.err, "korvanel: the command interpreter " + empty.string() +
                            " cannot be started (Exec format error); no command is carried out\n");
  EXPECT_EQ(read_standin_log(run.work()), std::vector<std::string>{});
}

// The emulator's window asked for where there is no display: said at the start.
TEST_F(InterpreterChoice, AWindowWithoutADisplayIsSaid) {
  const RunResult result = run_driver({{"KORVANEL_DOSBOX_WINDOW", "1"}, {"DISPLAY", std::nullopt}});
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, prompt_output());
  EXPECT_EQ(result.err,
            "korvanel: KORVANEL_DOSBOX_WINDOW asks for a window, but DISPLAY is not set; the DOS programs run in the "
            "terminal instead\n");
  EXPECT_EQ(run_driver({{"KORVANEL_DOSBOX_WINDOW", "0"}, {"DISPLAY", std::nullopt}}).err, "");
}

TEST_F(InterpreterChoice, CommandComInTheWorkingDirectoryComesBeforePath) {
  const fs::path tools = run.work().parent_path() / "tools";
  fs::create_directories(tools);
  fs::create_symlink(kArgvDump, tools / "command.com");
  fs::create_symlink(kArgvDump, run.work() / "command.com");
  run_driver({{"COMSPEC", std::nullopt}, {"PATH", tools.string() + ":" + path_with_first(run.bin())}});
  const std::vector<Argv> calls = read_calls(log);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[4][1], "/c");
  EXPECT_EQ(fs::path(calls[4][0]).parent_path().filename(), "work");
}

TEST_F(InterpreterChoice, BuiltInInterpreterStartsTheSiblingProgramDirectly) {
  const fs::path programs = run.work().parent_path() / "programs";
  fs::create_directories(programs);
  fs::create_symlink(kArgvDump, programs / "TIVOR.EXE");
  fs::create_symlink(kArgvDump, programs / "meldor");  // found for MELDOR.EXE, any case
  const RunResult result =
      run_driver({{"COMSPEC", std::nullopt}, {"PATH", programs.string() + ":/usr/bin:/bin"}});
  ASSERT_EQ(result.exit_code, 0) << result;
  const std::vector<Argv> calls = read_calls(log);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (Argv{(programs / "TIVOR.EXE").string(), "10"}));
  EXPECT_EQ(calls[1], (Argv{(programs / "meldor").string(), "01"}));
  EXPECT_EQ(result.out, prompt_output());
}

}  // namespace
}  // namespace e2e
