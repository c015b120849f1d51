// dos_console_run: runs one DOS program under DOSBox with the console link, its screen
// in this terminal and this terminal's keys in its keyboard, as the driver does; for
// the tests and for measuring the link.
//
//   dos_console_run [--bare] [--high] [--times] [--repeat N] [--picture FILE] CONSOLE.COM PROGRAM.COM [DOSBOX]
//
// CONSOLE.COM is the assembled dosbox/dos_side/dos_console.asm; DOSBOX defaults to `dosbox`
// along PATH. The emulator gets a configuration of its own in a scratch folder under
// TMPDIR, headless; its batch file loads the link (--high: into upper memory), starts
// the program between CONSOLE /B and CONSOLE /E and leaves. --bare runs the program
// with neither link nor relay, for comparison. --times writes to standard error how
// long the start, the program and the whole run took; --repeat N runs the program N
// times in the one emulator (--repeat 0: the link loaded, no program). --picture saves
// the program's last graphics screen in FILE, as a PNG. KORVANEL_PICTURES, TERM and
// KITTY_WINDOW_ID choose how graphics are shown, as for the driver (picture_painter.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "dosbox/console/console_channel.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string configuration(const std::string& serial) {
  return "[sdl]\nfullscreen=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[midi]\nmpu401=none\n"
         "mididevice=none\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\n"
         "tandy=off\ndisney=false\n[joystick]\njoysticktype=none\n[serial]\n" +
         serial + "\nserial2=disabled\nserial3=disabled\nserial4=disabled\n[ipx]\nipx=false\n";
}

bool copy_into(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return !error;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  bool bare = false, high = false, times = false;
  int repeat = 1;
  std::string picture;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bare") bare = true;
    else if (arg == "--high") high = true;
    else if (arg == "--times") times = true;
    else if (arg == "--repeat" && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (arg == "--picture" && i + 1 < argc) picture = argv[++i];
    else args.push_back(arg);
  }
  if (args.size() < 2 || args.size() > 3) {
    std::fprintf(stderr, "usage: dos_console_run [--bare] [--high] [--times] CONSOLE.COM PROGRAM.COM [DOSBOX]\n");
    return 2;
  }
  const std::string emulator = args.size() == 3 ? args[2] : "dosbox";
  const char* tmpdir = std::getenv("TMPDIR");
  std::string scratch = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/korvanel-console-XXXXXX";
  if (!::mkdtemp(scratch.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path base = scratch;
  const std::string program = "PROGRAM.COM";  // any file name: DOS loads by content
  fs::create_directory(base / "c");
  fs::create_directory(base / "y");
  fs::create_directory(base / "home");
  if (!copy_into(args[0], base / "y" / "CONSOLE.COM") || !copy_into(args[1], base / "c" / program)) {
    std::fprintf(stderr, "dos_console_run: cannot copy the programs\n");
    fs::remove_all(base);
    return 1;
  }
  std::optional<dosbox::ConsoleChannel> channel;
  if (!bare) channel = dosbox::ConsoleChannel::listen();
  if (!bare && !channel) {
    std::fprintf(stderr, "dos_console_run: no listener on 127.0.0.1\n");
    fs::remove_all(base);
    return 1;
  }
  {
    std::ofstream(base / "dosbox.conf")
        << configuration(bare ? "serial1=disabled" : dosbox::console_serial_line(channel->port()));
    std::string batch = "@echo off\r\n";
    if (!bare) batch += std::string(high ? "lh " : "") + "y:\\console.com\r\n";
    for (int i = 0; i < repeat; ++i) {
      if (!bare) batch += "y:\\console.com /b\r\n";
      batch += "c:\\" + program + "\r\n";
      if (!bare) batch += std::string("y:\\console.com ") + (i + 1 == repeat ? "/e" : "/n") + "\r\n";
    }
    batch += "exit\r\n";
    std::ofstream(base / "y" / "RUN.BAT", std::ios::binary) << batch;
  }

  std::vector<std::string> argv_text{emulator, "-conf", (base / "dosbox.conf").string(),
                                     "-c", "mount c " + (base / "c").string(),
                                     "-c", "mount y " + (base / "y").string(),
                                     "-c", "call y:\\run.bat", "-c", "exit"};
  std::vector<char*> arguments;
  for (std::string& a : argv_text) arguments.push_back(a.data());
  arguments.push_back(nullptr);
  std::vector<std::string> environment_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
        entry.rfind("SDL_AUDIODRIVER=", 0) == 0)
      continue;
    environment_text.push_back(entry);
  }
  environment_text.push_back("HOME=" + (base / "home").string());
  environment_text.push_back("SDL_VIDEODRIVER=dummy");
  environment_text.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> environment;
  for (std::string& e : environment_text) environment.push_back(e.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (base / "dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const Clock::time_point started = Clock::now();
  pid_t pid = 0;
  const int spawn_error = posix_spawnp(&pid, emulator.c_str(), &actions, nullptr, arguments.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::fprintf(stderr, "dos_console_run: cannot start %s\n", emulator.c_str());
    fs::remove_all(base);
    return 1;
  }
  bool reaped = false;
  int status = 0;
  const auto gone = [&] {
    if (!reaped && ::waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    return reaped;
  };

  int result = 0;
  Clock::time_point connected = started, relayed = started;
  if (!bare) {
    if (!channel->accept(std::chrono::seconds(10), pid)) {
      std::fprintf(stderr, "dos_console_run: the emulator did not connect\n");
      result = 1;
    } else {
      connected = Clock::now();
      dosbox::RelayEnd end;
      const auto variable = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
      const dosbox::PictureKind pictures =
          dosbox::picture_kind(variable("KORVANEL_PICTURES"), variable("TERM"), variable("KITTY_WINDOW_ID"));
      dosbox::RelayIo io{0, ::isatty(0) == 1, 1, ::isatty(1) == 1, 2, false};
      io.pictures = pictures;
      if (!picture.empty())
        io.last_picture = [&](const std::string& png) { std::ofstream(picture, std::ios::binary) << png; };
      for (int i = 0; i < repeat && end.why == dosbox::RelayEnd::Why::ended; ++i) end = channel->relay(io, gone);
      relayed = Clock::now();
      if (end.why == dosbox::RelayEnd::Why::interrupted_twice) ::kill(pid, SIGKILL);
      if (end.why != dosbox::RelayEnd::Why::ended) {
        static const char* const why[] = {"ended", "the emulator ended", "the link was lost", "Ctrl-C twice"};
        std::fprintf(stderr, "[relay: %s]\n", why[static_cast<int>(end.why)]);
        result = 1;
      }
      if (end.broken) std::fprintf(stderr, "[ended by Ctrl-C]\n");
    }
  }
  for (int waited = 0; !gone() && waited < 5000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!gone()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  const Clock::time_point finished = Clock::now();
  if (times) {
    std::fprintf(stderr, "start %.3f s, program %.3f s, whole %.3f s\n", seconds(connected - started),
                 seconds(relayed - connected), seconds(finished - started));
  }
  if (result != 0 && std::getenv("DOS_CONSOLE_RUN_LOG")) {
    std::ifstream log(base / "dosbox.log");
    std::fprintf(stderr, "%s[status %#x]\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str(), status);
  }
  std::error_code ignored;
  fs::remove_all(base, ignored);
  return result;
}
