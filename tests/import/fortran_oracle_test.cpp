// Differential tests against GNU Fortran: the number field against its (BN,F15.0)
// read, the exponent edit against its (RC,E15.6) write, the transformation and the
// grid arithmetic against the same expressions computed in its 10-byte reals with a
// rounding to a 4-byte real at every store. The Fortran programs in oracle/ answered
// the generated cases while the tests were built (oracle/oracle.cmake); here their
// answers are compared with this code, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "import/exponent_edit.h"
#include "import/grid_geometry.h"
#include "import/number_field.h"
#include "import/transformation.h"
#include "tests/support/visible.h"

namespace korvanel {
namespace {

using testing::visible;

#ifdef KORVANEL_FORTRAN_ORACLE_DIR
constexpr const char* kOracleDirectory = KORVANEL_FORTRAN_ORACLE_DIR;
#else
constexpr const char* kOracleDirectory = nullptr;
#endif

#define SKIP_WITHOUT_FORTRAN()                                                   \
  if (kOracleDirectory == nullptr) {                                             \
    GTEST_SKIP() << "gfortran was not found when the tests were configured";     \
  }

constexpr int kFailuresShown = 10;

std::string oracle_file(const std::string& name) {
  return std::string(kOracleDirectory) + "/" + name;
}

std::string contents(const std::string& name) {
  std::ifstream in(oracle_file(name), std::ios::binary | std::ios::ate);
  EXPECT_TRUE(in) << "cannot open " << oracle_file(name);
  std::string all(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(all.data(), static_cast<std::streamsize>(all.size()));
  return all;
}

std::vector<std::string> lines(const std::string& name) {
  std::vector<std::string> all;
  std::istringstream in(contents(name));
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

std::uint32_t hex_bits(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
float real(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }

std::string hex(std::uint32_t pattern) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", pattern);
  return text;
}

std::string described(std::optional<float> value) {
  return value ? hex(bits(*value)) : std::string("refused");
}

void report(const char* what, std::size_t agreed, std::size_t total) {
  std::cout << "[ oracle   ] " << what << ": " << agreed << " of " << total << " agree\n";
  ::testing::Test::RecordProperty("agreed", std::to_string(agreed));
  ::testing::Test::RecordProperty("cases", std::to_string(total));
}

TEST(FortranOracle, NumberFieldReadsAsTheFortranRunTime) {
  SKIP_WITHOUT_FORTRAN();
  const std::vector<std::string> fields = lines("number_field_cases.txt");
  const std::vector<std::string> answers = lines("number_field_answers.txt");
  ASSERT_EQ(fields.size(), answers.size());
  ASSERT_GE(fields.size(), 100000U);

  // The generated fields leave out what the Fortran read takes where this system
  // refuses (oracle/write_oracle_cases.cpp), and the Fortran read sees each tab as a
  // blank, since it refuses a tab that this system ignores.
  std::size_t agreed = 0;
  std::size_t refused = 0;
  int shown = 0;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::istringstream answer(answers[k]);
    int status = 0;
    int extended_status = 0;
    std::string pattern;
    char beyond_range = 'F';
    answer >> status >> pattern >> extended_status >> beyond_range;
    // The Fortran read rounds first: 3.4028235E38 becomes the largest real and 1.5E39
    // becomes +Inf. This system refuses every magnitude beyond the largest real as
    // written, which the read into a 10-byte real shows.
    std::optional<float> expected;
    if (status == 0 && extended_status == 0 && beyond_range == 'F') {
      expected = real(hex_bits(pattern));
    }
    const std::optional<float> actual = read_number_field(fields[k]);
    const bool same = actual.has_value() == expected.has_value() &&
                      (!actual || bits(*actual) == bits(*expected));
    if (same) ++agreed;
    if (!expected) ++refused;
    if (!same && shown++ < kFailuresShown) {
      ADD_FAILURE() << visible(fields[k]) << " read as " << described(actual)
                    << ", the Fortran run-time gives " << described(expected);
    }
  }
  report("number fields", agreed, fields.size());
  std::cout << "[ oracle   ] number fields refused by both: " << refused << '\n';
  EXPECT_EQ(agreed, fields.size());
  // Both kinds of case are there in numbers.
  EXPECT_GT(refused, fields.size() / 20);
  EXPECT_LT(refused, fields.size() - fields.size() / 20);
}

// The Fortran run-time writes the optional zero before the point ("   0.125000E+02"),
// so it is dropped and a blank goes in front; and it writes -0.0 with a minus sign,
// where this system writes zero of either sign unsigned.
std::string as_this_system_writes(std::string fortran, float value) {
  if (value == 0.0f) fortran = "   0.000000E+00";
  const std::size_t zero = fortran.find("0.");
  if (zero != std::string::npos) {
    fortran.erase(zero, 1);
    fortran.insert(0, " ");
  }
  return fortran;
}

TEST(FortranOracle, ExponentEditWritesAsTheFortranRunTimeRoundingCompatibly) {
  SKIP_WITHOUT_FORTRAN();
  const std::string patterns = contents("exponent_edit_cases.bin");
  const std::string edited = contents("exponent_edit_answers.bin");
  const std::size_t count = patterns.size() / 4;
  ASSERT_EQ(edited.size(), count * kExponentFieldWidth);
  ASSERT_GE(count, 1000000U);

  std::size_t agreed = 0;
  int shown = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const auto* byte = reinterpret_cast<const unsigned char*>(patterns.data() + 4 * k);
    const std::uint32_t pattern = byte[0] | (byte[1] << 8) | (byte[2] << 16) |
                                  (static_cast<std::uint32_t>(byte[3]) << 24);
    const float value = real(pattern);
    const std::string expected = as_this_system_writes(
        edited.substr(k * kExponentFieldWidth, kExponentFieldWidth), value);
    const std::string actual = exponent_edit(value);
    if (actual == expected) {
      ++agreed;
    } else if (shown++ < kFailuresShown) {
      ADD_FAILURE() << hex(pattern) << " written as " << visible(actual)
                    << ", the Fortran run-time gives " << visible(expected);
    }
  }
  report("exponent edits", agreed, count);
  EXPECT_EQ(agreed, count);
}

TEST(FortranOracle, TransformationComputesAsTheFortranExtendedReals) {
  SKIP_WITHOUT_FORTRAN();
  const std::vector<std::string> cases = lines("transformation_cases.txt");
  const std::vector<std::string> answers = lines("transformation_answers.txt");
  ASSERT_EQ(cases.size(), answers.size());
  ASSERT_GE(cases.size(), 10000U);

  std::size_t agreed = 0;
  std::size_t scaled = 0;
  int shown = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::istringstream in(cases[k]);
    std::string c, s, f, x0, y0, x, y;
    in >> c >> s >> f >> x0 >> y0 >> x >> y;
    DomainDescription domain;
    domain.rotation_cosine = real(hex_bits(c));
    domain.rotation_sine = real(hex_bits(s));
    domain.scale_factor = real(hex_bits(f));
    domain.pivot_x = real(hex_bits(x0));
    domain.pivot_y = real(hex_bits(y0));
    MeasurementPointTable table;
    table.points.push_back({real(hex_bits(x)), real(hex_bits(y)), 0});
    transform_points(table, domain);
    if (domain.scale_factor < kScaleBandLow || domain.scale_factor > kScaleBandHigh) ++scaled;

    std::istringstream answer(answers[k]);
    std::string expected_x, expected_y;
    answer >> expected_x >> expected_y;
    const MeasurementPoint& point = table.points.front();
    if (bits(point.x) == hex_bits(expected_x) && bits(point.y) == hex_bits(expected_y)) {
      ++agreed;
    } else if (shown++ < kFailuresShown) {
      ADD_FAILURE() << "case " << cases[k] << ": " << hex(bits(point.x)) << ' '
                    << hex(bits(point.y)) << ", the Fortran program gives " << answers[k];
    }
  }
  report("transformations", agreed, cases.size());
  EXPECT_EQ(agreed, cases.size());
  EXPECT_GT(scaled, cases.size() / 10);
  EXPECT_LT(scaled, cases.size() - cases.size() / 10);
}

TEST(FortranOracle, GridArithmeticComputesAsTheFortranExtendedReals) {
  SKIP_WITHOUT_FORTRAN();
  const std::vector<std::string> cases = lines("grid_geometry_cases.txt");
  const std::vector<std::string> answers = lines("grid_geometry_answers.txt");
  ASSERT_EQ(cases.size(), answers.size());
  ASSERT_GE(cases.size(), 10000U);

  std::size_t agreed = 0;
  std::size_t inside = 0;
  int shown = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::istringstream in(cases[k]);
    std::string xmin, xmax, ymin, x, y, nx, ny;
    in >> xmin >> xmax >> ymin >> x >> y >> nx >> ny;
    GridDescription grid;
    grid.nx = static_cast<std::int32_t>(hex_bits(nx));
    grid.ny = static_cast<std::int32_t>(hex_bits(ny));
    grid.xmin = real(hex_bits(xmin));
    grid.xmax = real(hex_bits(xmax));
    grid.ymin = real(hex_bits(ymin));
    grid.dx = cell_size(grid.xmin, grid.xmax, grid.nx);
    const GridCoordinates at = grid_coordinates({real(hex_bits(x)), real(hex_bits(y)), 0}, grid);
    const std::optional<std::int32_t> i = nearest_node(at.gx);
    const std::optional<std::int32_t> j = nearest_node(at.gy);
    const bool in_frame = inside_frame(at, grid);
    if (in_frame) ++inside;

    std::istringstream answer(answers[k]);
    std::string dx, gx, gy;
    int i_known = 0, j_known = 0, expected_inside = 0;
    long long expected_i = 0, expected_j = 0;
    answer >> dx >> gx >> gy >> i_known >> expected_i >> j_known >> expected_j >> expected_inside;
    const bool same = bits(grid.dx) == hex_bits(dx) && bits(at.gx) == hex_bits(gx) &&
                      bits(at.gy) == hex_bits(gy) && i.has_value() == (i_known == 1) &&
                      (!i || *i == expected_i) && j.has_value() == (j_known == 1) &&
                      (!j || *j == expected_j) && in_frame == (expected_inside == 1);
    if (same) {
      ++agreed;
    } else if (shown++ < kFailuresShown) {
      ADD_FAILURE() << "case " << cases[k] << ": DX " << hex(bits(grid.dx)) << ", gx "
                    << hex(bits(at.gx)) << ", gy " << hex(bits(at.gy)) << ", I "
                    << (i ? std::to_string(*i) : "none") << ", J "
                    << (j ? std::to_string(*j) : "none") << ", inside " << in_frame
                    << "; the Fortran program gives " << answers[k];
    }
  }
  report("grid cases", agreed, cases.size());
  EXPECT_EQ(agreed, cases.size());
  EXPECT_GT(inside, cases.size() / 20);
}

}  // namespace
}  // namespace korvanel
