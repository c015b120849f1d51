#include "dosbox/wire/console_link_wire.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace dosbox::console_wire {

namespace {

char byte(int value) { return static_cast<char>(value & 0xFF); }

// Runs of one attribute, as the resident side sends a row: a run holds at most 255
// cells; blanks of the fill attribute follow the last run, so a fill other than the
// last run's (or than the default, for a row of none) is told by a run of no cells.
std::string row_runs(const RowCells& row) {
  std::string runs;
  std::size_t count_at = std::string::npos;
  int attribute = -1;
  for (const Cell& cell : row.cells) {
    if (cell.attribute != attribute || static_cast<unsigned char>(runs[count_at]) == 255) {
      attribute = cell.attribute;
      runs += byte(attribute);
      count_at = runs.size();
      runs += '\0';
    }
    runs += static_cast<char>(cell.character);
    runs[count_at] = byte(static_cast<unsigned char>(runs[count_at]) + 1);
  }
  if (attribute != row.fill && !(attribute < 0 && row.fill == 0x07)) {
    runs += static_cast<char>(row.fill);
    runs += '\0';
  }
  return runs;
}

struct Encoder {
  std::string operator()(const Hello& m) const { return {kHello, byte(m.version)}; }
  std::string operator()(const ProgramBegins& m) const { return {kBegin, byte(m.mode), byte(m.columns), byte(m.rows)}; }
  std::string operator()(const ModeChanged& m) const { return {kMode, byte(m.mode), byte(m.columns), byte(m.rows)}; }
  std::string operator()(const Scrolled& m) const { return {kScroll, byte(m.rows)}; }
  std::string operator()(const RowCells& m) const {
    const std::string runs = row_runs(m);
    return std::string{kRow, byte(m.row), byte(static_cast<int>(runs.size()))} + runs;
  }
  std::string operator()(const CursorAt& m) const {
    return {kCursor, byte(m.row), byte(m.column), byte(m.visible ? 1 : 0)};
  }
  std::string operator()(const FrameEnds& m) const { return {kFrameEnd, byte(m.keys_taken), byte(m.free_slots)}; }
  std::string operator()(const KeyWanted& m) const { return {kKeyWanted, byte(m.wants), byte(m.keys_taken)}; }
  std::string operator()(const KeysLeft& m) const {
    std::string keys;
    for (const Key& key : m.keys) keys += {static_cast<char>(key.scan), static_cast<char>(key.ascii), byte(key.shifts)};
    return std::string{kKeysLeft, byte(m.keys_taken), byte(static_cast<int>(keys.size()))} + keys;
  }
  std::string operator()(const ProgramEnds& m) const {
    return {kEnd, byte(m.exit_word), byte(m.exit_word >> 8), byte(m.broken ? 1 : 0)};
  }
  std::string operator()(const Output& m) const {
    return std::string{kOutput, byte(m.handle), byte(static_cast<int>(m.bytes.size()))} + m.bytes;
  }
  std::string operator()(const KeyTyped& m) const {
    return {kKey, static_cast<char>(m.key.scan), static_cast<char>(m.key.ascii), byte(m.key.shifts)};
  }
  std::string operator()(const CtrlBreak&) const { return {kBreak}; }
  std::string operator()(const InputEnded&) const { return {kEndOfInput}; }
  std::string operator()(const DriverOptions& m) const { return {kOptions, static_cast<char>(m.bits)}; }
};

// The size of the message at the start of `bytes` (its head read when it is there);
// 0 when `kind` starts none.
std::size_t program_message_size(std::string_view bytes) {
  const auto counted = [&](std::size_t head) {
    return bytes.size() < head ? head : head + static_cast<unsigned char>(bytes[head - 1]);
  };
  switch (bytes[0]) {
    case kHello: return kHelloSize;
    case kBegin:
    case kMode: return kModeSize;
    case kScroll: return kScrollSize;
    case kRow: return counted(kRowHeadSize);
    case kCursor: return kCursorSize;
    case kFrameEnd: return kFrameEndSize;
    case kKeyWanted: return kKeyWantedSize;
    case kKeysLeft: return counted(kKeysLeftHeadSize);
    case kEnd: return kEndSize;
    case kOutput: return counted(kOutputHeadSize);
    default: return 0;
  }
}

// A row's runs as cells, when they are whole and fit `columns`: (attribute, count,
// characters) each, a run of no cells only as the last (the fill's attribute).
std::optional<RowCells> row_cells(std::string_view m, int columns) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(m[i]); };
  RowCells row;
  row.row = at(1);
  std::size_t i = kRowHeadSize;
  while (i < m.size()) {
    if (i + 2 > m.size()) return std::nullopt;  // an attribute without its count
    const unsigned char attribute = at(i);
    const std::size_t count = at(i + 1);
    i += 2;
    if (i + count > m.size()) return std::nullopt;
    if (count == 0 && i < m.size()) return std::nullopt;  // an empty run but the fill
    if (row.cells.size() + count > static_cast<std::size_t>(columns)) return std::nullopt;
    for (std::size_t k = 0; k < count; ++k, ++i) row.cells.push_back(Cell{at(i), attribute});
    row.fill = attribute;
  }
  return row;
}

// The whole message at the start of `m`, when it fits `screen`; a begin or mode that
// fits becomes the screen.
std::optional<ProgramMessage> program_message(std::string_view m, ScreenShape& screen) {
  const auto at = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(m[i])); };
  const bool text = shows_text(screen.mode, screen.columns);
  const auto shape = [&](auto message) -> std::optional<ProgramMessage> {
    if (message.rows < 1 || message.rows > kMostRows || message.columns < 1) return std::nullopt;
    screen = ScreenShape{message.mode, message.columns, message.rows};
    return message;
  };
  switch (m[0]) {
    case kHello:
      if (at(1) != kLinkVersion) return std::nullopt;
      return Hello{at(1)};
    case kBegin: return shape(ProgramBegins{at(1), at(2), at(3)});
    case kMode: return shape(ModeChanged{at(1), at(2), at(3)});
    case kScroll:
      if (!text || at(1) == 0) return std::nullopt;
      return Scrolled{std::min(at(1), screen.rows)};
    case kRow: {
      if (!text || at(1) >= screen.rows) return std::nullopt;
      std::optional<RowCells> row = row_cells(m, screen.columns);
      if (!row) return std::nullopt;
      return *row;
    }
    case kCursor: {
      if (!text || at(3) > 1) return std::nullopt;
      const bool on_screen = at(1) < screen.rows && at(2) < screen.columns;
      return CursorAt{std::min(at(1), screen.rows - 1), std::min(at(2), screen.columns - 1), on_screen && at(3) == 1};
    }
    case kFrameEnd: return FrameEnds{at(1), std::min(at(2), kBiosBufferKeys)};
    case kKeyWanted:
      if (at(1) != kWantsKey && at(1) != kWantsLine) return std::nullopt;
      return KeyWanted{at(1), at(2)};
    case kKeysLeft: {
      const std::size_t length = m.size() - kKeysLeftHeadSize;
      if (length % 3 != 0 || length / 3 > static_cast<std::size_t>(kMostKeysLeft)) return std::nullopt;
      KeysLeft left{at(1), {}};
      for (std::size_t i = kKeysLeftHeadSize; i < m.size(); i += 3) {
        if ((at(i + 2) & ~kShiftKeys) != 0) return std::nullopt;
        left.keys.push_back(Key{static_cast<unsigned char>(at(i)), static_cast<unsigned char>(at(i + 1)),
                                static_cast<unsigned char>(at(i + 2))});
      }
      return left;
    }
    case kEnd:
      if (at(3) > 1) return std::nullopt;
      return ProgramEnds{at(1) | at(2) << 8, at(3) != 0};
    default:
      if (at(1) != 1 && at(1) != 2) return std::nullopt;
      return Output{at(1), std::string(m.substr(kOutputHeadSize))};
  }
}

std::size_t driver_message_size(char kind) {
  switch (kind) {
    case kKey: return kKeySize;
    case kBreak: return kBreakSize;
    case kEndOfInput: return kEndOfInputSize;
    case kOptions: return kOptionsSize;
    default: return 0;
  }
}

std::optional<DriverMessage> driver_message(std::string_view m) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(m[i]); };
  switch (m[0]) {
    case kKey:
      if ((at(3) & ~kShiftKeys) != 0) return std::nullopt;
      return KeyTyped{{at(1), at(2), at(3)}};
    case kBreak: return CtrlBreak{};
    case kEndOfInput: return InputEnded{};
    default: return DriverOptions{static_cast<unsigned char>(m[1])};
  }
}

// Takes the whole messages off the front of `pending`, a byte that starts none skipped,
// a message that does not fit dropped.
template <typename Message, typename Size, typename Read>
void take_messages(std::string& pending, std::vector<Message>& messages, Size size_of, Read read) {
  std::size_t at = 0;
  while (at < pending.size()) {
    const std::string_view rest = std::string_view(pending).substr(at);
    const std::size_t size = size_of(rest);
    if (size == 0) {  // not a message: the next byte may start one
      ++at;
      continue;
    }
    if (rest.size() < size) break;
    // One that does not fit is dropped whole: its head said where the next one starts.
    if (std::optional<Message> message = read(rest.substr(0, size))) messages.push_back(std::move(*message));
    at += size;
  }
  pending.erase(0, at);
}

}  // namespace

std::string encode(const ProgramMessage& message) { return std::visit(Encoder{}, message); }
std::string encode(const DriverMessage& message) { return std::visit(Encoder{}, message); }

bool shows_text(int mode, int columns) {
  const int number = mode & 0x7F;  // bit 7: the mode was set without clearing the screen
  return (number <= 3 || number == 7) && columns >= 1 && columns <= kMostColumns;
}

void ProgramMessageDecoder::feed(std::string_view bytes, std::vector<ProgramMessage>& messages) {
  pending_ += bytes;
  take_messages(pending_, messages, program_message_size,
                [this](std::string_view m) { return program_message(m, screen_); });
}

void DriverMessageDecoder::feed(std::string_view bytes, std::vector<DriverMessage>& messages) {
  pending_ += bytes;
  take_messages(
      pending_, messages, [](std::string_view rest) { return driver_message_size(rest[0]); }, driver_message);
}

}  // namespace dosbox::console_wire
