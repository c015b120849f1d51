// Starting a benchmark's child process and measuring it: the wall time until it ended
// and its peak memory, with its output thrown away.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Child {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = 0;
};

// Starts argv[0] with the environment `env`, standard input from `input_file`, output
// to /dev/null, and waits.
inline Child spawn_wait(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::filesystem::path& input_file, const std::filesystem::path& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.empty() ? "/dev/null" : input_file.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  Child child;
  struct rusage usage {};
  wait4(pid, &child.status, 0, &usage);
  child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  child.max_rss_kib = usage.ru_maxrss;
  std::filesystem::current_path(old);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

}  // namespace bench
