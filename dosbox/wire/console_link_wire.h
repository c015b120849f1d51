// The console link's wire format: the messages the resident console link
// (dos_console.asm) and the bridge's relay (console_relay.h) send each other over the
// emulator's COM1, which DOSBox connects to the relay's loopback socket. Every message
// starts with its kind, one letter, and has a fixed size but for a row and an output,
// whose third byte counts the bytes after the head. The letters of the program's
// messages are capitals, the driver's small letters; each side skips a byte that starts
// no message of its own, so that the next one is found again.
//
// The driver believes none of it: a DOS program can write any bytes to the UART itself.
// The decoder keeps the screen the last begin or mode described and drops every message
// that does not fit it (a row below its last, more cells than its columns, a run cut
// short, a handle but 1 or 2, ...), whole, as its head sizes it; a byte that starts no
// message is skipped alone, so that the next one is found again.
//
// Program to driver:
//   'H' version                   resident now
//   'P' mode columns rows         a program begins; the screen is blank, cursor 0,0
//   'M' mode columns rows         the video mode changed; rows follow in a text mode
//   'S' n                         the whole screen scrolled up n rows
//   'R' row length runs           a row: runs of (attribute, count, characters); cells
//                                 after the last run are blanks of its attribute
//   'C' row column visible        the cursor
//   'E' keys_taken free_slots     end of a frame: keys received so far (mod 256), room
//                                 left in the BIOS keyboard buffer
//   'K' kind keys_taken           the program waits on an empty keyboard for a key (1)
//                                 or a line (2), with the keys received so far
//   'L' keys_taken length keys    the keys a program left in the BIOS keyboard buffer as
//                                 it ended, (scan, ascii, shifts) each, now taken out of
//                                 it for the next reader; keys received after it are
//                                 dropped until the driver's next options
//   'X' exit_low exit_high broken the program ended (broken = 1 after Ctrl-C)
//   'O' handle length bytes       with kStreamOutput: bytes written to handle 1 or 2
//                                 (AH = 40h; 02h, 06h and 09h write to 1)
// Driver to program:
//   'k' scan ascii shifts         a key, with the shift keys held (the BIOS's bits at
//                                 0040:0017: kShift, kCtrl, kAlt)
//   'b'                           Ctrl-C
//   'z'                           the end of the input
//   'o' options                   kAskForKeys: send 'K'; kStreamOutput: send what
//                                 programs write to the console as 'O' instead of the screen
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dosbox/wire/nasm_include.h"

namespace dosbox::console_wire {

// The kinds, program to driver.
inline constexpr char kHello = 'H';
inline constexpr char kBegin = 'P';
inline constexpr char kMode = 'M';
inline constexpr char kScroll = 'S';
inline constexpr char kRow = 'R';
inline constexpr char kCursor = 'C';
inline constexpr char kFrameEnd = 'E';
inline constexpr char kKeyWanted = 'K';
inline constexpr char kKeysLeft = 'L';
inline constexpr char kEnd = 'X';
inline constexpr char kOutput = 'O';
// Driver to program.
inline constexpr char kKey = 'k';
inline constexpr char kBreak = 'b';
inline constexpr char kEndOfInput = 'z';
inline constexpr char kOptions = 'o';

// The sizes of the fixed messages, and of the heads of the two that count their bytes.
inline constexpr std::size_t kHelloSize = 2;
inline constexpr std::size_t kModeSize = 4;       // 'P' and 'M'
inline constexpr std::size_t kScrollSize = 2;
inline constexpr std::size_t kRowHeadSize = 3;    // then `length` bytes of runs
inline constexpr std::size_t kCursorSize = 4;
inline constexpr std::size_t kFrameEndSize = 3;
inline constexpr std::size_t kKeyWantedSize = 3;
inline constexpr std::size_t kKeysLeftHeadSize = 3;  // then `length` bytes, 3 a key
inline constexpr std::size_t kEndSize = 4;
inline constexpr std::size_t kOutputHeadSize = 3; // then `length` bytes
inline constexpr std::size_t kMostCounted = 255;  // bytes after a counted head
inline constexpr std::size_t kKeySize = 4;
inline constexpr std::size_t kBreakSize = 1;
inline constexpr std::size_t kEndOfInputSize = 1;
inline constexpr std::size_t kOptionsSize = 2;

inline constexpr int kLinkVersion = 2;  // in 'H'

// The largest text screen the resident side shows (its shadow copy's size): a begin or
// mode of more rows is none it sends; a mode of more columns is one it does not show.
inline constexpr int kMostRows = 50;
inline constexpr int kMostColumns = 80;
// The keys the BIOS keyboard buffer holds (16 words, one always free).
inline constexpr int kBiosBufferKeys = 15;

// The keys a program left that one 'L' carries (the BIOS's buffer holds 15; one a
// program made larger may hold more, of which the rest stays for the next program).
inline constexpr int kMostKeysLeft = 32;

// The shift keys held with a key, as the BIOS keeps them at 0040:0017 (a key typed with
// Shift has the left one).
inline constexpr unsigned char kShift = 0x02;
inline constexpr unsigned char kCtrl = 0x04;
inline constexpr unsigned char kAlt = 0x08;
inline constexpr unsigned char kShiftKeys = kShift | kCtrl | kAlt;

// The driver's options ('o').
inline constexpr unsigned char kAskForKeys = 1;    // a program waiting on the keyboard says so ('K')
inline constexpr unsigned char kStreamOutput = 2;  // console output as 'O' messages instead of the screen

// What a program waits for ('K').
inline constexpr int kWantsKey = 1;
inline constexpr int kWantsLine = 2;

// One cell of the text screen, as the PC's video memory holds it.
struct Cell {
  unsigned char character = ' ';
  unsigned char attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// A PC key as the BIOS keeps it: scan code and ASCII; and the shift keys held with it.
struct Key {
  unsigned char scan = 0;
  unsigned char ascii = 0;
  unsigned char shifts = 0;  // kShift, kCtrl, kAlt
  bool operator==(const Key&) const = default;
};

// The program's messages.
struct Hello {
  int version = kLinkVersion;
  bool operator==(const Hello&) const = default;
};
struct ProgramBegins {
  int mode = 3;
  int columns = 80;
  int rows = 25;
  bool operator==(const ProgramBegins&) const = default;
};
struct ModeChanged {
  int mode = 3;
  int columns = 80;
  int rows = 25;
  bool operator==(const ModeChanged&) const = default;
};
struct Scrolled {
  int rows = 0;
  bool operator==(const Scrolled&) const = default;
};
struct RowCells {
  int row = 0;
  std::vector<Cell> cells;        // up to the last one sent
  unsigned char fill = 0x07;      // the attribute of the blanks after them
  bool operator==(const RowCells&) const = default;
};
struct CursorAt {
  int row = 0;
  int column = 0;
  bool visible = true;
  bool operator==(const CursorAt&) const = default;
};
struct FrameEnds {
  int keys_taken = 0;  // mod 256
  int free_slots = 0;  // in the BIOS keyboard buffer
  bool operator==(const FrameEnds&) const = default;
};
struct KeyWanted {
  int wants = kWantsKey;  // kWantsKey or kWantsLine
  int keys_taken = 0;     // mod 256
  bool operator==(const KeyWanted&) const = default;
};
struct KeysLeft {
  int keys_taken = 0;     // mod 256, when the program ended
  std::vector<Key> keys;  // at most kMostKeysLeft
  bool operator==(const KeysLeft&) const = default;
};
struct ProgramEnds {
  int exit_word = 0;    // as AH = 4Dh gives it
  bool broken = false;  // by Ctrl-C
  bool operator==(const ProgramEnds&) const = default;
};
struct Output {
  int handle = 1;  // 1 or 2
  std::string bytes;
  bool operator==(const Output&) const = default;
};
using ProgramMessage = std::variant<Hello, ProgramBegins, ModeChanged, Scrolled, RowCells, CursorAt, FrameEnds,
                                    KeyWanted, KeysLeft, ProgramEnds, Output>;

// The driver's messages.
struct KeyTyped {
  Key key;
  bool operator==(const KeyTyped&) const = default;
};
struct CtrlBreak {
  bool operator==(const CtrlBreak&) const = default;
};
struct InputEnded {
  bool operator==(const InputEnded&) const = default;
};
struct DriverOptions {
  unsigned char bits = 0;  // kAskForKeys, kStreamOutput
  bool operator==(const DriverOptions&) const = default;
};
using DriverMessage = std::variant<KeyTyped, CtrlBreak, InputEnded, DriverOptions>;

// A message's bytes. A row is sent as runs of one attribute, its blanks of the fill
// attribute at the end left out; an output's bytes must be no more than kMostCounted.
std::string encode(const ProgramMessage& message);
std::string encode(const DriverMessage& message);

// Modes 0-3 and 7, at most kMostColumns wide, are text the link shows; the others draw
// pixels, which it does not carry (nor rows, a cursor or a scroll of them).
bool shows_text(int mode, int columns);

// The screen the program's messages describe, as the decoder bounds them.
struct ScreenShape {
  int mode = 3;
  int columns = 80;
  int rows = 25;
};

// The link's bytes as the messages that fit the screen; a message cut short waits for
// the rest. What is kept stays within one message's size, whatever comes.
//   'H' a version but kLinkVersion           dropped
//   'P' 'M' rows 0 or above kMostRows, or columns 0      dropped
//   'S' in a text screen: 0 dropped, more than its rows given as its rows (the whole
//       screen scrolled away, as INT 10h does with more lines than the window holds)
//   'R' in a text screen: a row below its last, runs cut short, more cells than its
//       columns, a run of no cells but the last (the fill)   dropped
//   'C' in a text screen: a cursor off the screen (a program's way of hiding it) is
//       not shown, at the nearest cell of the screen; a visible byte but 0 or 1 dropped
//   'E' free slots above kBiosBufferKeys given as kBiosBufferKeys
//   'K' a kind but kWantsKey or kWantsLine   dropped
//   'L' a length not 3 a key, more than kMostKeysLeft keys, shifts but kShiftKeys
//                                            dropped
//   'X' a broken byte but 0 or 1             dropped
//   'O' a handle but 1 or 2                  dropped
// The driver's: 'k' with shifts but kShiftKeys dropped.
// 'S', 'R' and 'C' in a screen that is no text are dropped.
class ProgramMessageDecoder {
 public:
  void feed(std::string_view bytes, std::vector<ProgramMessage>& messages);
  // A message begun is given up: the line lost step, and what follows is read afresh.
  void drop_pending() { pending_.clear(); }

 private:
  std::string pending_;
  ScreenShape screen_;
};

class DriverMessageDecoder {
 public:
  void feed(std::string_view bytes, std::vector<DriverMessage>& messages);

 private:
  std::string pending_;
};

// The same for the DOS side (wire/console_link_wire.inc), the kinds as the letters they are.
constexpr std::string_view letter(const char& kind) { return {&kind, 1}; }
inline constexpr wire::NasmConstant kNasmConstants[] = {
    wire::nasm_text("MSG_HELLO", letter(kHello), "version"),
    wire::nasm_text("MSG_BEGIN", letter(kBegin), "mode columns rows"),
    wire::nasm_text("MSG_MODE", letter(kMode), "mode columns rows"),
    wire::nasm_text("MSG_SCROLL", letter(kScroll), "rows"),
    wire::nasm_text("MSG_ROW", letter(kRow), "row length runs"),
    wire::nasm_text("MSG_CURSOR", letter(kCursor), "row column visible"),
    wire::nasm_text("MSG_FRAME_END", letter(kFrameEnd), "keys_taken free_slots"),
    wire::nasm_text("MSG_KEY_WANTED", letter(kKeyWanted), "kind keys_taken"),
    wire::nasm_text("MSG_KEYS_LEFT", letter(kKeysLeft), "keys_taken length keys"),
    wire::nasm_text("MSG_END", letter(kEnd), "exit_low exit_high broken"),
    wire::nasm_text("MSG_OUTPUT", letter(kOutput), "handle length bytes"),
    wire::nasm_text("MSG_KEY", letter(kKey), "scan ascii shifts"),
    wire::nasm_text("MSG_BREAK", letter(kBreak), "Ctrl-C"),
    wire::nasm_text("MSG_END_OF_INPUT", letter(kEndOfInput), ""),
    wire::nasm_text("MSG_OPTIONS", letter(kOptions), "options"),
    wire::nasm_number("MOST_COUNTED", kMostCounted, "bytes after a row's or an output's head"),
    wire::nasm_number("MOST_KEYS_LEFT", kMostKeysLeft, "keys in one 'L'"),
    wire::nasm_number("SHIFT_KEYS", kShiftKeys, "the bits of 0040:0017 a key may carry"),
    wire::nasm_number("SHIFT_CTRL", kCtrl, ""),
    wire::nasm_number("LINK_VERSION", kLinkVersion, ""),
    wire::nasm_number("OPTION_ASK_FOR_KEYS", kAskForKeys, "send 'K' when a program waits"),
    wire::nasm_number("OPTION_STREAM_OUTPUT", kStreamOutput, "console output as 'O', not the screen"),
    wire::nasm_number("WANTS_KEY", kWantsKey, ""),
    wire::nasm_number("WANTS_LINE", kWantsLine, ""),
};

}  // namespace dosbox::console_wire
