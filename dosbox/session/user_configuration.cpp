#include "dosbox/session/user_configuration.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "dosfs/dos_text.h"

namespace dosbox {
namespace {

// The sections DOSBox 0.74 knows (as its own configuration file lists them).
constexpr std::string_view kSections[] = {"sdl",      "dosbox",   "render", "cpu",    "mixer",
                                          "midi",     "sblaster", "gus",    "speaker", "joystick",
                                          "serial",   "dos",      "ipx",    "autoexec"};
// The longest batch file line DOSBox keeps (its command line buffer, less the end).
constexpr std::size_t kMostLineCharacters = 4094;
// CALL inside CALL inside IF...: a line nests only as deep as it is long, but a bound
// keeps a pathological one from costing more than it says.
constexpr int kMostNesting = 64;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text, std::string_view blanks = " \r\t\f\n") {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return dosfs::upper(x) == dosfs::upper(y);
         });
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The shell's StripSpaces: blanks (and `also`) skipped.
void skip_blanks(std::string_view& text, char also = ' ') {
  while (!text.empty() && (is_blank(text[0]) || text[0] == also)) text.remove_prefix(1);
}

// The words a DOSBox program gets from its command tail: split at spaces (only), a
// double-quoted part a word of its own without its quotes.
std::vector<std::string> program_words(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool in_quote = false;
  for (const char c : tail) {
    if (in_quote) {
      if (c != '"') {
        word += c;
      } else {
        in_quote = false;
        words.push_back(std::move(word));
        word.clear();
      }
    } else if (in_word) {
      if (c != ' ') {
        word += c;
      } else {
        in_word = false;
        words.push_back(std::move(word));
        word.clear();
      }
    } else if (c == '"') {
      in_quote = true;
    } else if (c != ' ') {
      word += c;
      in_word = true;
    }
  }
  if (in_word || in_quote) words.push_back(std::move(word));
  return words;
}

// A program's option `name` (any case) with the word after it: its value, and both taken
// out of `words` when `take_out`. nullopt when it is not there with a value.
std::optional<std::string> option_value(std::vector<std::string>& words, std::string_view name, bool take_out) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!equal_ignoring_case(words[i], name)) continue;
    if (i + 1 == words.size()) return std::nullopt;
    std::string value = words[i + 1];
    if (take_out) words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return value;
  }
  return std::nullopt;
}

bool take_flag(std::vector<std::string>& words, std::string_view name) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!equal_ignoring_case(words[i], name)) continue;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
    return true;
  }
  return false;
}

// The drive letter of a mount's drive word ("c", "C:"), 0 when it is none.
char drive_letter(std::string_view word) {
  if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return 0;
  const char letter = dosfs::upper(word[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// The drive MOUNT or IMGMOUNT with these words mounts (or, for "moves", moves Z: to), 0
// for none.
struct MountEffect {
  char drive = 0;
  bool moves_z = false;
};
MountEffect mount_effect(std::vector<std::string> words, bool image) {
  if (words.empty()) return {};  // lists the mounts
  if (!image) take_flag(words, "-pr");
  if (option_value(words, "-u", false)) return {};  // unmounts
  if (!image) {
    if (const std::optional<std::string> new_z = option_value(words, "-z", false))
      return {drive_letter(new_z->substr(0, 1)), true};
    if (std::any_of(words.begin(), words.end(), [](const std::string& w) { return equal_ignoring_case(w, "-cd"); }))
      return {};
  }
  option_value(words, "-t", true);
  const std::optional<std::string> file_system = image ? option_value(words, "-fs", true) : std::nullopt;
  option_value(words, "-size", true);
  if (!image) option_value(words, "-freesize", true);
  if (file_system && equal_ignoring_case(*file_system, "none")) return {};  // a BIOS disk number, no drive
  if (words.size() < 2 || words[1].empty()) return {};  // the usage: no mount
  return {drive_letter(words[0]), false};
}

// The program a command word starts, when it is MOUNT or IMGMOUNT: its last part, after
// any path and drive, with .COM, .EXE, .BAT or no extension.
enum class MountProgram { none, mount, imgmount };
MountProgram mount_program(std::string_view word) {
  std::string name;
  for (const char c : word) {
    if (c != '"') name += dosfs::upper(c);  // quotes would not make it another program
  }
  if (const std::size_t cut = name.find_last_of("\\:"); cut != std::string::npos) name.erase(0, cut + 1);
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    const std::string extension = name.substr(dot + 1);
    if (extension != "COM" && extension != "EXE" && extension != "BAT") return MountProgram::none;
    name.erase(dot);
  }
  if (name == "MOUNT") return MountProgram::mount;
  if (name == "IMGMOUNT") return MountProgram::imgmount;
  return MountProgram::none;
}

// The shell's internal commands, by name (the ones whose name may end at '.' or '\').
constexpr std::string_view kInternalCommands[] = {
    "DIR",  "LS",    "CHDIR",  "ATTRIB", "CALL",  "CD",    "CHOICE", "CLS",   "COPY",  "DATE",
    "DEL",  "DELETE", "ERASE", "ECHO",   "EXIT",  "GOTO",  "HELP",   "IF",    "LOADHIGH", "LH",
    "MKDIR", "MD",   "PATH",   "PAUSE",  "RMDIR", "RD",    "REM",    "RENAME", "REN",  "SET",
    "SHIFT", "SUBST", "TIME",  "TYPE",   "VER"};

bool is_internal(std::string_view word) {
  return std::any_of(std::begin(kInternalCommands), std::end(kInternalCommands),
                     [&](std::string_view name) { return equal_ignoring_case(name, word); });
}

}  // namespace

UserConfigurationCheck::UserConfigurationCheck() {
  variables_["PATH"] = "Z:\\";
  variables_["COMSPEC"] = "Z:\\COMMAND.COM";
}

void UserConfigurationCheck::take(std::string_view line) {
  ++number_;
  if (conflict_) return;
  raw_ = std::string(line);
  if (!raw_.empty() && raw_.back() == '\r') raw_.pop_back();
  const std::string_view text = trimmed(line);
  if (text.empty() || text[0] == '#' || text[0] == '%') return;
  if (text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return;
    const std::string_view name = text.substr(1, close - 1);
    for (const std::string_view known : kSections) {
      if (equal_ignoring_case(name, known)) in_autoexec_ = known == "autoexec";
    }
    return;
  }
  if (in_autoexec_) autoexec_line(text);
}

// A line of the batch file DOSBox runs, as its batch reader gives it to the shell.
void UserConfigurationCheck::autoexec_line(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte > 31 || c == 0x1B || c == '\t' || c == 8) && kept.size() < kMostLineCharacters) kept += c;
  }
  if (kept.empty() || kept[0] == ':') return;
  std::string line;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] != '%') {
      line += kept[i];
      continue;
    }
    const char next = i + 1 < kept.size() ? kept[i + 1] : '\0';
    if (next == '%') {
      line += '%';
      ++i;
    } else if (next == '0') {
      line += "Z:\\AUTOEXEC.BAT";
      ++i;
    } else if (next >= '1' && next <= '9') {
      ++i;  // no arguments
    } else {
      const std::size_t close = kept.find('%', i + 1);
      if (close == std::string::npos) continue;  // a lone '%' is dropped
      const auto value = variables_.find(dosfs::upper(kept.substr(i + 1, close - i - 1)));
      if (value != variables_.end()) line += value->second;
      i = close;
    }
  }
  command_line(std::move(line), 0);
}

// The shell's command line: the echo mark, the redirections and the pipe first.
void UserConfigurationCheck::command_line(std::string line, int depth) {
  if (!line.empty() && line[0] == '@') line[0] = ' ';
  std::string kept;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c != '"') {
      kept += c;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == '>' || c == '<') {
      // The file's name goes with its redirection, up to a space, a pipe or the other
      // redirection.
      std::size_t at = i + 1;
      if (c == '>' && at < line.size() && line[at] == '>') ++at;
      while (at < line.size() && is_blank(line[at])) ++at;
      const char other = c == '>' ? '<' : '>';
      while (at < line.size() && line[at] != ' ' && line[at] != '|' && line[at] != other) ++at;
      i = at - 1;
      continue;
    }
    if (c == '|') break;
    kept += c;
  }
  command(std::move(kept), depth);
}

// The shell's DoCommand: the command word, then what it does.
void UserConfigurationCheck::command(std::string line, int depth) {
  if (conflict_ || depth > kMostNesting) return;
  std::string_view rest = trimmed(line, " \t\r\n\f\v");
  std::string word;
  while (!rest.empty()) {
    const char c = rest[0];
    if (c == ' ' || c == '/' || c == '\t' || c == '=') break;
    if ((c == '.' || c == '\\') && is_internal(word)) break;
    word += c;
    rest.remove_prefix(1);
  }
  if (word.empty()) return;
  const std::string name = dosfs::upper(word);
  if (name == "CALL" || name == "LH" || name == "LOADHIGH") {
    command_line(std::string(rest), depth + 1);
    return;
  }
  if (name == "IF") {
    skip_blanks(rest, '=');
    while (starts_ignoring_case(rest, "NOT") && (rest.size() == 3 || is_blank(rest[3]) || rest[3] == '=')) {
      rest.remove_prefix(3);
      skip_blanks(rest, '=');
    }
    if (starts_ignoring_case(rest, "ERRORLEVEL")) {
      rest.remove_prefix(10);
      skip_blanks(rest, '=');
    } else if (starts_ignoring_case(rest, "EXIST ")) {
      rest.remove_prefix(6);
      skip_blanks(rest);
      if (!rest.empty() && rest[0] == '"') {
        const std::size_t close = rest.find('"', 1);
        rest.remove_prefix(close == std::string_view::npos ? rest.size() : close + 1);
      }
    } else {
      // a==b: the first word, up to "==", then the second.
      const std::size_t equals = rest.find("==");
      if (equals == std::string_view::npos) return;
      rest.remove_prefix(equals + 2);
      skip_blanks(rest, '=');
    }
    // The condition's last word (the level, the file, the second string).
    while (!rest.empty() && !is_blank(rest[0]) && rest[0] != '=') rest.remove_prefix(1);
    skip_blanks(rest, '=');
    command(std::string(rest), depth + 1);
    return;
  }
  if (name == "SET") {
    skip_blanks(rest);
    const std::size_t equals = rest.find('=');
    if (equals == std::string_view::npos) return;
    // SET expands the variables in its value once more.
    std::string value;
    const std::string_view given = rest.substr(equals + 1);
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (given[i] != '%') {
        value += given[i];
      } else if (i + 1 < given.size() && given[i + 1] == '%') {
        value += '%';
        ++i;
      } else {
        const std::size_t close = given.find('%', i + 1);
        if (close == std::string_view::npos) continue;
        const auto known = variables_.find(dosfs::upper(std::string(given.substr(i + 1, close - i - 1))));
        if (known != variables_.end()) value += known->second;
        i = close;
      }
    }
    variables_[dosfs::upper(std::string(trimmed(rest.substr(0, equals))))] = value;
    return;
  }
  if (name == "SUBST") {
    skip_blanks(rest);
    const std::vector<std::string> words = program_words(rest);
    if (words.size() != 2 || (words[0].size() > 1 && words[0][1] != ':')) return;
    if (equal_ignoring_case(words[1], "/D")) return;  // takes a drive away
    found(drive_letter(std::string(1, rest[0])), "mounts");
    return;
  }
  const MountProgram program = mount_program(word);
  if (program == MountProgram::none) return;
  const MountEffect effect = mount_effect(program_words(rest), program == MountProgram::imgmount);
  found(effect.drive, effect.moves_z ? "moves drive Z: to" : "mounts");
}

void UserConfigurationCheck::found(char drive, std::string_view what) {
  if (drive != 'C' && drive != 'D' && drive != 'Y') return;
  conflict_ = "line " + std::to_string(number_) + " (" + raw_ + ") " + std::string(what) + " " +
              std::string(1, drive) + ":, which the bridge keeps for " +
              (drive == 'C' ? "the working directory" : drive == 'D' ? "the programs" : "itself");
}

std::optional<std::string> configuration_conflict(std::string_view user_configuration) {
  UserConfigurationCheck check;
  while (!user_configuration.empty() && !check.conflict()) {
    const std::size_t end = user_configuration.find('\n');
    check.take(user_configuration.substr(0, end));
    user_configuration.remove_prefix(end == std::string_view::npos ? user_configuration.size() : end + 1);
  }
  return check.conflict();
}

}  // namespace dosbox
