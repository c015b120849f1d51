// The console link's host side: a DOS program's text screen shown in the driver's
// terminal while it runs, and the terminal's keys put into its keyboard.
//
// Inside the emulator a resident program (dos_console.asm) sends what changes on the
// text screen through COM1, which DOSBox connects (`serial1=nullmodem ...`) to a TCP
// listener of this side on 127.0.0.1; keys go back the same way. The pieces:
//
// - ConsoleDecoder: the bytes of the link as messages (begin, mode, scroll, row, cursor,
//   end of frame, key wanted, end);
// - ConsoleScreen: the DOS screen as those messages make it;
// - TerminalPainter: the screen shown in a terminal. A program that writes lines scrolls
//   them into the terminal as a native program does (a line that leaves the top of the
//   DOS screen stays in the terminal's history); a program that draws the whole screen
//   is shown as one, redrawing the rows that changed, in colour; its last screen stays;
//   a graphics mode is told in one line;
// - KeyDecoder: a terminal's keys (raw mode: arrows, function keys, Enter, Backspace,
//   Ctrl-C) as PC keys, scan code and ASCII;
// - ConsoleChannel: the listener and the relay of one program, between its begin and
//   its end; when the driver's output is no terminal, what the program writes to the
//   console comes instead as it is written, standard output and standard error apart.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dosbox {

// The configuration line that connects the emulator's COM1 to the listener on `port`.
std::string console_serial_line(int port);

struct ConsoleCell {
  unsigned char character = ' ';
  unsigned char attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

struct ConsoleMessage {
  enum class Kind { hello, begin, mode, scroll, row, cursor, frame_end, key_wanted, end, output };
  Kind kind = Kind::hello;
  // hello: version; begin, mode: mode, columns, rows; scroll: rows; row: the row;
  // cursor: row, column, visible; frame_end: keys taken (mod 256), free keyboard slots;
  // key_wanted: 1 a key or 2 a line, keys taken; end: exit word, broken by Ctrl-C;
  // output: the handle (1 or 2), the bytes in `bytes`.
  int a = 0, b = 0, c = 0;
  std::vector<ConsoleCell> cells;   // row: its cells up to the last one sent
  unsigned char fill = 0x07;        // row: the attribute of the blanks after them
  std::string bytes;                // output
  bool operator==(const ConsoleMessage&) const = default;
};

// The link's bytes as messages; a message cut short waits for the rest.
class ConsoleDecoder {
 public:
  void feed(std::string_view bytes, std::vector<ConsoleMessage>& messages);

 private:
  std::string pending_;
};

// The DOS screen as the link's messages make it.
struct ConsoleScreen {
  int mode = 3;
  int columns = 80;
  int rows = 25;
  std::vector<ConsoleCell> cells = std::vector<ConsoleCell>(80 * 25);
  int cursor_row = 0;
  int cursor_column = 0;
  bool cursor_visible = true;

  // Modes 0-3 and 7 are text; the others draw pixels, which the link does not carry.
  bool text() const;
  void reset(int mode, int columns, int rows);  // blank, the cursor at 0,0
  void scroll(int rows);
  void apply(const ConsoleMessage& message);    // mode, scroll, row, cursor
  const ConsoleCell& at(int row, int column) const { return cells[row * columns + column]; }
  // The last row holding anything but blanks of the default attribute; -1 when none.
  int last_used_row() const;
};

// A row as terminal text: UTF-8 for the DOS characters (code page 437), SGR for the
// attributes (7, light grey on black, is the terminal's own default), at most `width`
// cells, trailing blanks on black left out.
std::string terminal_row(const ConsoleScreen& screen, int row, int width);

// Paints a program's screen in a terminal, below the line the terminal's cursor was on
// when the program began (at its start). The painted rows are a region of the terminal,
// one line per DOS row in use; the terminal's cursor is moved with relative moves only
// (CUU, LF, CR, CUF), so a region taller than the terminal scrolls its top rows into the
// history, where they are no longer redrawn.
class TerminalPainter {
 public:
  TerminalPainter(int terminal_rows, int terminal_columns);
  // `line_open`: the terminal's line holds text already (the driver's), so that the
  // program's screen starts on the next line.
  std::string begin(bool line_open = false);
  void scrolled(int rows);                           // the DOS screen scrolled
  std::string frame(const ConsoleScreen& screen);    // shows the screen as it is now
  std::string end(const ConsoleScreen& screen);      // the program ended: below its screen
  void resize(int terminal_rows, int terminal_columns);

 private:
  std::string move_to(int line);

  int terminal_rows_;
  int terminal_columns_;
  std::vector<std::string> lines_;  // what each region line shows
  int cursor_line_ = 0;             // the terminal cursor's line, from the region's top
  int cursor_column_ = 0;
  bool cursor_hidden_ = false;
  bool told_graphics_ = false;
};

// What programs write, for the driver's console: CR LF as "\n", also when a piece ends
// between the two.
class ConsoleLineEnds {
 public:
  std::string convert(std::string_view bytes);
  std::string finish();  // a CR left waiting

 private:
  bool carriage_return_ = false;
};

// The one line a graphics mode gets.
std::string graphics_mode_line(int mode);

// A PC key as the BIOS keeps it: scan code and ASCII.
struct PcKey {
  unsigned char scan = 0;
  unsigned char ascii = 0;
  bool operator==(const PcKey&) const = default;
};

inline constexpr PcKey kCtrlC{0x2E, 0x03};

// A byte of piped input as a key: LF and CR are Enter.
std::optional<PcKey> key_for_input_byte(unsigned char byte);

// A terminal's keys as PC keys. An Esc that may start a sequence waits for the next
// bytes; flush() makes what waits the keys it is (after a short pause in the input).
class KeyDecoder {
 public:
  void feed(std::string_view bytes, std::vector<PcKey>& keys);
  void flush(std::vector<PcKey>& keys);
  bool waiting() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

// Where a relay takes keys from and puts the program's output.
struct RelayIo {
  int input = 0;
  bool input_is_terminal = false;
  int output = 1;
  bool output_is_terminal = false;
  int errors = 2;  // standard error, when the output is no terminal
  bool line_open = false;  // a terminal's line holds the driver's text (TerminalPainter::begin)
};

// How a relayed program ended.
struct RelayEnd {
  enum class Why { ended, emulator_gone, link_lost, interrupted_twice };
  Why why = Why::ended;
  int exit_word = 0;        // as AH = 4Dh gave it, when ended
  bool broken = false;      // ended by Ctrl-C
};

// The listener the emulator connects to, then the connection.
class ConsoleChannel {
 public:
  // Listens on 127.0.0.1, on a port the system picks; nullopt when it cannot.
  static std::optional<ConsoleChannel> listen();
  ConsoleChannel(ConsoleChannel&& other) noexcept;
  ConsoleChannel& operator=(ConsoleChannel&& other) noexcept;
  ~ConsoleChannel();

  int port() const { return port_; }
  // Waits up to `timeout` for the emulator, process `emulator`, which connects as it
  // starts; the listener is closed then. A connection of any other process is closed
  // and the wait goes on. False when the emulator did not connect.
  bool accept(std::chrono::milliseconds timeout, pid_t emulator);

  // Relays one program, from its begin to its end. To a terminal its screen is
  // painted; to anything else what it writes to the console goes as it is written,
  // standard output to `output` and standard error to `errors`, in the order written
  // (CR LF as "\n"). Keys: from a terminal (put in raw mode meanwhile) every key goes
  // at once, Ctrl-C as the break; a second Ctrl-C within three seconds ends the relay
  // with interrupted_twice, for the caller to end the emulator. From a pipe or file,
  // the program gets only what it waits for: a key, or a line, read when it asks, and
  // the end of the input when there is no more. `gone` is asked every few
  // milliseconds whether the emulator has ended.
  //
  // The end of the program's screen may come another way than the line: `tail`, asked
  // every millisecond when given, returns it once it is there, as the server hands it
  // over: the count of bytes the line carried before it (two bytes, low first, mod
  // 65536), then the bytes that follow them, up to the program's end.
  RelayEnd relay(const RelayIo& io, const std::function<bool()>& gone,
                 const std::function<std::optional<std::string>()>& tail = {});

 private:
  ConsoleChannel(int listener, int port) : listener_(listener), port_(port) {}
  bool send(std::string_view bytes);
  std::string key_messages(std::deque<PcKey>& keys, int free_slots, int keys_taken);

  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
  ConsoleDecoder decoder_;
  ConsoleScreen screen_;
  unsigned keys_sent_ = 0;  // mod 256, as the resident side counts them
  std::uint16_t received_ = 0;  // bytes the line carried, mod 65536, as the resident side counts them
};

}  // namespace dosbox
