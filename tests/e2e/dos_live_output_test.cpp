// DOS programs whose output is captured (into a pipe or a file), through kcmd and the
// real emulator: each line comes when the program writes it, not when it ends; and a
// program waiting for one particular key at the end of its input is ended instead of
// spinning for ever on the end of file DOS answers.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/dos_package.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

#ifdef DOS_LINES_LATER_COM
const char* const kLinesLaterCom = DOS_LINES_LATER_COM;  // testtools/dos_lines_later.asm
const char* const kWaitKeyCom = DOS_WAIT_KEY_COM;        // testtools/dos_wait_key.asm
#else
const char* const kLinesLaterCom = nullptr;
const char* const kWaitKeyCom = nullptr;
#endif

#define SKIP_WITHOUT_DOSBOX()                                                                         \
  if (const std::string missing = missing_for_dos_runs(kLinesLaterCom != nullptr); !missing.empty()) \
  GTEST_SKIP() << missing

struct Line {
  std::string stream;  // "out" or "err"
  std::string text;
  double at;  // seconds since kcmd started
};

// Runs kcmd with `args` in the package's working directory, input from /dev/null,
// errors into a pipe and output into a pipe or (into_file) a file; the lines as they
// came, each timed when it was first seen, and the time kcmd ended.
std::vector<Line> timed_lines(const DosPackage& package, const std::vector<std::string>& args, bool into_file,
                              double& ended_at) {
  const fs::path out_file = package.scratch("out.txt");
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (into_file)
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  for (const int end : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, end);
  std::vector<std::string> env_strings;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    if (!entry.starts_with("KORVANEL_") && !entry.starts_with("TMPDIR=") && !entry.starts_with("DISPLAY=") &&
        !entry.starts_with("PATH="))
      env_strings.push_back(entry);
  }
  env_strings.push_back("TMPDIR=" + package.tmp().string());
  env_strings.push_back("DISPLAY=:97");
  env_strings.push_back("PATH=" + path_with_first(package.bin()));
  std::vector<char*> argv{const_cast<char*>(kcmd_binary().c_str())}, envp;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const fs::path old = fs::current_path();
  fs::current_path(package.work());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  fs::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) return {};
  const auto since_start = [&] { return Seconds(std::chrono::steady_clock::now() - start).count(); };

  std::vector<Line> lines;
  std::string pending[2];
  std::size_t file_seen = 0;
  const auto take = [&](int which, std::string_view bytes) {
    pending[which] += bytes;
    for (std::size_t end; (end = pending[which].find('\n')) != std::string::npos;) {
      lines.push_back({which == 0 ? "out" : "err", pending[which].substr(0, end), since_start()});
      pending[which].erase(0, end + 1);
    }
  };
  bool out_open = !into_file, err_open = true;
  close(into_file ? out_pipe[0] : -1);
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while ((out_open || err_open) && std::chrono::steady_clock::now() < limit) {
    pollfd ready[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    poll(ready, 2, 10);
    char buffer[4096];
    for (int which = 0; which < 2; ++which) {
      if (!(ready[which].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(ready[which].fd, buffer, sizeof buffer);
      if (got > 0) take(which, std::string_view(buffer, static_cast<std::size_t>(got)));
      else (which == 0 ? out_open : err_open) = false;
    }
    if (into_file) {
      std::ifstream file(out_file, std::ios::binary);
      const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (contents.size() > file_seen) take(0, std::string_view(contents).substr(file_seen));
      file_seen = std::max(file_seen, contents.size());
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ended_at = since_start();
  if (!into_file) close(out_pipe[0]);
  close(err_pipe[0]);
  return lines;
}

// Each line a second after the last, by each of DOS's ways of writing (the program's own
// waits), and the end a second after the last line: none held until the program ended.
TEST(DosPrograms, CapturedOutputComesAsItIsWritten) {
  SKIP_WITHOUT_DOSBOX();
  for (const bool into_file : {false, true}) {
    SCOPED_TRACE(into_file ? "into a file" : "into a pipe");
    DosPackage package;
    fs::copy_file(kLinesLaterCom, package.work() / "LATER.COM");
    double ended_at = 0;
    const std::vector<Line> lines = timed_lines(package, {"/c", "LATER.COM"}, into_file, ended_at);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"out", "one"}, {"out", "two"}, {"err", "err"}, {"out", "three"}};
    ASSERT_EQ(lines.size(), expected.size());
    double last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i].text);
      EXPECT_EQ(lines[i].stream, expected[i].first);
      EXPECT_EQ(lines[i].text, expected[i].second);
      // A second after the last; a line held would come with the next one. Half a
      // second leaves room for a busy machine delaying one of them.
      if (last >= 0) {
        EXPECT_GT(lines[i].at - last, 0.5);
      }
      last = lines[i].at;
    }
    EXPECT_GT(ended_at - last, 0.5) << "the last line came only at the end";
  }
}

// At the end of its input a program asking for Y again and again is ended, with the
// exit code 255 and a line on its errors; with a Y in its input it ends by itself, the
// other keys passed over.
TEST(DosPrograms, AProgramWaitingForAKeyAtTheEndOfItsInputIsEnded) {
  SKIP_WITHOUT_DOSBOX();
  const struct {
    const char* what;
    const char* tail;
    const char* input;
    int exit_code;
    const char* out;
    const char* err;
  } cases[] = {
      {"BIOS reads, no input", "B", "", 255, "Continue (Y/N)? ",
       "Ended WAITY.COM: it kept asking for keys after the end of its input (exit code 255)\n"},
      {"DOS reads, input that ends without Y", "D", "nq\n", 255, "Continue (Y/N)? ",
       "Ended WAITY.COM: it kept asking for keys after the end of its input (exit code 255)\n"},
      {"BIOS reads, a Y after other keys", "B", "nqy", 0, "Continue (Y/N)? yes\n", ""},
      {"DOS reads, a Y after other keys", "D", "nqY", 0, "Continue (Y/N)? yes\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DosPackage package;
    fs::copy_file(kWaitKeyCom, package.work() / "WAITY.COM");
    RunOptions options = package.options(c.input);
    options.program = kcmd_binary();
    options.args = {"/c", std::string("WAITY.COM ") + c.tail};
    options.timeout = 30s;
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = run(options);
    ASSERT_TRUE(result.exited()) << result;
    EXPECT_EQ(result.exit_code, c.exit_code) << result;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

}  // namespace
}  // namespace e2e
