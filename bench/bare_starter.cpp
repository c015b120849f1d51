// bare_starter: the baseline of a whole driver run. A process of its own, started like
// the driver, that only starts the given programs one after another with posix_spawn
// and waits for each: nothing of the driver's own work.
//
// Usage: bare_starter BIN_DIR NAME[:ARGUMENT]...
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string bin = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string entry = argv[i];
    const std::size_t colon = entry.find(':');
    const std::string path = bin + "/" + entry.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : entry.substr(colon + 1);
    std::vector<char*> args{const_cast<char*>(path.c_str())};
    if (!argument.empty()) args.push_back(const_cast<char*>(argument.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), environ) != 0) return 1;
    int status;
    waitpid(pid, &status, 0);
  }
  return 0;
}
