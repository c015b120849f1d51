#include "dosfs/dos_names.h"

#include <algorithm>
#include <optional>

#include "dosfs/dos_text.h"

namespace dosfs {
namespace {

constexpr std::string_view kCharactersNotInNames = "\"*+,/:;<=>?[\\]|";

// A name in the blank-padded 11-character form DOS keeps in a directory entry: the
// name in positions 0-7, the extension in 8-10, upper case.
using PaddedName = std::array<char, 11>;

// Lays one part of a pattern (or a name) into its field; in a pattern `*` fills the
// rest with `?`, in a name it is a character as any other.
void lay_part(std::string_view part, char* field, std::size_t width, bool pattern) {
  std::fill(field, field + width, ' ');
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    if (pattern && part[i] == '*') {
      std::fill(field + i, field + width, '?');
      return;
    }
    field[i] = upper(part[i]);
  }
}

std::optional<PaddedName> padded(std::string_view text, bool pattern) {
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos)
    return std::nullopt;
  PaddedName name;
  lay_part(text.substr(0, dot), name.data(), 8, pattern);
  lay_part(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1),
           name.data() + 8, 3, pattern);
  return name;
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

bool is_dos_name(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::size_t name_length = std::min(dot, host_name.size());
  if (name_length < 1 || name_length > 8) return false;
  if (dot != std::string_view::npos) {
    const std::size_t extension_length = host_name.size() - dot - 1;
    if (extension_length < 1 || extension_length > 3) return false;
  }
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(host_name[i]);
    if (i == dot) continue;
    if (c <= ' ' || c > '~' || c == '.' || kCharactersNotInNames.find(static_cast<char>(c)) !=
                                               std::string_view::npos)
      return false;
  }
  return true;
}

bool has_dos_shape(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::size_t name_length = std::min(dot, host_name.size());
  if (name_length < 1 || name_length > 8) return false;
  if (dot != std::string_view::npos && (host_name.size() - dot - 1 < 1 || host_name.size() - dot - 1 > 3)) return false;
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(host_name[i]);
    if (i != dot && (c <= ' ' || c > '~' || c == '.' || c == '/')) return false;
  }
  return true;
}

bool has_wildcard(std::string_view dos_name) {
  return dos_name.find_first_of("*?") != std::string_view::npos;
}

DosPattern::DosPattern(std::string_view pattern) {
  if (pattern.empty()) return;
  if (const std::optional<PaddedName> mask = padded(pattern, /*pattern=*/true)) {
    mask_ = *mask;
    valid_ = true;
    fixed_extension_ = std::find(mask_.begin() + 8, mask_.end(), '?') == mask_.end();
  }
}

bool DosPattern::matches(std::string_view host_name) const {
  // The longest 8.3 name has 12 characters: a cheap test that passes over most of a
  // large folder's names before the full one.
  if (!valid_ || host_name.size() > 12) return false;
  if (fixed_extension_) {
    const std::size_t dot = host_name.find('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
    if (extension.size() > 3) return false;
    for (std::size_t i = 0; i < 3; ++i) {
      if ((i < extension.size() ? upper(extension[i]) : ' ') != mask_[8 + i]) return false;
    }
  }
  if (!has_dos_shape(host_name)) return false;
  const PaddedName name = *padded(host_name, /*pattern=*/false);
  for (std::size_t i = 0; i < mask_.size(); ++i) {
    if (mask_[i] != '?' && mask_[i] != name[i]) return false;
  }
  return true;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view host_name) {
  return DosPattern(pattern).matches(host_name);
}

}  // namespace dosfs
