// The console link through the real emulator: nasm-built DOS programs run by
// dos_console_run under DOSBox, in a real terminal (tmux) or with piped input; what the
// pane shows while they run and after, and what reaches them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string program(const char* name) { return std::string(CONSOLE_PROGRAMS) + "/" + name + ".com"; }

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

bool installed(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = (fs::temp_directory_path() / "console-link-XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A tmux server of the test's own, with one session "t" running `command`; with
// `bytes`, every byte the command writes to the terminal is kept in that file.
class Pane {
 public:
  Pane(const fs::path& folder, const std::string& command, const fs::path& bytes = {}, int columns = 100,
       int rows = 30)
      : socket_(folder / "tmux.sock") {
    const fs::path go = folder / "go";
    const std::string wait = bytes.empty() ? "" : "while [ ! -e " + go.string() + " ]; do sleep 0.05; done; ";
    start("new-session -d -s t -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
          shell_quoted(wait + command + "; echo \"[exit $?]\"; sleep 60"));
    if (bytes.empty()) return;
    tmux("pipe-pane -t t -O " + shell_quoted("cat >> " + shell_quoted(bytes.string())));
    std::ofstream{go};
  }
  ~Pane() { tmux("kill-server"); }

  // The screen as tmux keeps it, its colours as SGR sequences.
  std::string captured_with_colours() const {
    const fs::path shown = socket_.parent_path() / "pane-e.txt";
    tmux("capture-pane -e -p -t t > " + shell_quoted(shown.string()));
    return read_all(shown);
  }

  // The screen and up to `history` lines above it.
  std::string screen(int history = 100) const {
    const fs::path shown = socket_.parent_path() / "pane.txt";
    tmux("capture-pane -p -t t -S -" + std::to_string(history) + " > " + shell_quoted(shown.string()));
    return read_all(shown);
  }
  // Waits until the pane shows `text`; returns the pane.
  std::string wait_for(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(15)) const {
    std::string shown;
    for (const Clock::time_point end = Clock::now() + limit; Clock::now() < end;) {
      shown = screen();
      if (shown.find(text) != std::string::npos) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << shown;
    return shown;
  }
  void keys(const std::string& keys) const { tmux("send-keys -t t " + keys); }
  void resize(int columns, int rows) const {
    tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

 private:
  std::string command_for(const std::string& arguments) const {
    return "tmux -S " + shell_quoted(socket_.string()) + " -f /dev/null " + arguments;
  }
  void tmux(const std::string& arguments) const {
    const std::string command = command_for(arguments);
    if (std::system(command.c_str()) != 0 && arguments != "kill-server") ADD_FAILURE() << command;
  }
  // On a loaded machine a new tmux server now and then ends before its first client
  // hears from it ("server exited unexpectedly"): the start is tried again.
  void start(const std::string& arguments) const {
    for (int attempt = 1; attempt < 3; ++attempt) {
      if (std::system(command_for(arguments).c_str()) == 0) return;
      std::system((command_for("kill-server") + " 2>/dev/null").c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    tmux(arguments);
  }
  fs::path socket_;
};

// Where `bytes`, written to a terminal, hold anything but what the terminal painter
// sends: UTF-8 text (no C1 controls), CR, LF, and the sequences CUU and CUF (ESC [ n A,
// ESC [ n C), EL (ESC [ K), SGR of the PC's colours (ESC [ 0;... m), the cursor shown
// or hidden (ESC [ ? 25 h/l) and its shape (ESC [ n SP q). npos when nothing else.
std::size_t first_foreign_byte(const std::string& bytes) {
  const auto digits = [&](std::size_t& at) {
    const std::size_t from = at;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
    return at - from;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\r' || byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      ++at;
    } else if (byte == 0x1B) {
      std::size_t next = at + 1;
      if (next >= bytes.size() || bytes[next++] != '[') return at;
      if (bytes.compare(next, 4, "?25h") == 0 || bytes.compare(next, 4, "?25l") == 0) {
        at = next + 4;
        continue;
      }
      if (bytes.compare(next, 2, "0;") == 0 || bytes.compare(next, 2, "0m") == 0) {  // SGR from the reset
        ++next;
        while (next < bytes.size() && bytes[next] == ';') {
          ++next;
          if (digits(next) == 0) return at;
        }
        if (next >= bytes.size() || bytes[next] != 'm') return at;
        at = next + 1;
        continue;
      }
      const std::size_t count = digits(next);
      if (next >= bytes.size()) return at;
      if (count == 1 && bytes.compare(next, 2, " q") == 0) {
        at = next + 2;
        continue;
      }
      const char final = bytes[next];
      if (!((final == 'K' && count == 0) || ((final == 'A' || final == 'C') && count > 0))) return at;
      at = next + 1;
    } else if (byte >= 0xC2 && byte <= 0xEF) {  // UTF-8 of two or three bytes, as code page 437 needs
      const std::size_t length = byte < 0xE0 ? 2 : 3;
      if (at + length > bytes.size()) return at;
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80) return at;
      }
      if (byte == 0xC2 && static_cast<unsigned char>(bytes[at + 1]) < 0xA0) return at;  // a C1 control
      at += length;
    } else {
      return at;
    }
  }
  return std::string::npos;
}

class ConsoleLink : public testing::Test {
 protected:
  void SetUp() override {
    if (!*CONSOLE_PROGRAMS) GTEST_SKIP() << "nasm was not found when the tests were built: no DOS programs to run";
    if (!installed("dosbox")) GTEST_SKIP() << "dosbox is not installed";
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  }
  std::string run_command(const char* name) const {
    return "cd " + shell_quoted(scratch_.path().string()) + " && TMPDIR=" + shell_quoted(scratch_.path().string()) +
           " " + shell_quoted(DOS_CONSOLE_RUN) + " " + shell_quoted(program("dos_console")) + " " +
           shell_quoted(program(name));
  }
  ScratchFolder scratch_;
};

TEST_F(ConsoleLink, TypedAnswersReachALineReadAndTheQuestionShowsWhileItWaits) {
  Pane pane(scratch_.path(), run_command("console_ask"));
  pane.wait_for("What is your name?");
  const Clock::time_point typed = Clock::now();
  pane.keys("A");
  pane.wait_for("What is your name? A");
  const double echo = std::chrono::duration<double>(Clock::now() - typed).count();
  pane.keys("lice Enter");
  pane.wait_for("And again:");
  pane.keys("BSpace x BSpace again Enter");  // Backspace at the start of the line edits nothing
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("What is your name? Alice\nHello, Alice!\nAnd again: again\nRead 07 bytes.\n"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find("[exit 0]"), std::string::npos) << screen;
  RecordProperty("key_to_echo_seconds", std::to_string(echo));
  std::printf("a key to its echo in the pane: %.3f s\n", echo);
}

TEST_F(ConsoleLink, VideoMemoryShowsAndAKeyReachesTheBiosAndTheLastScreenStays) {
  Pane pane(scratch_.path(), run_command("console_video"));
  std::string screen = pane.wait_for("DIRECT VIDEO: press a key");
  EXPECT_EQ(screen.find("scan code"), std::string::npos);
  pane.keys("F1");
  screen = pane.wait_for("[exit ");
  const std::size_t banner = screen.find("          DIRECT VIDEO: press a key\n");
  const std::size_t key = screen.find("          scan code 3B\n");
  EXPECT_NE(banner, std::string::npos) << screen;
  EXPECT_NE(key, std::string::npos) << screen;
  EXPECT_LT(banner, key);
  EXPECT_LT(key, screen.find("[exit 0]")) << "the driver goes on below the program's last screen";
}

TEST_F(ConsoleLink, ProgressLinesAppearWhileTheProgramRuns) {
  Pane pane(scratch_.path(), run_command("console_progress"));
  // A line every 0.22 s: each must show before the next is written.
  Clock::time_point previous = Clock::now();
  double longest_gap = 0;
  for (int i = 1; i <= 10; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "progress %02d", i);
    const std::string screen = pane.wait_for(line);
    if (i < 10) {
      EXPECT_EQ(screen.find("done"), std::string::npos) << "progress " << i << " came only at the end";
    }
    const Clock::time_point now = Clock::now();
    if (i > 1) longest_gap = std::max(longest_gap, std::chrono::duration<double>(now - previous).count());
    previous = now;
  }
  const std::string screen = pane.wait_for("[exit 0]");
  EXPECT_NE(screen.find("progress 09\nprogress 10\ndone\n"), std::string::npos) << screen;
  // Ten lines 0.22 s apart: a gap far above that is output held back.
  EXPECT_LT(longest_gap, 0.45);
  std::printf("longest gap between progress lines in the pane: %.3f s\n", longest_gap);
}

// Lines written faster than a screen a timer tick, in one call each way, all go into
// the terminal's history, in order.
TEST_F(ConsoleLink, EveryLineOfACallThatScrollsTheScreenAwayStaysInTheHistory) {
  Pane pane(scratch_.path(), run_command("console_lines"));
  pane.wait_for("[exit 0]", std::chrono::seconds(30));
  const std::string shown = pane.screen(1000);
  std::string expected;
  for (const auto& [way, count] : {std::pair{"40h", 60}, std::pair{"bios", 60}, std::pair{"09h", 40}}) {
    for (int i = 1; i <= count; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%s line %02d\n", way, i);
      expected += line;
    }
  }
  expected += "lines done\n";
  EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

TEST_F(ConsoleLink, CtrlCEndsAProgramThatMakesNoDosCall) {
  Pane pane(scratch_.path(), run_command("console_spin"));
  pane.wait_for("spinning; Ctrl-C ends me");
  pane.keys("C-c");
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("spinning; Ctrl-C ends me\n^C\n[ended by Ctrl-C]\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[exit 0]"), std::string::npos) << screen;
}

// console_keys's prompts in turn, each answered with its key (tmux's name of it);
// after a Ctrl-C the pause given.
struct KeyAtPrompt {
  const char* prompt;
  const char* key;
};
void keys_at_prompts(const Pane& pane, std::initializer_list<KeyAtPrompt> steps,
                     std::chrono::milliseconds after_ctrl_c = std::chrono::milliseconds(0)) {
  for (const KeyAtPrompt& step : steps) {
    pane.wait_for(step.prompt);
    pane.keys(step.key);
    if (std::string(step.key) == "C-c") std::this_thread::sleep_for(after_ctrl_c);
  }
}

TEST_F(ConsoleLink, EveryWayOfReadingTheKeyboardGetsTheKeys) {
  Pane pane(scratch_.path(), run_command("console_keys"));
  keys_at_prompts(pane, {{"01h:", "a"}, {"08h:", "F1"}, {"07h:", "z"}, {"06h:", "Up"},
                         {"0Bh:", "5"}, {"0Ch:", "q"}, {"16h/00h:", "Left"}, {"16h/11h:", "F12"}});
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("01h:a 61\n08h: 00 3B\n07h: 7A\n06h: 00 48\n0Bh: 35\n0Ch: 71\n"
                        "16h/00h: 4B 00\n16h/11h: 86 00\n[exit 0]"),
            std::string::npos)
      << screen;
}

// A program that reads Ctrl-C as a key (07h, INT 16h) gets it as a key and goes on, as
// in DOS, also once the half second after which a program that takes no notice of it
// is broken has passed.
TEST_F(ConsoleLink, CtrlCIsAKeyToAReadThatGivesItAsOne) {
  Pane pane(scratch_.path(), run_command("console_keys"));
  // after each Ctrl-C: past the break's half second, and the three seconds in which a
  // second Ctrl-C ends the emulator
  keys_at_prompts(pane,
                  {{"01h:", "a"}, {"08h:", "F1"}, {"07h:", "C-c"}, {"06h:", "Up"},
                   {"0Bh:", "5"}, {"0Ch:", "q"}, {"16h/00h:", "C-c"}, {"16h/11h:", "F12"}},
                  std::chrono::milliseconds(3200));
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("07h: 03\n06h: 00 48\n0Bh: 35\n0Ch: 71\n16h/00h: 2E 03\n16h/11h: 86 00\n[exit 0]"),
            std::string::npos)
      << screen;
}

// Through the session the driver keeps (its server starts the program): lines pasted
// at once, not typed, reach both line reads whole, also when the first came a while
// after the question. The server's wait for its next request once took the emulator's
// host time with few instructions, after which DOSBox's cycles=max ran the program so
// slowly that the keys came one a tick and the serial line's receiver overran.
TEST_F(ConsoleLink, PastedLinesReachEachLineReadThroughTheSession) {
  fs::copy_file(program("console_ask"), scratch_.path() / "ASK.COM");
  Pane pane(scratch_.path(), "cd " + shell_quoted(scratch_.path().string()) + " && TMPDIR=" +
                                 shell_quoted(scratch_.path().string()) + " " + shell_quoted(KCMD_BINARY) +
                                 " /c ASK");
  pane.wait_for("What is your name?");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a user reading the question
  pane.keys("'first name' Enter");
  pane.wait_for("And again:");
  pane.keys("'second line' Enter");
  // Keys that take a timer tick each are keys stuck, and some are then lost: the line
  // is all there within seconds or not at all.
  pane.wait_for("Read 13 bytes.", std::chrono::seconds(3));
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("What is your name? first name\nHello, first name!\nAnd again: second line\n"
                        "Read 13 bytes.\n"),
            std::string::npos)
      << screen;
}

TEST_F(ConsoleLink, CtrlCAtALineReadEndsTheProgramAsDosDoes) {
  Pane pane(scratch_.path(), run_command("console_ask"));
  pane.wait_for("What is your name?");
  pane.keys("Bo C-c");
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("What is your name? Bo^C\n[ended by Ctrl-C]\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Hello"), std::string::npos) << screen;
}

// Through the session: a program broken by Ctrl-C ends kcmd as a host program ended by
// SIGINT would, so that whoever started kcmd (the driver) sees the Ctrl-C.
TEST_F(ConsoleLink, AProgramBrokenByCtrlCEndsKcmdBySigint) {
  fs::copy_file(program("console_spin"), scratch_.path() / "SPIN.COM");
  Pane pane(scratch_.path(), "cd " + shell_quoted(scratch_.path().string()) + " && TMPDIR=" +
                                 shell_quoted(scratch_.path().string()) + " " + shell_quoted(KCMD_BINARY) +
                                 " /c SPIN");
  pane.wait_for("spinning; Ctrl-C ends me");
  pane.keys("C-c");
  const std::string screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("[exit 130]"), std::string::npos) << screen;
}

// The cells of one pane line captured with its colours (capture-pane -e): the
// foreground and background of each upper half block, in order.
struct HalfBlock {
  std::string top, bottom;  // "r;g;b"
};
std::vector<HalfBlock> half_blocks(const std::string& line) {
  std::vector<HalfBlock> cells;
  std::string top, bottom;
  for (std::size_t i = 0; i < line.size();) {
    if (line.compare(i, 2, "\x1b[") == 0) {
      const std::size_t m = line.find('m', i);
      if (m == std::string::npos) break;
      // tmux may put several attributes in one sequence, each ended by ';'
      const std::string sgr = line.substr(i + 2, m - i - 2) + ';';
      for (std::size_t at = 0; at < sgr.size();) {
        const bool fg = sgr.compare(at, 5, "38;2;") == 0, bg = sgr.compare(at, 5, "48;2;") == 0;
        if (fg || bg) {
          std::size_t end = at + 5;
          for (int k = 0; k < 3; ++k) end = sgr.find(';', end) + 1;
          (fg ? top : bottom) = sgr.substr(at + 5, end - at - 6);
          at = end;
        } else {
          at = sgr.find(';', at) + 1;
        }
      }
      i = m + 1;
    } else if (line.compare(i, 3, "\u2580") == 0) {
      cells.push_back({top, bottom});
      i += 3;
    } else {
      ++i;
    }
  }
  return cells;
}

TEST_F(ConsoleLink, AProgramInAGraphicsModeIsSeenInHalfBlocksItsTextBelowItsLastPictureSaved) {
  if (!installed("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const struct {
    const char* program;
    int width, height;
    const char* bars[4];  // the four bars' colours, as the BIOS sets the mode's palette
  } cases[] = {
      {"console_picture_13", 320, 200, {"0;0;170", "0;170;0", "170;0;0", "255;255;255"}},
      {"console_picture_04", 320, 200, {"0;0;0", "85;255;255", "255;85;255", "255;255;255"}},
      {"console_picture_12", 640, 480, {"0;0;170", "0;170;0", "170;0;0", "255;255;255"}},
  };
  for (const auto& c : cases) {
    const fs::path png = scratch_.path() / (std::string(c.program) + ".png");
    Pane pane(scratch_.path(), run_command(c.program) + " --picture " + shell_quoted(png.string()));
    pane.wait_for("press a key");
    // In 100 by 30 the picture is 72 by 54 half blocks (27 lines, two of text and one
    // for the cursor below); its line 20 is inside the bars, 18 cells each.
    // The picture comes a few lines a tick: a 640x480 one in about half a second.
    const auto bars_shown = [&](const std::vector<HalfBlock>& cells) {
      if (cells.size() != 72) return false;
      for (int bar = 0; bar < 4; ++bar) {
        const HalfBlock& cell = cells[static_cast<std::size_t>(bar * 18 + 9)];
        if (cell.top != c.bars[bar] || cell.bottom != c.bars[bar]) return false;
      }
      return true;
    };
    std::vector<HalfBlock> cells;
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
         Clock::now() < end && !bars_shown(cells);) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string shown = pane.captured_with_colours();
      std::size_t at = 0;
      for (int line = 0; line < 19 && at != std::string::npos; ++line) at = shown.find('\n', at) + 1;
      cells = half_blocks(shown.substr(at, shown.find('\n', at) - at));
    }
    ASSERT_EQ(cells.size(), 72u) << c.program;
    for (int bar = 0; bar < 4; ++bar) {
      const HalfBlock& cell = cells[static_cast<std::size_t>(bar * 18 + 9)];
      EXPECT_EQ(cell.top, c.bars[bar]) << c.program << " bar " << bar;
      EXPECT_EQ(cell.bottom, c.bars[bar]) << c.program << " bar " << bar;
    }
    pane.keys("x");
    const std::string screen = pane.wait_for("[exit ");
    const std::size_t prompt = screen.find("press a key\n");
    const std::size_t back = screen.find("back in text mode\n");
    EXPECT_NE(prompt, std::string::npos) << screen;
    EXPECT_NE(back, std::string::npos) << screen;
    EXPECT_LT(prompt, back) << screen;
    // The PNG holds the program's own pixels, at the mode's size: the bars' middles,
    // the last one on the last line.
    const fs::path pixels = scratch_.path() / "pixels.txt";
    std::string format = "%w %h";
    for (int bar = 0; bar < 4; ++bar)
      format += " %[pixel:p{" + std::to_string(c.width * (2 * bar + 1) / 8) + "," +
                std::to_string(bar == 3 ? c.height - 1 : c.height / 2) + "}]";
    const std::string read = "convert " + shell_quoted(png.string()) + " -format '" + format + "' info: > " +
                             shell_quoted(pixels.string());
    ASSERT_EQ(std::system(read.c_str()), 0) << c.program;
    std::string expected = std::to_string(c.width) + " " + std::to_string(c.height);
    for (const char* bar : c.bars) {
      std::string rgb = bar;
      for (char& ch : rgb) ch = ch == ';' ? ',' : ch;
      expected += " srgb(" + rgb + ")";
    }
    EXPECT_EQ(read_all(pixels), expected) << c.program;
  }
}

std::string from_base64(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = c ? std::strchr(digits, c) : nullptr;
    if (!at) continue;  // '=' and nothing else
    bits = bits << 6 | static_cast<std::uint32_t>(at - digits);
    if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  return out;
}

// A terminal that takes kitty's images is sent the screen as one (tmux passes them on to
// no terminal, but keeps every byte sent): well-formed escape sequences, the first with
// the picture's cells, the last one's PNG the program's pixels.
TEST_F(ConsoleLink, AKittyTerminalIsSentTheScreenAsAnImage) {
  if (!installed("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const fs::path bytes = scratch_.path() / "bytes.bin";
  {
    Pane pane(scratch_.path(), "export KORVANEL_PICTURES=kitty; " + run_command("console_picture_13"), bytes);
    pane.wait_for("press a key");
    // The prompt goes at once, the picture's lines a few a tick, and tmux shows no image
    // to wait for: a second is ample for this one's 3 KB.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pane.keys("x");
    pane.wait_for("[exit ");
  }
  const std::string sent = read_all(bytes);
  std::vector<std::string> images;  // each image's base64, its pieces joined
  for (std::size_t at = sent.find("\x1b_G"); at != std::string::npos; at = sent.find("\x1b_G", at)) {
    const std::size_t end = sent.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos) << "an image's escape sequence is not ended";
    const std::string sequence = sent.substr(at + 3, end - at - 3);
    const std::size_t semicolon = sequence.find(';');
    ASSERT_NE(semicolon, std::string::npos) << sequence.substr(0, 80);
    const std::string keys = sequence.substr(0, semicolon);
    if (keys.find("a=T") != std::string::npos) {
      EXPECT_NE(keys.find("f=100,"), std::string::npos) << keys;
      EXPECT_NE(keys.find(",c=72,r=27,"), std::string::npos) << keys;  // the half blocks' cells
      EXPECT_NE(keys.find("q=2"), std::string::npos) << keys;          // no answers as keys
      images.emplace_back();
    } else {
      ASSERT_FALSE(images.empty()) << "a piece before any image: " << keys;
      EXPECT_TRUE(keys == "m=1" || keys == "m=0") << keys;
    }
    EXPECT_LE(sequence.size() - semicolon - 1, 4096u);
    images.back() += sequence.substr(semicolon + 1);
    at = end + 2;
  }
  ASSERT_FALSE(images.empty());
  const fs::path png = scratch_.path() / "image.png";
  std::ofstream(png, std::ios::binary) << from_base64(images.back());
  const fs::path pixels = scratch_.path() / "pixels.txt";
  const std::string read = "convert " + shell_quoted(png.string()) +
                           " -format '%w %h %[pixel:p{40,100}] %[pixel:p{120,100}] %[pixel:p{280,199}]' info: > " +
                           shell_quoted(pixels.string());
  ASSERT_EQ(std::system(read.c_str()), 0);
  EXPECT_EQ(read_all(pixels), "320 200 srgb(0,0,170) srgb(0,170,0) srgb(255,255,255)");
}

// Through the session, with a run trace: the program's last picture is saved beside it,
// named by the program.
TEST_F(ConsoleLink, TheLastPictureOfAProgramGoesBesideTheRunTrace) {
  if (!installed("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  fs::copy_file(program("console_picture_13"), scratch_.path() / "PIC.COM");
  const fs::path trace = scratch_.path() / "run.trace";
  Pane pane(scratch_.path(), "cd " + shell_quoted(scratch_.path().string()) + " && TMPDIR=" +
                                 shell_quoted(scratch_.path().string()) + " KORVANEL_TRACE=" +
                                 shell_quoted(trace.string()) + " " + shell_quoted(KCMD_BINARY) + " /c PIC");
  pane.wait_for("press a key");
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the picture's lines, a few a tick
  pane.keys("x");
  pane.wait_for("[exit ");
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(scratch_.path()))
    if (entry.path().filename().string().starts_with("run.trace.picture-PIC-")) pictures.push_back(entry.path());
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].extension(), ".png");
  const fs::path pixels = scratch_.path() / "pixels.txt";
  const std::string read = "convert " + shell_quoted(pictures[0].string()) +
                           " -format '%w %h %[pixel:p{40,100}] %[pixel:p{280,199}]' info: > " +
                           shell_quoted(pixels.string());
  ASSERT_EQ(std::system(read.c_str()), 0);
  EXPECT_EQ(read_all(pixels), "320 200 srgb(0,0,170) srgb(255,255,255)");
}

TEST_F(ConsoleLink, PipedInputIsTakenOnlyAsFarAsTheProgramReads) {
  const fs::path out = scratch_.path() / "out.txt";
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      // the rest stays for whoever reads next; what is read is not echoed, as with a
      // native program reading a pipe
      {"Bob\\nmore\\nextra\\n",
       "What is your name? \nHello, Bob!\nAnd again: Read 06 bytes.\nleft: extra\n"},
      // at the end of the input a handle read gets zero bytes
      {"Bob\\n", "What is your name? \nHello, Bob!\nAnd again: Read 00 bytes.\nleft: \n"},
      // and a line read gets Ctrl-Z
      {"", "What is your name? \nHello, \x1a!\nAnd again: Read 00 bytes.\nleft: \n"},
  };
  for (const auto& c : cases) {
    const std::string command = "printf '" + std::string(c.input) + "' | (" + run_command("console_ask") +
                                "; echo \"left: $(cat)\") > " + shell_quoted(out.string()) + " 2>&1";
    // The relay tool's options reach the link after its program may have begun: the
    // link's begin waits for them, so that the first output already goes as written.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(read_all(out), c.expected) << c.input;
  }
}

TEST_F(ConsoleLink, OutputNoTerminalShowsGoesAsWrittenEachStreamInPlace) {
  const fs::path out = scratch_.path() / "out.txt";
  const fs::path err = scratch_.path() / "err.txt";
  const std::string run = run_command("console_streams") + " < /dev/null";
  ASSERT_EQ(std::system((run + " > " + shell_quoted(out.string()) + " 2> " + shell_quoted(err.string())).c_str()), 0);
  EXPECT_EQ(read_all(out), "1 out\n3 out\n5 by 09h\n");
  EXPECT_EQ(read_all(err), "2 err\n4 err\n");
  ASSERT_EQ(std::system((run + " > " + shell_quoted(out.string()) + " 2>&1").c_str()), 0);
  EXPECT_EQ(read_all(out), "1 out\n2 err\n3 out\n4 err\n5 by 09h\n");
}

// A program that writes the link's messages straight to the UART, every field out of
// range and terminal sequences in its output and its rows, does nothing to the terminal
// that a DOS screen could not: the terminal is sent the painter's sequences only, what
// the driver holds stays small, the program's own end is its end, and the next program
// runs in the session.
TEST_F(ConsoleLink, AProgramForgingTheLinksMessagesReachesTheTerminalOnlyAsAScreen) {
  fs::copy_file(program("console_forge"), scratch_.path() / "FORGE.COM");
  fs::copy_file(program("console_streams"), scratch_.path() / "STREAMS.COM");
  const fs::path bytes = scratch_.path() / "terminal.bytes";
  const Pane pane(scratch_.path(),
                  "cd " + shell_quoted(scratch_.path().string()) + " && TMPDIR=" +
                      shell_quoted(scratch_.path().string()) + " " + shell_quoted(DOS_SESSION_RUN) +
                      " FORGE.COM STREAMS.COM",
                  bytes);
  const std::string screen = pane.wait_for("[exit ", std::chrono::seconds(60));
  EXPECT_NE(screen.find("forger done\n[FORGE exit 3]\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 out\n2 err\n3 out\n4 err\n5 by 09h\n[STREAMS exit 0]\n"), std::string::npos) << screen;

  const std::string sent = read_all(bytes);
  // Its row's characters show as the PC shows them, ESC as a left arrow, BEL a bullet.
  EXPECT_NE(sent.find("\u2190]52;c;Rk9SR0VE\u2022\u2190]0;T\u2022\u2190[2J"), std::string::npos);
  const std::size_t foreign = first_foreign_byte(sent);
  EXPECT_EQ(foreign, std::string::npos)
      << "at byte " << foreign << ": "
      << testing::PrintToString(sent.substr(foreign == std::string::npos ? 0 : foreign, 40));
  // 8,000 scrolls of 255 rows: at most a screen each frame, not 255 rows each.
  EXPECT_LT(sent.size(), 256u * 1024) << "bytes sent to the terminal";
  const std::size_t peak = screen.find("[peak ");
  ASSERT_NE(peak, std::string::npos) << screen;
  EXPECT_LT(std::stol(screen.substr(peak + 6)), 32L * 1024) << "kB, the driver's own peak";
}

// A console link that cannot come up is said at once, in one line with its cause, and
// the program runs as with a pipe: its output all there, no wait for a connection that
// never comes.
TEST_F(ConsoleLink, ALinkThatCannotComeUpIsSaidAtOnceAndTheProgramRunsAsPiped) {
  fs::copy_file(program("console_streams"), scratch_.path() / "STREAMS.COM");
  const fs::path folder = scratch_.path();
  std::ofstream(folder / "serial.conf") << "# the user's own\n[Serial]\n  Serial1 = dummy\n";
  std::ofstream(folder / "wrapper") << "#!/bin/sh\ndosbox \"$@\"\n";
  fs::permissions(folder / "wrapper", fs::perms::owner_all);
  const bool namespaces = std::system("unshare -n true > /dev/null 2>&1") == 0;
  const struct {
    std::string before;  // the command's start
    const char* cause;
  } cases[] = {
      {"KORVANEL_DOSBOX_CONF=" + shell_quoted((folder / "serial.conf").string()) + " ",
       "KORVANEL_DOSBOX_CONF sets serial1 (line 3)"},
      {"KORVANEL_DOSBOX=" + shell_quoted((folder / "wrapper").string()) + " ",
       "(a KORVANEL_DOSBOX wrapper that does not exec DOSBox)"},
      {namespaces ? "unshare -n " : "", "no loopback network (connect on 127.0.0.1: "},  // its interface down
  };
  for (const auto& c : cases) {
    if (c.before.empty()) {
      std::printf("skipped: no network namespace of its own (unshare -n) for the case of no loopback\n");
      continue;
    }
    const Clock::time_point started = Clock::now();
    const Pane pane(folder, "cd " + shell_quoted(folder.string()) + " && TMPDIR=" + shell_quoted(folder.string()) +
                                " " + c.before + shell_quoted(KCMD_BINARY) + " /c STREAMS");
    const std::string screen = pane.wait_for("[exit ", std::chrono::seconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const std::string line = "DOSBox's screen cannot be shown in this terminal: ";
    const std::size_t said = screen.find(line);
    EXPECT_NE(said, std::string::npos) << screen;
    EXPECT_EQ(screen.find(line, said + 1), std::string::npos) << "said once\n" << screen;
    std::string joined = screen;  // the pane wraps the long line
    std::erase(joined, '\n');
    EXPECT_NE(joined.find(c.cause), std::string::npos) << screen;
    EXPECT_NE(screen.find("1 out\n2 err\n3 out\n4 err\n5 by 09h\n[exit 0]"), std::string::npos) << screen;
    // The emulator's start and the program: well under the five seconds a connection
    // was once waited for.
    EXPECT_LT(seconds, 4.0) << c.cause;
  }
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Stopped and continued (a shell's Ctrl-Z and fg, which put the terminal's own modes
// back meanwhile), the terminal is raw again and the screen painted anew below what the
// shell wrote; a resize paints it again at the new size; keys then reach the program.
TEST_F(ConsoleLink, AfterAStopAndAResizeTheTerminalIsRawAndTheScreenPaintedAgain) {
  fs::copy_file(program("console_ask"), scratch_.path() / "ASK.COM");
  const fs::path pid_file = scratch_.path() / "kcmd.pid";
  const std::string folder = shell_quoted(scratch_.path().string());
  std::ofstream(scratch_.path() / "run.sh") << "cd " << folder << " && echo $$ > kcmd.pid && TMPDIR=" << folder
                                            << " exec " << shell_quoted(KCMD_BINARY) << " /c ASK\n";
  const Pane pane(scratch_.path(), "sh " + shell_quoted((scratch_.path() / "run.sh").string()));
  pane.wait_for("What is your name?");
  const std::string pid = read_all(pid_file);
  ASSERT_FALSE(pid.empty());
  const fs::path modes = scratch_.path() / "modes.txt";
  const std::string tty = "$(tmux -S " + shell_quoted((scratch_.path() / "tmux.sock").string()) +
                          " display -p -t t '#{pane_tty}')";
  const auto terminal_modes = [&] {
    EXPECT_EQ(std::system(("stty -F " + tty + " -a > " + shell_quoted(modes.string())).c_str()), 0);
    return read_all(modes);
  };
  ASSERT_NE(terminal_modes().find("-icanon"), std::string::npos) << "raw while the program has the terminal";

  ASSERT_EQ(std::system(("kill -STOP " + pid).c_str()), 0);
  ASSERT_EQ(std::system(("stty -F " + tty + " sane").c_str()), 0);  // as a shell does at a stop
  ASSERT_EQ(std::system(("printf '\\r\\n[1]+ Stopped\\r\\n' > " + tty).c_str()), 0);
  ASSERT_EQ(std::system(("kill -CONT " + pid).c_str()), 0);
  std::string screen;
  for (int i = 0; i < 200 && count_of(screen, "What is your name?") < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    screen = pane.screen();
  }
  EXPECT_EQ(count_of(screen, "What is your name?"), 2u) << screen;
  EXPECT_LT(screen.find("[1]+ Stopped"), screen.rfind("What is your name?")) << screen;
  const std::string raw_again = terminal_modes();
  EXPECT_NE(raw_again.find("-icanon"), std::string::npos) << raw_again;
  EXPECT_NE(raw_again.find("-echo "), std::string::npos) << raw_again;

  EXPECT_EQ(std::system(("tmux -S " + shell_quoted((scratch_.path() / "tmux.sock").string()) +
                         " -f /dev/null resize-window -t t -x 70 -y 20").c_str()),
            0);
  for (int i = 0; i < 200 && count_of(screen, "What is your name?") < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    screen = pane.screen();
  }
  EXPECT_EQ(count_of(screen, "What is your name?"), 3u) << screen;

  pane.keys("Bob Enter");
  pane.wait_for("And again:");
  pane.keys("x Enter");
  screen = pane.wait_for("[exit ");
  EXPECT_NE(screen.find("What is your name? Bob\nHello, Bob!\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[exit 0]"), std::string::npos) << screen;
}


// The lines of the pane up to and with the first that is `last`.
std::vector<std::string> lines_up_to(const std::string& shown, const std::string& last) {
  std::vector<std::string> lines;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (line == last) break;
  }
  return lines;
}

std::string run_through_kcmd(const fs::path& folder, const char* name, const char* as) {
  fs::copy_file(program(name), folder / as);
  const std::string quoted = shell_quoted(folder.string());
  return "cd " + quoted + " && TMPDIR=" + quoted + " " + shell_quoted(KCMD_BINARY) + " /c " +
         fs::path(as).stem().string();
}

// Every line a program scrolls off the DOS screen is in the terminal's history, in
// order, however alike (40 the same, ten repeated rows of a report written in one
// call, the BIOS teletype's) and blank; and the program's first line is the
// terminal's first, with no blank line of the bridge's own before it.
TEST_F(ConsoleLink, EveryLineScrolledAwayIsInTheHistoryAlikeOrBlank) {
  const Pane pane(scratch_.path(), run_through_kcmd(scratch_.path(), "console_history", "HISTORY.COM"), {}, 80, 24);
  pane.wait_for("[exit ", std::chrono::seconds(30));
  std::vector<std::string> expected(40, "same line");
  for (int i = 1; i <= 60; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "report %02d", i);
    expected.push_back(i >= 11 && i <= 20 ? "repeated row" : i == 30 || i == 31 ? "" : line);
  }
  expected.insert(expected.end(), 20, "bios same");
  expected.insert(expected.end(), {"history done", "[exit 0]"});
  EXPECT_EQ(lines_up_to(pane.screen(1000), "[exit 0]"), expected);
}

// A full-screen program in a terminal of 24 rows: a row above the terminal's top that
// changes (the cursor moved up first) is not painted over the top line, and is said
// once at the end; after 50 rows and back to 25, what the program writes shows, and the
// driver goes on below it.
TEST_F(ConsoleLink, AScreenTallerThanTheTerminalAndModeChangesAreDrawnRight) {
  const Pane pane(scratch_.path(), run_command("console_sizes"), {}, 80, 24);
  pane.wait_for("end 24");
  pane.keys("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the title is written two ticks after the key
  pane.keys("y");
  const std::string shown = pane.wait_for("[exit ");
  const std::string all = pane.screen(1000);
  const auto row = [](int n) {
    char text[96];
    std::snprintf(text, sizeof text, "row %02d%64send %02d\n", n, "", n);
    return std::string(text);
  };
  std::string first_screen;
  for (int n = 0; n < 25; ++n) first_screen += row(n);
  // not "TITLE" over row 01, the top line of the terminal when it was written
  EXPECT_EQ(all.find(first_screen), 0u) << all;
  EXPECT_NE(all.find("in 50 rows"), std::string::npos) << all;
  EXPECT_NE(shown.find("back in 25\n[DOS screen 25 rows, terminal 24: changes above its top were not shown]\n[exit 0]"),
            std::string::npos)
      << shown;
}

// Resized to 60 by 20 while a full-screen program waits, and back to 80 by 25: the
// screen is painted again at each size, whole at the end as the program has it.
TEST_F(ConsoleLink, AResizeMidProgramPaintsTheScreenRightAtEachSize) {
  const Pane pane(scratch_.path(), run_command("console_sizes"), {}, 80, 25);
  pane.wait_for("end 24");
  std::string full;
  for (int n = 0; n < 25; ++n) {
    char text[96];
    std::snprintf(text, sizeof text, "row %02d%64send %02d\n", n, "", n);
    full += text;
  }
  std::string narrow;
  for (int n = 5; n < 25; ++n) narrow += "row " + std::string(n < 10 ? "0" : "") + std::to_string(n) + "\n";
  const auto visible = [&] { return pane.screen(0); };
  const auto settles_at = [&](const std::string& expected) {
    std::string shown;
    for (int i = 0; i < 300 && shown != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      shown = visible();
    }
    return shown;
  };
  EXPECT_EQ(settles_at(full), full);
  pane.resize(60, 20);
  EXPECT_EQ(settles_at(narrow), narrow);
  pane.resize(80, 25);
  EXPECT_EQ(settles_at(full), full);
  pane.keys("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pane.keys("y");
  const std::string shown = pane.wait_for("[exit ");
  EXPECT_NE(shown.find("[DOS screen 80 columns, terminal 60: text past them was not shown]\n[exit 0]"),
            std::string::npos)
      << shown;
}

// The PC's colours in any terminal: light grey on black said as such (a light
// terminal's own colours are not the PC's), bit 7 as a bright background after INT 10h
// AX=1003h BL=0; the insert mode's block cursor shown and the terminal's own cursor
// back at the end; code page 437 as UTF-8, or as plain ASCII where the locale has none.
TEST_F(ConsoleLink, ColoursCursorAndCharactersAreThePcsInEachTerminal) {
  const struct {
    const char* locale;
    const char* box;
  } cases[] = {
      {"LANG=C.UTF-8", "\u2554\u2550\u2550\u2557 \u2591\u2592\u2593"},
      {"LANG=C", "+--+ ###"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScratchFolder folder;
    const fs::path bytes_file = folder.path() / "bytes";
    const std::string command = std::string("LC_ALL= LC_CTYPE= ") + c.locale + " " +
                                shell_quoted(DOS_CONSOLE_RUN) + " " + shell_quoted(program("dos_console")) + " " +
                                shell_quoted(program("console_look"));
    const Pane pane(folder.path(), "cd " + shell_quoted(folder.path().string()) + " && TMPDIR=" +
                                       shell_quoted(folder.path().string()) + " " + command,
                    bytes_file);
    const std::string shown = pane.wait_for(c.box);
    pane.keys("x");
    pane.wait_for("[exit ");
    const std::string bytes = read_all(bytes_file);
    EXPECT_NE(bytes.find("\x1b[0;37;40mgrey on black"), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_NE(bytes.find("\x1b[0;37;101mbright red under grey"), std::string::npos) << testing::PrintToString(bytes);
    const std::size_t block = bytes.find("\x1b[1 q");
    ASSERT_NE(block, std::string::npos) << testing::PrintToString(bytes);
    EXPECT_NE(bytes.find("\x1b[0 q", block), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(first_foreign_byte(bytes), std::string::npos) << testing::PrintToString(bytes);
  }
}

// The bytes as tmux's send-keys -H takes them: each in hexadecimal.
std::string hex_keys(const std::string& bytes) {
  std::string out = "-H";
  char hex[4];
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, " %02x", c);
    out += hex;
  }
  return out;
}

// Every key with Shift, Ctrl and Alt, as xterm and the Linux console send them, against
// the codes of a PC's BIOS: INT 16h 10h gives the grey keys' E0 and every extended key;
// 00h gives E0 as 00 and none of the keys the PC/XT's keyboard had not (scan codes above
// 84h), as the BIOS does; INT 21h 07h gives F11 and the grey keys as 00 and the scan
// code; the shift flags at 0040:0017 are the key's while a program takes it; the user's
// text arrives in code page 437.
TEST_F(ConsoleLink, EveryKeyWithItsModifiersHasThePcCodes) {
  struct Key {
    std::string bytes;
    const char* with_10h;  // AX and the shift flags
    const char* with_00h;  // nullptr: 00h gives no such key
  };
  const Key keys[] = {
      {"\x1bOP", "3B00 00", "3B00 00"},          {"\x1b[1;2P", "5400 02", "5400 02"},
      {"\x1b[1;5P", "5E00 04", "5E00 04"},       {"\x1b[1;3P", "6800 08", "6800 08"},
      {"\x1b[1;2S", "5700 02", "5700 02"},       {"\x1b[15;5~", "6200 04", "6200 04"},
      {"\x1b[21;3~", "7100 08", "7100 08"},      {"\x1b[21;2~", "5D00 02", "5D00 02"},
      {"\x1b[23~", "8500 00", nullptr},          {"\x1b[24;2~", "8800 02", nullptr},
      {"\x1b[23;5~", "8900 04", nullptr},        {"\x1b[24;3~", "8C00 08", nullptr},
      {"\x1b[A", "48E0 00", "4800 00"},          {"\x1b[1;2A", "48E0 02", "4800 02"},
      {"\x1b[1;5A", "8DE0 04", nullptr},         {"\x1b[1;3A", "9800 08", nullptr},
      {"\x1b[1;5D", "73E0 04", "7300 04"},       {"\x1b[1;5C", "74E0 04", "7400 04"},
      {"\x1b[1;5H", "77E0 04", "7700 04"},       {"\x1b[1;5F", "75E0 04", "7500 04"},
      {"\x1b[5;5~", "84E0 04", "8400 04"},       {"\x1b[6;5~", "76E0 04", "7600 04"},
      {"\x1b[3~", "53E0 00", "5300 00"},         {"\x1b[2;3~", "A200 08", nullptr},
      {"\x1b[[A", "3B00 00", "3B00 00"},         {"\x1b[[E", "3F00 00", "3F00 00"},  // the Linux console's F1, F5
      {"\x1bx", "2D00 08", "2D00 08"},           {"\x1b" "5", "7C00 08", "7C00 08"},
      {"aA\x01", nullptr, nullptr},  // three keys: below
  };
  std::string bytes;
  for (const Key& key : keys) bytes += key.bytes;
  const auto lines = [&](bool bios_10h) {
    std::string out;
    int number = 0;
    const auto line = [&](const char* text) {
      if (!text) return;
      char head[8];
      std::snprintf(head, sizeof head, "%02X ", number++);
      out += head + std::string(text) + "\n";
    };
    for (const char* text : {"011B 00", "1E61 00"}) line(text);  // Esc alone, then a
    for (const Key& key : keys) line(bios_10h ? key.with_10h : key.with_00h);
    for (const char* text : {"1E61 00", "1E41 02", "1E01 04"}) line(text);
    return out;
  };
  Pane pane(scratch_.path(), run_command("console_keycodes"));
  // An Esc alone is the Esc key at once, without waiting to see whether a sequence
  // follows: as soon there as another key.
  const auto seconds_to = [&](const std::string& keys, const std::string& shown) {
    const Clock::time_point typed = Clock::now();
    pane.keys(keys);
    pane.wait_for(shown);
    return std::chrono::duration<double>(Clock::now() - typed).count();
  };
  double escape = 0, letter = 0;
  for (const char* prompt : {"10h>", "00h>"}) {
    pane.wait_for(prompt);
    escape += seconds_to("Escape", " 011B 00\n") / 2;
    letter += seconds_to("a", "01 1E61 00\n") / 2;
    pane.keys(hex_keys(bytes));
    pane.wait_for(" 1E01 04\n");
    pane.keys("q");
  }
  pane.wait_for("07h>");
  const double f11 = seconds_to(hex_keys("\x1b[23~"), " 00 85\n");
  std::printf("a key to its line in the pane: Esc %.3f s, a %.3f s, F11 %.3f s\n", escape, letter, f11);
  RecordProperty("escape_to_line_seconds", std::to_string(escape));
  RecordProperty("letter_to_line_seconds", std::to_string(letter));
  RecordProperty("f11_to_line_seconds", std::to_string(f11));
  pane.keys(hex_keys("\x1b[A\x1b[1;5D\xce\xb1q"));  // Up, Ctrl-Left, α
  pane.wait_for("0Ah>");
  pane.keys("'Müller' Enter");
  const std::string screen = pane.wait_for("[exit ");
  const std::string all = pane.screen(600);
  EXPECT_NE(all.find("10h>\n" + lines(true) + "00h>\n" + lines(false) + "07h>\n 00 85\n 00 48\n 00 73\n E0\n"
                     "0Ah>Müller\n 06 4D 81 6C 6C 65 72\n[exit 0]"),
            std::string::npos)
      << all;
}

}  // namespace
