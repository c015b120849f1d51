// The emulator's window (KORVANEL_DOSBOX_WINDOW=1) on a real X server (Xvfb), looked
// at and typed into from outside as a user would, with xdotool and ImageMagick's
// import: a whole route of real DOS programs (nasm-built) in one window, the screen
// showing only what the programs drew, a program's last screen kept while the programs
// after it draw nothing, and keys typed into the window reaching the program that
// waits for them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;

#ifdef DOS_WINDOW_COM
const char* const kDosStandinCom = DOS_STANDIN_COM;
const char* const kDosWindowCom = DOS_WINDOW_COM;    // testtools/dos_window.asm
const char* const kDosPictureCom = DOS_PICTURE_COM;  // testtools/console_picture.asm, mode 13h
#else
const char* const kDosStandinCom = nullptr;
const char* const kDosWindowCom = nullptr;
const char* const kDosPictureCom = nullptr;
#endif

// Why the window cannot be tried here, or nothing when it can.
std::string missing_for_window() {
  if (!kDosWindowCom) return "nasm was not found when the tests were built: no DOS programs";
  for (const char* program : {"dosbox", "Xvfb", "xdotool", "import"}) {
    if (!on_path(program))
      return std::string(program) + " is not on PATH (scripts/ensure-packages.sh installs it)";
  }
  return "";
}

// A run that asks for the window on `display` (none when empty), its private folder in
// `tmp`, with nothing of the user's emulator settings.
void ask_for_the_window(RunOptions& options, const fs::path& tmp, const std::string& display) {
  options.env["TMPDIR"] = tmp.string();
  options.env["KORVANEL_DOSBOX_WINDOW"] = "1";
  if (display.empty()) {
    options.env["DISPLAY"] = std::nullopt;
  } else {
    options.env["DISPLAY"] = display;
  }
  for (const char* unset : {"KORVANEL_DOSBOX", "KORVANEL_DOSBOX_CONF", "COMSPEC", "XAUTHORITY"})
    options.env[unset] = std::nullopt;
}

// This process's environment with DISPLAY set to `display`.
std::vector<std::string> environment_with_display(const std::string& display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with("DISPLAY=")) environment.emplace_back(*entry);
  }
  environment.push_back("DISPLAY=" + display);
  return environment;
}

// Runs a program (found on PATH) on `display` and returns its standard output; empty
// when it failed.
std::string output_of(const std::vector<std::string>& argv, const std::string& display) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::vector<std::string> environment = environment_with_display(display);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[65536];
  ssize_t got;
  while (!failed && (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  if (failed || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

// An X server of its own for the test (Xvfb on a display number it picks free), ended
// with the test, or with this process when it is killed. Without -noreset the server
// starts anew whenever its last client leaves, and a client that comes just then is
// refused: DOSBox, which looks at the display and closes it again before it opens its
// window, was refused that way on a busy machine.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return;
    const std::string fd = std::to_string(pipe_ends[1]);
    const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                          "-nolisten", "tcp",        "-noreset", nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(pipe_ends[0]);
      const int null = ::open("/dev/null", O_RDWR);
      for (const int standard : {0, 1, 2}) ::dup2(null, standard);
      ::execvp(argv[0], const_cast<char**>(argv));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    if (pid_ < 0) pid_ = 0;
    // Xvfb writes the display's number once it takes clients.
    std::string number;
    pollfd ready{pipe_ends[0], POLLIN, 0};
    char c;
    while (pid_ && ::poll(&ready, 1, 10000) > 0 && ::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_ends[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"; empty when it did not start

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// The emulator's windows on the display (their ids).
std::vector<std::string> emulator_windows(const std::string& display) {
  std::vector<std::string> ids;
  std::stringstream lines(output_of({"xdotool", "search", "--class", "dosbox"}, display));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// The emulators (processes named dosbox) that the driver, the leader of process group
// `group`, started or that run in its group.
std::vector<pid_t> emulators_in(pid_t group) {
  std::vector<pid_t> emulators;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // ended meanwhile
    // "pid (comm) state ppid pgrp ...": the command's name may hold blanks and parentheses.
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0, process_group = 0;
    rest >> state >> parent >> process_group;
    if (line.substr(open + 1, close - open - 1) == "dosbox" && (parent == group || process_group == group))
      emulators.push_back(std::stoi(name));
  }
  return emulators;
}

void type_key(const std::string& display, const std::string& window, const std::string& key) {
  output_of({"xdotool", "windowfocus", "--sync", window}, display);
  output_of({"xdotool", "key", key}, display);
}

// A window's picture: 8-bit red, green and blue for each pixel, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgb;
};

std::optional<Picture> screenshot(const std::string& display, const std::string& window) {
  const std::string ppm = output_of({"import", "-window", window, "-depth", "8", "ppm:-"}, display);
  std::istringstream in(ppm);
  std::string magic;
  Picture picture;
  int maximum = 0;
  if (!(in >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" || maximum != 255) return {};
  in.get();
  picture.rgb = ppm.substr(static_cast<std::size_t>(in.tellg()));
  if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) return {};
  return picture;
}

// Where the pixels of one kind lie: the smallest box around them, and how many there are.
struct Spread {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom past the last
  long count = 0;
  bool operator==(const Spread&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Spread& spread) {
  return out << spread.count << " pixels in x " << spread.left << ".." << spread.right << ", y " << spread.top
             << ".." << spread.bottom;
}

// Where the pixels lie for which `is_kind(offset)` holds, `offset` being where the
// pixel's bytes start.
template <typename Kind>
Spread spread_where(const Picture& picture, Kind is_kind) {
  Spread spread;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!is_kind((static_cast<std::size_t>(y) * picture.width + x) * 3)) continue;
      spread.left = std::min(spread.left, x);
      spread.top = std::min(spread.top, y);
      spread.right = std::max(spread.right, x + 1);
      spread.bottom = std::max(spread.bottom, y + 1);
      ++spread.count;
    }
  }
  return spread;
}

Spread spread_of(const Picture& picture, bool (*colour)(int r, int g, int b)) {
  const auto* rgb = reinterpret_cast<const unsigned char*>(picture.rgb.data());
  return spread_where(picture, [&](std::size_t at) { return colour(rgb[at], rgb[at + 1], rgb[at + 2]); });
}

// The pixels that differ between two pictures of one size.
Spread differences(const Picture& a, const Picture& b) {
  return spread_where(a, [&](std::size_t at) { return a.rgb.compare(at, 3, b.rgb, at, 3) != 0; });
}

bool magenta(int r, int g, int b) { return r >= 0x80 && g < 0x40 && b >= 0x80; }
bool lit_not_magenta(int r, int g, int b) { return r + g + b > 0x60 && !magenta(r, g, b); }

std::vector<std::string> log_names(const fs::path& log) {
  std::vector<std::string> names;
  std::stringstream lines(fs::exists(log) ? read_file(log) : "");
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// Route 1 with the DOS stand-in under every name but KELB.EXE and ZINFOL.EXE, which are
// the window program in the working directory. The first of them paints its block and
// waits for a key; eight stand-ins later (drawing nothing) the second waits for one.
TEST(DosWindow, OneWindowForTheRouteShowingTheProgramsScreenAndTakingItsKeys) {
  if (const std::string missing = missing_for_window(); !missing.empty()) GTEST_SKIP() << missing;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

  ScratchDir scratch;
  const fs::path work = scratch / "work", bin = scratch / "bin", tmp = scratch / "tmp";
  fs::create_directories(work / "DOC");
  fs::create_directories(bin);
  fs::create_directories(tmp);
  for (const std::string& name : all_sibling_programs()) fs::copy_file(kDosStandinCom, bin / name);
  fs::copy_file(kDosWindowCom, work / "KELB.EXE");
  fs::copy_file(kDosWindowCom, work / "ZINFOL.EXE");
  write_scenario(work, "LANTERMO.EXE * touch DOMAIN.AUX\nDOSKAL.EXE * touch CRTEZ.AUX\n");
  write_file(work / "standin.log", "");

  RunOptions options;
  options.program = korvanel_binary();
  options.working_dir = work;
  options.env["PATH"] = path_with_first(bin);
  ask_for_the_window(options, tmp, display.name());
  options.stdin_mode = Stdin::Bytes;
  options.stdin_bytes = "1\nY\n";
  options.timeout = 120s;

  // The window's id alone would not tell two emulators apart: the X server gives a new
  // client the place, and so the ids, of one that left.
  std::set<pid_t> emulators_seen;
  std::set<std::string> windows_seen;
  std::size_t most_at_once = 0;
  int samples = 0;
  std::optional<Picture> first_wait, second_wait;
  // What the run waits for, in turn; a stage that does not end within the limit ends
  // the run, and so does a second emulator.
  enum class Stage { BeforeFirst, FirstWaits, BeforeSecond, SecondWaits, Done } stage = Stage::BeforeFirst;
  const char* const kWaitingFor[] = {"the three programs before KELB.EXE", "KELB.EXE's screen",
                                     "the key to reach KELB.EXE and eight programs more", "ZINFOL.EXE", ""};
  std::chrono::steady_clock::time_point stage_since = std::chrono::steady_clock::now();
  const auto next = [&](Stage to) {
    stage = to;
    stage_since = std::chrono::steady_clock::now();
  };
  std::string gave_up;
  const auto give_up = [&](pid_t group, const std::string& why) {
    gave_up = why;
    ::kill(-group, SIGKILL);
    return true;
  };
  options.while_running = [&](pid_t group) {
    for (const pid_t emulator : emulators_in(group)) emulators_seen.insert(emulator);
    if (emulators_seen.size() > 1) return give_up(group, "a second emulator started");
    if (stage != Stage::Done && std::chrono::steady_clock::now() - stage_since > 30s)
      return give_up(group, std::string("waited in vain for ") + kWaitingFor[static_cast<int>(stage)]);
    const std::vector<std::string> windows = emulator_windows(display.name());
    ++samples;
    windows_seen.insert(windows.begin(), windows.end());
    most_at_once = std::max(most_at_once, windows.size());
    if (windows.empty()) return false;
    const std::string& window = windows.front();
    const std::size_t logged = log_names(work / "standin.log").size();
    const std::string keys = fs::exists(work / "WINDOW.LOG") ? read_file(work / "WINDOW.LOG") : "";
    switch (stage) {
      case Stage::BeforeFirst:  // TIVOR, MELDOR, TIVOR
        if (logged == 3) next(Stage::FirstWaits);
        break;
      case Stage::FirstWaits:
        // Painted and shown once its line is there; a picture may catch the block half way.
        first_wait = screenshot(display.name(), window);
        if (first_wait && spread_of(*first_wait, magenta).count > 0 &&
            spread_of(*first_wait, lit_not_magenta).count > 0) {
          type_key(display.name(), window, "a");
          next(Stage::BeforeSecond);
        }
        break;
      case Stage::BeforeSecond:  // MELDOR ... BRONSIL
        if (keys == "a" && logged == 11) next(Stage::SecondWaits);
        break;
      case Stage::SecondWaits:
        if (std::chrono::steady_clock::now() - stage_since < 500ms) break;
        second_wait = screenshot(display.name(), window);
        type_key(display.name(), window, "b");
        next(Stage::Done);
        break;
      case Stage::Done:
        break;
    }
    return false;
  };
  const RunResult result = run(options);
  const std::vector<std::string> left_open = emulator_windows(display.name());
  ASSERT_EQ(gave_up, "") << "the run was ended early";

  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(read_file(work / "WINDOW.LOG"), "ab") << "the keys typed into the window did not reach the programs";
  EXPECT_EQ(log_names(work / "standin.log"),
            (std::vector<std::string>{"TIVOR.EXE", "MELDOR.EXE", "TIVOR.EXE", "MELDOR.EXE", "LANTERMO.EXE",
                                      "GORVI.EXE", "BARDIX.EXE", "WELMONT.EXE", "JORPEL.EXE", "YANDER.EXE",
                                      "BRONSIL.EXE", "DOSKAL.EXE", "MELDOR.EXE", "VERNO2.EXE", "PEMRUD.EXE",
                                      "CAVEND.EXE"}));
  // The window is the programs' console: nothing of theirs is on the driver's.
  EXPECT_EQ(result.out.find("Waiting for a key."), std::string::npos) << result;
  EXPECT_EQ(result.err, "");

  EXPECT_GT(samples, 10);
  EXPECT_EQ(emulators_seen.size(), 1u) << "one emulator, and so one window, for the whole run";
  EXPECT_EQ(windows_seen.size(), 1u);
  EXPECT_EQ(most_at_once, 1u);
  EXPECT_EQ(left_open, std::vector<std::string>{}) << "the emulator outlived the run";

  ASSERT_TRUE(first_wait) << "no picture of the window while the first program waited";
  const int cell_width = first_wait->width / 80, cell_height = first_wait->height / 25;
  // The block the program painted, whole and where it painted it: text rows 8-15,
  // columns 20-59.
  EXPECT_EQ(spread_of(*first_wait, magenta),
            (Spread{20 * cell_width, 8 * cell_height, 60 * cell_width, 16 * cell_height,
                    40L * cell_width * 8 * cell_height}));
  // Its one line of text is all the rest of the screen shows, on the top line: the
  // screen was cleared for the first program, and nothing of the emulator's start (its
  // banner, the drives it mounted) or of the server that starts the programs is there.
  const Spread text = spread_of(*first_wait, lit_not_magenta);
  EXPECT_GT(text.count, 0) << "the program's line is not shown";
  EXPECT_LE(text.bottom, cell_height) << "more than the program's own line is on the screen";

  // Eight programs that draw nothing later the screen is still the one the first left.
  ASSERT_TRUE(second_wait) << "no picture of the window while the second program waited";
  ASSERT_EQ(second_wait->rgb.size(), first_wait->rgb.size());
  const Spread changed = differences(*first_wait, *second_wait);
  EXPECT_EQ(changed.count, 0) << "the first program's screen did not stay: " << changed;
}

// In the window a program's output goes to the window, but output the command sends
// into a file still goes into the file, as it does headless.
// A program in a graphics mode draws into the window: a screenshot while it waits for
// its key shows its four bars, side by side, in the BIOS's colours.
TEST(DosWindow, AGraphicsProgramIsSeenInTheWindow) {
  if (const std::string missing = missing_for_window(); !missing.empty()) GTEST_SKIP() << missing;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ScratchDir scratch;
  const fs::path work = scratch / "work";
  fs::create_directories(work);
  fs::create_directories(scratch / "tmp");
  fs::copy_file(kDosPictureCom, work / "PIC.COM");
  RunOptions options;
  options.program = kcmd_binary();
  options.args = {"/c", "PIC"};
  options.working_dir = work;
  ask_for_the_window(options, scratch / "tmp", display.name());
  options.timeout = 60s;
  std::optional<Picture> seen;
  const auto bars = [](const Picture& p) {
    // The bars' middles, on the window's middle line: blue, green, red, white.
    const auto* rgb = reinterpret_cast<const unsigned char*>(p.rgb.data());
    const auto at = [&](int eighth) {
      const std::size_t offset = (static_cast<std::size_t>(p.height / 2) * p.width + p.width * eighth / 8) * 3;
      return std::array<int, 3>{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
    };
    return at(1) == std::array<int, 3>{0, 0, 170} && at(3) == std::array<int, 3>{0, 170, 0} &&
           at(5) == std::array<int, 3>{170, 0, 0} && at(7) == std::array<int, 3>{255, 255, 255};
  };
  options.while_running = [&](pid_t) {
    const std::vector<std::string> windows = emulator_windows(display.name());
    if (windows.empty()) return false;
    if (std::optional<Picture> picture = screenshot(display.name(), windows.front()); picture && bars(*picture)) {
      seen = picture;
      type_key(display.name(), windows.front(), "x");
      return true;
    }
    return false;
  };
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_TRUE(seen.has_value()) << "no screenshot showed the four bars";
}

TEST(DosWindow, OutputIntoAFileGoesIntoTheFile) {
  if (const std::string missing = missing_for_window(); !missing.empty()) GTEST_SKIP() << missing;
  const VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ScratchDir scratch;
  const fs::path work = scratch / "work";
  fs::create_directories(work);
  fs::copy_file(kDosStandinCom, work / "MELDOR.EXE");
  write_scenario(work, "MELDOR.EXE * print written into the file\n");
  write_file(work / "standin.log", "");
  RunOptions options;
  options.program = kcmd_binary();
  options.args = {"/c", "MELDOR.EXE 01 > OUT.TXT"};
  options.working_dir = work;
  fs::create_directories(scratch / "tmp");
  ask_for_the_window(options, scratch / "tmp", display.name());
  options.timeout = 60s;
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(read_file(work / "OUT.TXT"), "written into the file\r\n");
  EXPECT_EQ(result.out, "");
}

// A window asked for where there is no display: SDL would draw the screen as letters
// into the user's terminal, wiping it, and the program's output would be lost; the
// programs run headless instead.
TEST(DosWindow, WithoutADisplayTheProgramsRunHeadless) {
  if (const std::string missing = missing_for_window(); !missing.empty()) GTEST_SKIP() << missing;
  ScratchDir scratch;
  const fs::path work = scratch / "work";
  fs::create_directories(work);
  fs::create_directories(scratch / "tmp");
  fs::copy_file(kDosStandinCom, work / "MELDOR.EXE");
  write_scenario(work, "MELDOR.EXE * print shown on the console\n");
  write_file(work / "standin.log", "");
  RunOptions options;
  options.program = kcmd_binary();
  options.args = {"/c", "MELDOR.EXE 01"};
  options.working_dir = work;
  ask_for_the_window(options, scratch / "tmp", "");
  options.timeout = 60s;
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.out, "shown on the console\n");
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace e2e
