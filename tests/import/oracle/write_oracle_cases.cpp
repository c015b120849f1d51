// Writes the inputs of the Fortran differential tests into the directory named by the
// first argument; the Fortran programs answer them while the tests are built.
//
//   number_field_cases.txt         15-character number fields, one a line
//   number_field_oracle_input.txt  the same fields with tabs turned into blanks
//   exponent_edit_cases.bin        4-byte reals, raw little-endian bit patterns
//   transformation_cases.txt       C S F X0 Y0 x y, bit patterns in hexadecimal
//   grid_geometry_cases.txt        XMIN XMAX YMIN x y NX NY, bit patterns in hexadecimal
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "tests/import/oracle/generated_cases.h"

namespace {

using korvanel::testing::CaseRandom;

constexpr std::size_t kFieldWidth = 15;
constexpr std::size_t kNumberFieldCases = 300000;
constexpr std::size_t kRandomExponentEditCases = 2000000;
constexpr std::size_t kTransformationCases = 50000;
constexpr std::size_t kGridCases = 50000;

char digit(CaseRandom& random) {
  // Zeros and nines oftener than the rest: leading zeros, carries.
  switch (random.below(5)) {
    case 0: return '0';
    case 1: return '9';
    default: return static_cast<char>('0' + random.below(10));
  }
}

std::string digits(CaseRandom& random, std::int64_t count) {
  std::string text;
  for (std::int64_t k = 0; k < count; ++k) text.push_back(digit(random));
  return text;
}

std::string sign(CaseRandom& random) {
  static const std::vector<std::string> signs = {"", "", "+", "-", "-"};
  return random.pick(signs);
}

// A number as the rule writes it: sign, digits with or without a point, an exponent
// with a letter or with a sign alone.
std::string structured_number(CaseRandom& random) {
  std::string text = sign(random);
  const std::int64_t count = random.between(0, 12);
  const std::int64_t point = random.one_in(3) ? -1 : random.between(0, count);
  for (std::int64_t k = 0; k <= count; ++k) {
    if (k == point) text.push_back('.');
    if (k < count) text.push_back(digit(random));
  }
  if (count == 0 && random.one_in(2)) text.push_back('7');
  const std::int64_t exponent = random.one_in(3) ? random.between(-60, 50) : random.between(-9, 9);
  const std::string exponent_digits = std::to_string(std::llabs(exponent));
  switch (random.below(4)) {
    case 0: {
      static const std::vector<std::string> letters = {"E", "e", "D", "d"};
      text += random.pick(letters);
      if (exponent < 0) text += "-";
      else if (random.one_in(2)) text += "+";
      if (random.one_in(4)) text += "0";
      text += exponent_digits;
      break;
    }
    case 1:
      text += exponent < 0 ? "-" : "+";
      text += exponent_digits;
      break;
    default: break;
  }
  return text;
}

// Close to the middle between two neighbouring 4-byte reals, in as many digits as
// the field allows, so that the reader's rounding decides.
std::string near_midpoint(CaseRandom& random) {
  const float lower = std::fabs(random.with_exponent(-127, 126));
  const float upper = std::nextafter(lower, std::numeric_limits<float>::infinity());
  const double middle = (static_cast<double>(lower) + static_cast<double>(upper)) / 2;
  char text[64];
  const int precision = static_cast<int>(random.between(6, 9));
  std::snprintf(text, sizeof text, "%.*e", precision, middle);
  std::string field = text;
  const std::size_t mark = field.find('e');
  if (random.one_in(2)) field[mark] = random.one_in(2) ? 'E' : 'D';
  if (random.one_in(3) && field[mark + 1] == '+') field.erase(mark + 1, 1);
  return field;
}

// A whole number exactly between two 4-byte reals: ties go to the even one.
std::string integer_tie(CaseRandom& random) {
  const int exponent = static_cast<int>(random.between(24, 43));
  const std::uint64_t significand = (random.next() & 0x7FFFFFU) | 0x800000U;
  const std::uint64_t value = (significand << (exponent - 23)) | (std::uint64_t{1} << (exponent - 24));
  std::string text = sign(random) + std::to_string(value);
  if (random.one_in(3)) text += ".";
  return text;
}

// Beside the largest 4-byte real, and beside the smallest ones.
std::string range_edge(CaseRandom& random) {
  switch (random.below(4)) {
    case 0: {
      // 3.4028234664E38 is the largest real written with 11 digits.
      const std::int64_t mantissa = 34028234664 + random.between(-40, 40);
      const std::string written = std::to_string(mantissa);
      return sign(random) + written.substr(0, 1) + "." + written.substr(1) + "E38";
    }
    case 1: {
      static const std::vector<std::string> edges = {
          "3.4028235E38", "3.4028234E38", "3.40282347E38", "3.40282346E38", "340282347E30",
          "340282346E30", ".340282347E39", "34028234.7E31", "1E39", "1.5E39", "9.9E38",
          "1.4E-45", "1.5E-45", "7.1E-46", "7.0E-46", "7.00649E-46", "7.00650E-46",
          "1.17549435E-38", "1.1754942E-38", "1E-50", "-1E-50", "3.4E38", "-3.4E38"};
      return random.pick(edges);
    }
    case 2:
      return sign(random) + digits(random, random.between(1, 8)) + "E-" +
             std::to_string(random.between(38, 54));
    default:
      return sign(random) + "." + digits(random, random.between(1, 9)) + "E" +
             std::to_string(random.between(36, 40));
  }
}

// Anything at all, from the characters that the fields hold and a few that they
// must not.
std::string scrambled(CaseRandom& random) {
  static const std::string alphabet = "0123456789012345678901234.....++--eEdD    ,,\t\txz";
  std::string text;
  const std::int64_t length = random.between(0, 15);
  for (std::int64_t k = 0; k < length; ++k) text.push_back(alphabet[random.below(alphabet.size())]);
  return text;
}

// A well-formed number with one character replaced or put in: mostly not a number
// any more, now and then a different one.
std::string mutated(CaseRandom& random, std::string text) {
  static const std::string alphabet = "0123456789.+-eEdDxz";
  const char c = alphabet[random.below(alphabet.size())];
  const auto at = static_cast<std::size_t>(random.below(text.size() + 1));
  if (at < text.size() && random.one_in(2)) text[at] = c;
  else text.insert(at, 1, c);
  return text;
}

// Blanks and tabs anywhere, and now and then the comma that ended the value with
// what came after it.
std::string scattered(CaseRandom& random, std::string text) {
  const std::int64_t inserts = random.one_in(2) ? 0 : random.between(1, 3);
  for (std::int64_t k = 0; k < inserts; ++k) {
    const auto at = static_cast<std::size_t>(random.below(text.size() + 1));
    text.insert(at, 1, random.one_in(3) ? '\t' : ' ');
  }
  if (random.one_in(3)) text.insert(0, static_cast<std::size_t>(random.between(1, 8)), ' ');
  if (random.one_in(8)) text += "," + digits(random, random.between(0, 3));
  return text;
}

std::string number_field_case(CaseRandom& random) {
  std::string text;
  switch (random.below(10)) {
    case 0: text = near_midpoint(random); break;
    case 1: text = integer_tie(random); break;
    case 2: text = range_edge(random); break;
    case 3:
    case 4: text = scrambled(random); break;
    case 5: text = mutated(random, structured_number(random)); break;
    default: text = structured_number(random);
  }
  text = scattered(random, text);
  text.resize(kFieldWidth, ' ');
  return text;
}

// Fields that the Fortran run-time reads where this system refuses them, so they are
// kept out of the generated cases and shown by table instead:
// - an exponent with no mantissa digit in front of it ("E3", ".E3", "+-1", ".-5"),
//   which the Fortran read takes for a zero;
// - an exponent letter or sign with no digits behind it ("1.5E", "6-"), which it
//   takes for an exponent of 0 when blanks follow in the field (it refuses it only at
//   the very end of a record), where the system requires the digits;
// - an exponent of 10000 or more, which it refuses even where the value is plainly 0
//   or plainly too large (the system reads "0E10000" as 0).
bool fortran_reads_differently(const std::string& field) {
  std::string text;
  for (char c : field) {
    if (c == ',') break;
    if (c != ' ' && c != '\t') text.push_back(c);
  }
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool mantissa_digit = false;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
    mantissa_digit = mantissa_digit || text[i] != '.';
    ++i;
  }
  if (i == text.size()) return false;
  const bool letter = std::strchr("EeDd", text[i]) != nullptr;
  const bool exponent_sign = text[i] == '+' || text[i] == '-';
  if (!letter && !exponent_sign) return false;
  if (!mantissa_digit) return true;
  if (letter) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits_start = i;
  long exponent = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
  }
  return i == digits_start || exponent >= 10000;
}

void write_number_fields(const std::string& directory) {
  CaseRandom random(0x4E554D42);
  std::ofstream cases(directory + "/number_field_cases.txt", std::ios::binary);
  std::ofstream oracle_input(directory + "/number_field_oracle_input.txt", std::ios::binary);
  std::size_t written = 0;
  while (written < kNumberFieldCases) {
    const std::string field = number_field_case(random);
    if (fortran_reads_differently(field)) continue;
    // The Fortran read refuses a tab, which the system ignores like a blank.
    std::string without_tabs = field;
    for (char& c : without_tabs) {
      if (c == '\t') c = ' ';
    }
    cases << field << '\n';
    oracle_input << without_tabs << '\n';
    ++written;
  }
}

void add_with_neighbours(std::vector<float>& values, float value, int steps) {
  for (int k = -steps; k <= steps; ++k) {
    const float direction = k < 0 ? -std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::infinity();
    const float neighbour = korvanel::testing::toward(value, direction, std::abs(k));
    values.push_back(neighbour);
    values.push_back(-neighbour);
  }
}

// Exact ties: 4-byte reals whose exact value has seven significant digits, the last a
// 5, so that only the rule for the seventh digit decides.
void add_exact_ties(std::vector<float>& values, CaseRandom& random) {
  for (int power = -4; power <= 2; ++power) {
    std::size_t found = 0;
    for (int attempt = 0; attempt < 400000 && found < 20000; ++attempt) {
      const std::int64_t written = random.between(100000, 999999) * 10 + 5;
      const std::string text = std::to_string(written) + "e" + std::to_string(power);
      const float value = std::strtof(text.c_str(), nullptr);
      char exact[80];
      std::snprintf(exact, sizeof exact, "%.40e", static_cast<double>(value));
      const std::string expansion = std::string(exact, 1) + std::string(exact + 2, 6);
      const bool zeros_after = std::strspn(exact + 8, "0") == 34;
      if (expansion != std::to_string(written) || !zeros_after) continue;
      add_with_neighbours(values, value, 1);
      ++found;
    }
  }
}

void write_exponent_edit_values(const std::string& directory) {
  CaseRandom random(0x45454449);
  std::vector<float> values;
  for (std::size_t k = 0; k < kRandomExponentEditCases; ++k) {
    values.push_back(std::bit_cast<float>(random.bits32()));
  }
  for (float edge : {0.0f, std::numeric_limits<float>::denorm_min(), 0x1.fffffcp-127f,
                     std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::infinity(), 12.5f, 0.001f, 3.0f, 1000005.0f,
                     999999.5f, 0.5f}) {
    add_with_neighbours(values, edge, 4);
  }
  for (int power = -45; power <= 38; ++power) {
    const std::string ten = "1e" + std::to_string(power);
    const std::string carry = "9.999995e" + std::to_string(power);
    add_with_neighbours(values, std::strtof(ten.c_str(), nullptr), 4);
    add_with_neighbours(values, std::strtof(carry.c_str(), nullptr), 4);
  }
  add_exact_ties(values, random);
  std::ofstream out(directory + "/exponent_edit_cases.bin", std::ios::binary);
  for (float value : values) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8),
                           static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
    out.write(bytes, 4);
  }
}

std::string hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", bits);
  return text;
}
std::string hex(float value) { return hex(std::bit_cast<std::uint32_t>(value)); }
std::string hex(std::int32_t value) { return hex(static_cast<std::uint32_t>(value)); }

void write_transformation_cases(const std::string& directory) {
  std::ofstream out(directory + "/transformation_cases.txt", std::ios::binary);
  for (const auto& t : korvanel::testing::transformation_cases(kTransformationCases, 0x5452414E)) {
    out << hex(t.c) << ' ' << hex(t.s) << ' ' << hex(t.f) << ' ' << hex(t.x0) << ' '
        << hex(t.y0) << ' ' << hex(t.x) << ' ' << hex(t.y) << '\n';
  }
}

void write_grid_cases(const std::string& directory) {
  std::ofstream out(directory + "/grid_geometry_cases.txt", std::ios::binary);
  for (const auto& g : korvanel::testing::grid_cases(kGridCases, 0x47524944)) {
    out << hex(g.xmin) << ' ' << hex(g.xmax) << ' ' << hex(g.ymin) << ' ' << hex(g.x) << ' '
        << hex(g.y) << ' ' << hex(g.nx) << ' ' << hex(g.ny) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: import_oracle_cases DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  write_number_fields(directory);
  write_exponent_edit_values(directory);
  write_transformation_cases(directory);
  write_grid_cases(directory);
  return 0;
}
