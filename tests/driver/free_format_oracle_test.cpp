// The free-format reader against GNU Fortran's list-directed READ: generated records
// are read by both, and the verdicts (ok, error, end of input) and every value stored
// must agree bit for bit. The forms where the two are known to part ways (a semicolon,
// base#digits, -2147483648, Q exponents, Inf and NaN, and the few quirks of GNU
// Fortran listed at comparable()) are kept out of the generated input; the unit tests
// cover them by table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/free_format.h"
#include "driver/line_source.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/string_line_source.h"
#include "tests/support/visible.h"

namespace korvanel {
namespace {

using testing::visible;

namespace fs = std::filesystem;

// The oracle program, built from oracle/list_read.f90 when gfortran is there.
#ifdef KORVANEL_LIST_READ_ORACLE
constexpr const char* kOracleProgram = KORVANEL_LIST_READ_ORACLE;
#else
constexpr const char* kOracleProgram = nullptr;
#endif

enum class Verdict { Ok, Error, End, Skipped };

const char* name(Verdict verdict) {
  switch (verdict) {
    case Verdict::Ok: return "ok";
    case Verdict::Error: return "error";
    case Verdict::End: return "end";
    case Verdict::Skipped: return "skipped";
  }
  return "?";
}

struct Case {
  std::string kinds;  // 'i' or 'r' for each target, in record order
  std::string text;
};

struct Outcome {
  Verdict verdict = Verdict::Skipped;
  std::vector<std::uint32_t> values;  // integers, and reals as their bit patterns
};

// The target patterns the oracle program knows: those of the driver's records and
// the small mixtures between them.
const char* const kKinds[] = {"i", "r", "ii", "ir", "ri", "rr", "iii", "rrr", "iirrr", "iiirrr"};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  Case next() {
    Case c;
    c.kinds = kKinds[below(std::size(kKinds))];
    if (below(8) == 0) {
      c.text = soup();
    } else {
      if (below(10) == 0) c.text += pick({"\n", " \n", ",", " , ", "\t"});
      // From two values short of the record to three beyond it.
      std::size_t items = c.kinds.size() + below(6);
      items = items >= 2 ? items - 2 : 0;
      for (std::size_t k = 0; k < items; ++k) {
        if (k > 0) c.text += separator();
        c.text += item(c.kinds[k % c.kinds.size()]);
      }
      if (below(6) != 0) c.text += pick({"\n", "\n", " \n", "\t\n", ",\n", " x y\n", "\n\n"});
    }
    return c;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::string pick(std::initializer_list<const char*> choices) { return *(choices.begin() + below(choices.size())); }
  std::string digits(std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += static_cast<char>('0' + below(10));
    return text;
  }
  std::string sign() { return pick({"", "", "", "-", "+"}); }

  std::string separator() {
    return pick({" ", " ", " ", "  ", "\t", ",", ",", " , ", ", ", "\n", " \n  ", "\n\n", ",,", " ,\n,", "/"});
  }

  std::string item(char kind) {
    switch (below(20)) {
      case 0: return bad(kind == 'i' ? integer() : real());
      case 1: return std::to_string(below(4)) + "*" + (below(3) == 0 ? "" : kind == 'i' ? integer() : real());
      case 2: return kind == 'i' ? real() : integer();
      default: return kind == 'i' ? integer() : real();
    }
  }

  std::string integer() {
    switch (below(8)) {
      case 0: return sign() + std::string(below(3), '0') + digits(1 + below(12));
      case 1: return pick({"2147483647", "-2147483647", "+2147483647", "2147483649", "-2147483649", "4294967296"});
      case 2: return sign() + "1" + digits(9 + below(12));
      default: return sign() + std::to_string(below(1000));
    }
  }

  std::string real() {
    if (below(25) == 0) return sign() + "3.40282" + digits(below(10)) + pick({"E38", "e+38", "D38", "+38"});
    std::string mantissa;
    switch (below(4)) {
      case 0: mantissa = digits(1 + below(4)); break;
      case 1: mantissa = digits(below(4)) + "." + digits(1 + below(5)); break;
      case 2: mantissa = digits(1 + below(4)) + "."; break;
      default: mantissa = digits(1 + below(3)) + "." + digits(below(30)); break;
    }
    std::string exponent;
    int magnitude = static_cast<int>(below(4) == 0 ? below(60) : below(12));
    switch (below(6)) {
      case 0: exponent = pick({"E", "e", "D", "d"}) + sign() + std::to_string(magnitude); break;
      case 1: exponent = pick({"+", "-"}) + std::to_string(magnitude); break;
      case 2: exponent = pick({"E", "d"}) + std::string(below(3), '0') + std::to_string(magnitude); break;
      default: break;
    }
    return sign() + mantissa + exponent;
  }

  // A number spoilt by one character put in or taken out.
  std::string bad(std::string text) {
    std::size_t at = below(text.size() + 1);
    if (below(3) == 0 && !text.empty()) return text.erase(at == text.size() ? at - 1 : at, 1);
    return text.insert(at, pick({"x", ".", "+", "-", "E", "d", "*", "$", "z"}));
  }

  // Characters thrown together from those that matter to a number or a record.
  std::string soup() {
    static const std::string alphabet = "0123456789012345678901234567+-.eEdD*, /\t\n";
    std::string text;
    for (std::size_t k = below(24); k > 0; --k) text += alphabet[below(alphabet.size())];
    return text;
  }

  std::mt19937 random_;
};

Outcome read_here(const Case& c) {
  std::int32_t integers[6];
  float reals[6];
  std::vector<FreeFormatTarget> targets;
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    integers[k] = static_cast<std::int32_t>(1001 + k);
    reals[k] = 0.5f + static_cast<float>(k + 1);
    if (c.kinds[k] == 'i') targets.emplace_back(&integers[k]);
    else targets.emplace_back(&reals[k]);
  }
  StringLineSource source(c.text);
  Outcome outcome;
  switch (read_free_format(source, targets)) {
    case FreeFormatStatus::Ok: outcome.verdict = Verdict::Ok; break;
    case FreeFormatStatus::EndOfInput: outcome.verdict = Verdict::End; break;
    default: outcome.verdict = Verdict::Error; break;
  }
  for (std::size_t k = 0; k < c.kinds.size(); ++k) {
    outcome.values.push_back(c.kinds[k] == 'i' ? static_cast<std::uint32_t>(integers[k])
                                               : std::bit_cast<std::uint32_t>(reals[k]));
  }
  return outcome;
}

// One oracle line: "iostat beyond mixed value...".
Outcome oracle_outcome(const std::string& line) {
  std::istringstream fields(line);
  long long iostat = 0, beyond = 0, mixed = 0;
  fields >> iostat >> beyond >> mixed;
  Outcome outcome;
  if (mixed) return outcome;  // a repeat running over targets of another kind
  if (beyond) outcome.verdict = Verdict::Error;
  else if (iostat == 0) outcome.verdict = Verdict::Ok;
  else if (iostat < 0) outcome.verdict = Verdict::End;
  else outcome.verdict = Verdict::Error;
  for (long long value; fields >> value;) outcome.values.push_back(static_cast<std::uint32_t>(value));
  return outcome;
}

// Leaves out the inputs on which GNU Fortran is known to differ from the DOS rules.
// It accepts -2147483648; it reads a real written ".*5" as a repeat of 5; it refuses
// repeat counts above 200000000. And it treats some commas and slashes that stand
// first on a line after a line end in its own way: such a comma before any value is a
// mere separator to it (here a null value, so an empty line followed by "," at the
// route prompt reads no route number), as is one that follows another such comma
// (here the second of two commas is a null value); such a slash it passes over and
// goes on reading values.
bool comparable(const std::string& text) {
  if (text.find("2147483648") != std::string::npos) return false;
  if (text.find(".*") != std::string::npos) return false;
  for (std::size_t star = text.find('*'); star != std::string::npos; star = text.find('*', star + 1)) {
    std::size_t count_start = star;
    while (count_start > 0 && text[count_start - 1] >= '0' && text[count_start - 1] <= '9') --count_start;
    if (star - count_start >= 9) return false;
  }
  bool first_line = true, line_start = true, nothing_yet = true, after_leading_comma = false;
  for (char c : text) {
    if (c == '\n') {
      first_line = false;
      line_start = true;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (line_start && !first_line) {
      if (c == '/') return false;
      if (c == ',' && (nothing_yet || after_leading_comma)) return false;
    }
    after_leading_comma = c == ',' && line_start;
    line_start = nothing_yet = false;
  }
  return true;
}

// Runs the oracle program once over all the cases, written to one file of cases (the
// format: oracle/list_read.f90); one output line per case.
std::vector<std::string> run_oracle(const std::vector<Case>& cases, const fs::path& directory) {
  const fs::path cases_file = directory / "cases";
  const fs::path output = directory / "output";
  {
    std::ofstream out(cases_file, std::ios::binary);
    for (const Case& c : cases) {
      // GNU Fortran ends a read with end of file when a value or a slash stands at the
      // very end of a file without a line end; here that last line is a line like any
      // other, so the oracle is given the line end.
      const std::string input = c.text.empty() || c.text.back() == '\n' ? c.text : c.text + "\n";
      char header[17];
      std::snprintf(header, sizeof header, "%-6s %08zu\n", c.kinds.c_str(), input.size());
      out << header << input;
    }
  }
  const std::string command =
      std::string("'") + kOracleProgram + "' '" + cases_file.string() + "' > '" + output.string() + "'";
  std::vector<std::string> lines;
  if (std::system(command.c_str()) != 0) return lines;
  std::ifstream result(output);
  for (std::string line; std::getline(result, line);) lines.push_back(line);
  return lines;
}

TEST(FreeFormatOracle, AgreesWithGnuFortranListDirectedRead) {
  if (kOracleProgram == nullptr || !fs::exists(kOracleProgram)) {
    GTEST_SKIP() << "no gfortran: the list-directed READ oracle was not built";
  }
  const testing::ScratchFolder scratch;
  // Four runs of the generator, each from a seed of its own.
  constexpr std::uint32_t kSeeds[] = {20240, 20241, 20242, 20243};
  constexpr std::size_t kCasesPerSeed = 5000;
  std::vector<Case> cases;
  for (const std::uint32_t seed : kSeeds) {
    Generator generator(seed);
    for (std::size_t made = 0; made < kCasesPerSeed;) {
      Case c = generator.next();
      if (!comparable(c.text)) continue;
      cases.push_back(std::move(c));
      ++made;
    }
  }
  const std::vector<std::string> lines = run_oracle(cases, scratch.path());
  ASSERT_EQ(lines.size(), cases.size()) << "the oracle program did not answer every case";
  std::size_t compared = 0, skipped = 0, failures = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Outcome expected = oracle_outcome(lines[k]);
    if (expected.verdict == Verdict::Skipped) {
      ++skipped;
      continue;
    }
    ++compared;
    const Outcome actual = read_here(cases[k]);
    const bool values_count = expected.verdict != Verdict::Error;
    if (actual.verdict != expected.verdict || (values_count && actual.values != expected.values)) {
      if (++failures <= 20) {
        ADD_FAILURE() << "kinds " << cases[k].kinds << ", input " << visible(cases[k].text) << ": "
                      << name(actual.verdict) << " here, " << name(expected.verdict) << " in GNU Fortran ("
                      << lines[k] << ")";
      }
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_GT(compared, skipped * 10) << "too few cases compared";
  std::printf("compared %zu cases, %zu skipped\n", compared, skipped);
}


}  // namespace
}  // namespace korvanel
