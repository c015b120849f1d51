#include "tests/support/e2e.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

#ifndef KORVANEL_BINARY
#define KORVANEL_BINARY ""
#endif
#ifndef KCMD_BINARY
#define KCMD_BINARY ""
#endif
#ifndef KREC_BINARY
#define KREC_BINARY ""
#endif
#ifndef STANDIN_BINARY
#define STANDIN_BINARY ""
#endif
#ifndef DOSBOX_STANDIN_BINARY
#define DOSBOX_STANDIN_BINARY ""
#endif

constexpr std::string_view kStandinStateFiles[] = {"standin.scn", "standin.calls", "standin.log"};

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

[[noreturn]] void throw_errno(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

// A test binary may itself run with a standard stream closed (CI has no standard
// input). A pipe created then could take descriptor 0, 1 or 2 and be lost when the
// child's streams are set up, so those three are kept open.
void keep_standard_descriptors_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) ::close(opened);
    }
  }
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;

  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw_errno("pipe", errno);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

std::vector<std::string> build_environment(
    const std::map<std::string, std::optional<std::string>>& overrides) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::string name(text.substr(0, text.find('=')));
    if (overrides.count(name) == 0) entries.emplace_back(text);
  }
  for (const auto& [name, value] : overrides) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void start_child(const RunOptions& options, const char* program, char** argv,
                              char** envp, int stdin_fd, int out_fd, int err_fd, int report_fd) {
  ::setpgid(0, 0);
  // Dispositions and the signal mask survive exec; the program gets the defaults,
  // whatever this test binary did with SIGPIPE and the rest.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  int error = 0;
  if (::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) error = errno;
  if (!error && options.stdout_file) {
    const int file_fd = ::open(options.stdout_file->c_str(), O_WRONLY);
    if (file_fd < 0 || (file_fd != 1 && ::dup2(file_fd, 1) < 0)) error = errno;
    if (file_fd > 1) ::close(file_fd);
  }
  if (!error) {
    switch (options.stdin_mode) {
      case Stdin::Bytes:
        if (::dup2(stdin_fd, 0) < 0) error = errno;
        break;
      case Stdin::DevNull:
      case Stdin::DevZero: {
        const int null_fd = ::open(options.stdin_mode == Stdin::DevNull ? "/dev/null" : "/dev/zero", O_RDONLY);
        if (null_fd < 0 || (null_fd != 0 && ::dup2(null_fd, 0) < 0)) error = errno;
        if (null_fd > 0) ::close(null_fd);
        break;
      }
      case Stdin::Closed:
        ::close(0);
        break;
    }
  }
  if (!error && options.user &&
      (::setgroups(0, nullptr) != 0 || ::setgid(options.user->gid) != 0 || ::setuid(options.user->uid) != 0)) {
    error = errno;
  }
  if (!error && !options.working_dir.empty() && ::chdir(options.working_dir.c_str()) != 0) {
    error = errno;
  }
  if (!error) {
    ::execve(program, argv, envp);
    error = errno;
  }
  [[maybe_unused]] const ssize_t ignored = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// Reads what is there; returns false at end of file.
bool read_available(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    return false;
  }
}

}  // namespace

const fs::path& korvanel_binary() {
  static const fs::path path = KORVANEL_BINARY;
  return path;
}
const fs::path& kcmd_binary() {
  static const fs::path path = KCMD_BINARY;
  return path;
}
const fs::path& krec_binary() {
  static const fs::path path = KREC_BINARY;
  return path;
}
const fs::path& standin_binary() {
  static const fs::path path = STANDIN_BINARY;
  return path;
}
const fs::path& dosbox_standin_binary() {
  static const fs::path path = DOSBOX_STANDIN_BINARY;
  return path;
}

std::vector<std::string> all_sibling_programs() {
  return {kSiblingPrograms.begin(), kSiblingPrograms.end()};
}

fs::path install_standins(const fs::path& dir, const std::vector<std::string>& names) {
  if (standin_binary().empty()) throw std::runtime_error("the test binary was built without the stand-in");
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  for (const std::string& name : names) {
    fs::remove(bin / name);
#ifdef KORVANEL_E2E_WINDOWS_STANDIN
    // For a Windows driver: the Windows stand-in, copied (wine follows no link to it).
    fs::copy_file(KORVANEL_E2E_WINDOWS_STANDIN, bin / name);
#else
    fs::create_symlink(standin_binary(), bin / name);
#endif
  }
  return bin;
}

std::string path_with_first(const fs::path& dir) {
  const char* path = std::getenv("PATH");
  return path && *path ? dir.string() + ":" + path : dir.string();
}

bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty() && ::access((folder + "/" + std::string(program)).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::string missing_for_dos_runs(bool dos_programs_built) {
  if (!dos_programs_built) return "nasm was not found when the tests were built: no DOS stand-in";
  if (!on_path("dosbox")) return "dosbox is not on PATH (scripts/ensure-packages.sh installs it)";
  return "";
}

void write_scenario(const fs::path& work_dir, std::string_view scenario) {
  write_file(work_dir / "standin.scn", scenario);
}

std::vector<std::string> read_standin_log(const fs::path& work_dir) {
  const fs::path log = work_dir / "standin.log";
  if (!fs::exists(log)) return {};
  return split_lines(read_file(log));
}

std::vector<std::string> read_recorded_commands(const fs::path& log_file) {
  if (!fs::exists(log_file)) return {};
  return split_lines(read_file(log_file));
}

std::vector<std::string> list_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory()) name += '/';
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> list_package_files(const fs::path& dir) {
  std::vector<std::string> names = list_files(dir);
  std::erase_if(names, [](const std::string& name) {
    return std::find(std::begin(kStandinStateFiles), std::end(kStandinStateFiles), name) !=
           std::end(kStandinStateFiles);
  });
  return names;
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RunResult run(const RunOptions& options) {
  // A program that ends without reading all of its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  keep_standard_descriptors_open();

  std::vector<std::string> argv_texts{options.program.string()};
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<std::string> env_texts = build_environment(options.env);
  std::vector<char*> envp = pointers_to(env_texts);

  Pipe in, out, err, report;
  const pid_t pid = ::fork();
  if (pid < 0) throw_errno("fork", errno);
  if (pid == 0) {
    start_child(options, argv_texts[0].c_str(), argv.data(), envp.data(), in.read_end,
                out.write_end, err.write_end, report.write_end);
  }
  ::setpgid(pid, pid);  // also here, so that a kill at once reaches the group
  in.close_read();
  out.close_write();
  err.close_write();
  report.close_write();

  int start_error = 0;
  while (::read(report.read_end, &start_error, sizeof start_error) < 0 && errno == EINTR) {
  }
  if (start_error != 0) {
    ::waitpid(pid, nullptr, 0);
    throw_errno("cannot start " + options.program.string(), start_error);
  }

  if (options.stdin_mode != Stdin::Bytes || options.stdin_bytes.empty()) in.close_write();
  if (in.write_end >= 0) ::fcntl(in.write_end, F_SETFL, O_NONBLOCK);
  ::fcntl(out.read_end, F_SETFL, O_NONBLOCK);
  ::fcntl(err.read_end, F_SETFL, O_NONBLOCK);

  RunResult result;
  std::size_t stdin_written = 0;
  int status = 0;
  rusage usage{};
  bool reaped = false;
  // The time limits only guard against a hang; the driver and kcmd of a cross build
  // run under an emulator (KORVANEL_E2E_CROSS_BUILD) several times slower, so their
  // limits stretch with them.
#ifdef KORVANEL_E2E_CROSS_BUILD
  const bool emulated = options.program == korvanel_binary() || options.program == kcmd_binary();
#else
  const bool emulated = false;
#endif
  const auto deadline = std::chrono::steady_clock::now() + options.timeout * (emulated ? 6 : 1);
  const auto kill_group = [&] { ::kill(-pid, SIGKILL); };

  bool watching = static_cast<bool>(options.while_running);
  for (;;) {
    if (!reaped) {
      const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
      reaped = done == pid;
    }
    if (watching && !reaped) watching = !options.while_running(pid);
    if (reaped && out.read_end < 0 && err.read_end < 0) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The program, or something it started that still holds its output, ran too long.
      result.timed_out = true;
      kill_group();
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    if (out.read_end >= 0) fds[count++] = {out.read_end, POLLIN, 0};
    if (err.read_end >= 0) fds[count++] = {err.read_end, POLLIN, 0};
    if (in.write_end >= 0) fds[count++] = {in.write_end, POLLOUT, 0};
    const int wait_ms = static_cast<int>(std::min<long long>(left.count(), reaped ? left.count() : 20));
    if (::poll(fds, count, wait_ms) < 0 && errno != EINTR) throw_errno("poll", errno);
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out.read_end) {
        if (!read_available(out.read_end, result.out)) out.close_read();
      } else if (fds[i].fd == err.read_end) {
        if (!read_available(err.read_end, result.err)) err.close_read();
      } else if (fds[i].fd == in.write_end) {
        const ssize_t put = (fds[i].revents & POLLOUT)
                                ? ::write(in.write_end, options.stdin_bytes.data() + stdin_written,
                                          options.stdin_bytes.size() - stdin_written)
                                : -1;
        if (put > 0) stdin_written += static_cast<std::size_t>(put);
        if ((put < 0 && errno != EAGAIN && errno != EINTR) ||
            stdin_written == options.stdin_bytes.size()) {
          in.close_write();
        }
      }
    }
  }

  in.close_write();
  if (!reaped) {
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
  }
  result.peak_memory_kb = usage.ru_maxrss;
  // What the killed group wrote before it ended; its pipes close as its members die.
  const auto drain_until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while ((out.read_end >= 0 || err.read_end >= 0) && std::chrono::steady_clock::now() < drain_until) {
    pollfd fds[2];
    nfds_t count = 0;
    if (out.read_end >= 0) fds[count++] = {out.read_end, POLLIN, 0};
    if (err.read_end >= 0) fds[count++] = {err.read_end, POLLIN, 0};
    ::poll(fds, count, 50);
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      std::string& into = fds[i].fd == out.read_end ? result.out : result.err;
      if (!read_available(fds[i].fd, into)) {
        if (fds[i].fd == out.read_end) out.close_read(); else err.close_read();
      }
    }
  }

  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::optional<HostUser> unprivileged_user() {
  const passwd* account = ::getpwnam("nobody");
  if (!account || account->pw_uid == 0) return std::nullopt;
  return HostUser{account->pw_uid, account->pw_gid};
}

void hand_over(const fs::path& tree, const HostUser& user) {
  const auto give = [&](const fs::path& path) {
    if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw_errno("chown " + path.string(), errno);
  };
  give(tree);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) give(entry.path());
}

TreeSnapshot snapshot_tree(const fs::path& root) {
  TreeSnapshot snapshot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    EntryState state;
    const fs::file_status status = entry.symlink_status();
    state.permissions = status.permissions();
    if (fs::is_symlink(status)) {
      state.kind = EntryState::Kind::Symlink;
      state.bytes = fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      state.kind = EntryState::Kind::Directory;
    } else if (fs::is_regular_file(status)) {
      state.kind = EntryState::Kind::File;
      state.bytes = read_file(entry.path());
      state.modified = fs::last_write_time(entry.path());
    }
    // Lexically: a symlink names its own entry, not what it points to.
    snapshot.emplace(entry.path().lexically_relative(root).string(), std::move(state));
  }
  return snapshot;
}

bool copy_tree_exactly(const fs::path& from, const fs::path& to) {
  fs::create_directory(to);
  // Folders get their times back last, after everything in them was made.
  std::vector<std::pair<fs::path, fs::path>> folders{{from, to}};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / entry.path().lexically_relative(from);
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      fs::copy_symlink(entry.path(), target);
      continue;
    }
    if (fs::is_directory(status)) {
      fs::create_directory(target);
      folders.emplace_back(entry.path(), target);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(entry.path(), target);
    } else if (fs::is_fifo(status)) {
      if (::mkfifo(target.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + target.string());
    } else {
      fs::remove_all(to);
      return false;
    }
    fs::permissions(target, status.permissions());
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    fs::permissions(it->second, fs::status(it->first).permissions());
    fs::last_write_time(it->second, fs::last_write_time(it->first));
  }
  return true;
}

std::vector<std::string> tree_differences(const TreeSnapshot& before, const TreeSnapshot& after) {
  std::vector<std::string> differences;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      differences.push_back("gone: " + path);
      continue;
    }
    if (now->second.kind != state.kind) differences.push_back("changed kind: " + path);
    if (now->second.permissions != state.permissions) differences.push_back("changed permissions: " + path);
    if (now->second.bytes != state.bytes) differences.push_back("changed contents: " + path);
    if (now->second.modified != state.modified) differences.push_back("changed modification time: " + path);
  }
  for (const auto& [path, state] : after) {
    if (before.count(path) == 0) differences.push_back("new: " + path);
  }
  return differences;
}

std::string show_texts(const std::vector<std::string>& texts) {
  if (texts.empty()) return "  (none)\n";
  std::string shown;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    shown += "  [" + std::to_string(i) + "] " + visible(texts[i]) + "\n";
  }
  return shown;
}

::testing::AssertionResult same_texts(const std::vector<std::string>& actual,
                                      const std::vector<std::string>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t first = 0;
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) ++first;
  return ::testing::AssertionFailure()
         << "texts differ from [" << first << "] on (a blank shows as \u00b7)\nactual:\n"
         << show_texts(actual) << "expected:\n" << show_texts(expected);
}

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  out << "exit code " << result.exit_code << ", signal " << result.signal
      << (result.timed_out ? ", timed out" : "") << "\nstdout: " << visible(result.out)
      << "\nstderr: " << visible(result.err);
  return out;
}

}  // namespace e2e
