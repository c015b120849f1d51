#include "driver/free_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/line_source.h"
#include "tests/support/line_sources.h"
#include "tests/support/visible.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

using testing::visible;

using Status = FreeFormatStatus;

std::int32_t read_route_number(const std::string& answer, Status& status) {
  StringLineSource keyboard(answer);
  std::int32_t route = 0;
  const FreeFormatTarget targets[] = {&route};
  status = read_free_format(keyboard, targets);
  return route;
}

TEST(FreeFormat, RoutePrompt) {
  struct Case {
    std::string answer;
    Status status;
    std::int32_t route;
  };
  const Case cases[] = {
      {"0\n", Status::Ok, 0},
      {"-2\n", Status::Ok, -2},
      {"3\n", Status::Ok, 3},
      {"  3  \n", Status::Ok, 3},
      {"\t3\t\n", Status::Ok, 3},
      {"3,5\n", Status::Ok, 3},
      {"3 and words\n", Status::Ok, 3},
      {"3/\n", Status::Ok, 3},
      {"3", Status::Ok, 3},  // a last line without its line end
      {"\n2\n", Status::Ok, 2},
      {"   \n\t\n2\n", Status::Ok, 2},
      {",\n", Status::Ok, 0},
      {",4\n", Status::Ok, 0},
      {"\n,4\n", Status::Ok, 0},
      {"/\n", Status::Ok, 0},
      {" / 4\n", Status::Ok, 0},
      {"\n /4\n", Status::Ok, 0},
      {"3.0\n", Status::BadCharacter, 0},
      {"abc\n", Status::BadCharacter, 0},
      {"3abc\n", Status::BadCharacter, 0},
      {"3;5\n", Status::BadCharacter, 0},
      {"99999999999\n", Status::IntegerTooLarge, 0},
      {"2*3\n", Status::Ok, 3},
      {"2*\n", Status::Ok, 0},
      {"16#3\n", Status::Ok, 3},
      {"", Status::EndOfInput, 0},
      {"\n\n  \n", Status::EndOfInput, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.answer));
    Status status;
    EXPECT_EQ(read_route_number(c.answer, status), c.route);
    EXPECT_EQ(status, c.status);
  }
}

TEST(FreeFormat, IntegerForms) {
  struct Case {
    std::string text;
    Status status;
    std::int32_t value;  // 77 is the value the variable had before the read
  };
  const Case cases[] = {
      {"+5", Status::Ok, 5},
      {"-0", Status::Ok, 0},
      {"0000000000000000000000002147483647", Status::Ok, 2147483647},
      {"-2147483647", Status::Ok, -2147483647},
      {"2147483648", Status::IntegerTooLarge, 77},
      {"-2147483648", Status::IntegerTooLarge, 77},
      {"123456789012345678901234567890", Status::IntegerTooLarge, 77},
      {"99999999999x", Status::BadCharacter, 77},
      {"+", Status::BadCharacter, 77},
      {"-", Status::BadCharacter, 77},
      {"--1", Status::BadCharacter, 77},
      {"1-", Status::BadCharacter, 77},
      {"1E3", Status::BadCharacter, 77},
      {"3.", Status::BadCharacter, 77},
      {"'3'", Status::BadCharacter, 77},
      {"(1,2)", Status::BadCharacter, 77},
      {"16#3", Status::Ok, 3},
      {"2#101", Status::Ok, 5},
      {"36#z", Status::Ok, 35},
      {"36#Z", Status::Ok, 35},
      {"16#7fffFFFF", Status::Ok, 2147483647},
      {"016#1f", Status::Ok, 31},
      {"16#80000000", Status::IntegerTooLarge, 77},
      {"2#102", Status::BadCharacter, 77},
      {"10#a", Status::BadCharacter, 77},
      {"1#0", Status::BadCharacter, 77},
      {"37#1", Status::BadCharacter, 77},
      {"99999999999999999999#1", Status::BadCharacter, 77},
      {"16#", Status::BadCharacter, 77},
      {"#3", Status::BadCharacter, 77},
      {"-16#3", Status::BadCharacter, 77},
      {"+16#3", Status::BadCharacter, 77},
      {"16#-3", Status::BadCharacter, 77},
      {"16#3#1", Status::BadCharacter, 77},
      {"2*-3", Status::Ok, -3},
      {"1*16#a", Status::Ok, 10},
      {"0*3", Status::BadCharacter, 77},
      {"-2*3", Status::BadCharacter, 77},
      {"*3", Status::BadCharacter, 77},
      {"2**3", Status::BadCharacter, 77},
      {"2*3*4", Status::BadCharacter, 77},
      {"2147483648*3", Status::IntegerTooLarge, 77},
      {"2147483647*3", Status::Ok, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.text));
    StringLineSource source(c.text);
    std::int32_t value = 77;
    const FreeFormatTarget targets[] = {&value};
    EXPECT_EQ(read_free_format(source, targets), c.status);
    EXPECT_EQ(value, c.value);
  }
}

TEST(FreeFormat, RealForms) {
  struct Case {
    std::string text;
    Status status;
    float value;  // 7.5 is the value the variable had before the read
  };
  const float largest = 3.40282346638528859811704183484516925440e38f;
  const Case cases[] = {
      {"7", Status::Ok, 7.0f},
      {"-.5", Status::Ok, -0.5f},
      {"+1.", Status::Ok, 1.0f},
      {"1.5E3", Status::Ok, 1500.0f},
      {"1.5e+3", Status::Ok, 1500.0f},
      {"1.5D3", Status::Ok, 1500.0f},
      {"15d-1", Status::Ok, 1.5f},
      {"1.5+3", Status::Ok, 1500.0f},
      {"1500-3", Status::Ok, 1.5f},
      {"0.1", Status::Ok, 0.1f},
      {"000.000012345", Status::Ok, 0.000012345f},
      {"16777217", Status::Ok, 16777216.0f},  // halfway: ties to even
      {"16777217.00000000000000000000000000000000000000001", Status::Ok, 16777218.0f},
      {"16777219", Status::Ok, 16777220.0f},
      // More digits than are kept: those beyond still decide a halfway case.
      {"16777217." + std::string(300, '0') + "1", Status::Ok, 16777218.0f},
      {"16777216." + std::string(300, '9'), Status::Ok, 16777216.0f},
      {"0." + std::string(300, '0') + "1E301", Status::Ok, 1.0f},
      {"1E-40", Status::Ok, 1e-40f},  // subnormal, kept
      {"1E-50", Status::Ok, 0.0f},
      {"7E-46", Status::Ok, 0.0f},             // below half the smallest subnormal
      {"8E-46", Status::Ok, 0x1p-149f},        // the smallest subnormal
      {"1E-99999999999999999999", Status::Ok, 0.0f},
      {"0E99999999999999999999", Status::Ok, 0.0f},
      {"340282346638528859811704183484516925440", Status::Ok, largest},
      {"340282346638528859811704183484516925440.000000000000001", Status::IntegerTooLarge, 7.5f},
      {"340282346638528859811704183484516925441", Status::IntegerTooLarge, 7.5f},
      {"3.4028234E38", Status::Ok, largest},
      {"3.4028235E38", Status::IntegerTooLarge, 7.5f},
      {"1E39", Status::IntegerTooLarge, 7.5f},
      {"-1.5E39", Status::IntegerTooLarge, 7.5f},
      {"1E99999999999999999999", Status::IntegerTooLarge, 7.5f},
      {"2*1.5", Status::Ok, 1.5f},
      {".*5", Status::BadCharacter, 7.5f},
      {"1.*5", Status::BadCharacter, 7.5f},
      {".", Status::BadCharacter, 7.5f},
      {"-", Status::BadCharacter, 7.5f},
      {"+.", Status::BadCharacter, 7.5f},
      {"E3", Status::BadCharacter, 7.5f},
      {"1E", Status::BadCharacter, 7.5f},
      {"1E+", Status::BadCharacter, 7.5f},
      {"1+", Status::BadCharacter, 7.5f},
      {"1E+-5", Status::BadCharacter, 7.5f},
      {"1.2.3", Status::BadCharacter, 7.5f},
      {"1E5.0", Status::BadCharacter, 7.5f},
      {"1.5Q3", Status::BadCharacter, 7.5f},
      {"Inf", Status::BadCharacter, 7.5f},
      {"NaN", Status::BadCharacter, 7.5f},
      {"16#3", Status::BadCharacter, 7.5f},  // the base form is for integers only
      {"(1.,2.)", Status::BadCharacter, 7.5f},
      {"'1.5'", Status::BadCharacter, 7.5f},
      {"1.5;2", Status::BadCharacter, 7.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.text));
    StringLineSource source(c.text);
    float value = 7.5f;
    const FreeFormatTarget targets[] = {&value};
    EXPECT_EQ(read_free_format(source, targets), c.status);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.value))
        << value << " instead of " << c.value;
  }
}

TEST(FreeFormat, ZeroKeepsItsSign) {
  for (const char* text : {"-0", "-0.0E5", "-1E-50"}) {
    SCOPED_TRACE(visible(text));
    StringLineSource source(text);
    float value = 7.5f;
    const FreeFormatTarget targets[] = {&value};
    EXPECT_EQ(read_free_format(source, targets), Status::Ok);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x80000000u);
  }
}

// Three integers that held 11, 22 and 33 before the read.
TEST(FreeFormat, RecordLayout) {
  struct Case {
    std::string text;
    Status status;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {"1 2 3\n", Status::Ok, {1, 2, 3}},
      {"1\t2\t3\n", Status::Ok, {1, 2, 3}},
      {"1 , 2 ,3\n", Status::Ok, {1, 2, 3}},
      {"1\n\n2\n  \n3\n", Status::Ok, {1, 2, 3}},
      {"1 2 3 4 5\n", Status::Ok, {1, 2, 3}},
      {"1 2 3 x y\n", Status::Ok, {1, 2, 3}},
      {"1,,3\n", Status::Ok, {1, 22, 3}},
      {"1, ,3\n", Status::Ok, {1, 22, 3}},
      {",2\n3\n", Status::Ok, {11, 2, 3}},
      {",,,\n", Status::Ok, {11, 22, 33}},
      {",\n,\n,\n", Status::Ok, {11, 22, 33}},
      {"1\n,2 3\n", Status::Ok, {1, 2, 3}},     // the comma only separates 1 from 2
      {"1,\n,3\n", Status::Ok, {1, 22, 3}},     // the second comma is a null value
      {"1 ,\n\n ,3\n", Status::Ok, {1, 22, 3}},
      {"1 2\n,\n,\n", Status::Ok, {1, 2, 33}},
      {"1/\n2 3\n", Status::Ok, {1, 22, 33}},
      {"1\n/2 3\n", Status::Ok, {1, 22, 33}},
      {"1 2 /3\n", Status::Ok, {1, 2, 33}},
      {"1,/\n", Status::Ok, {1, 22, 33}},
      {"/\n", Status::Ok, {11, 22, 33}},
      {"3*7\n", Status::Ok, {7, 7, 7}},
      {"5*7\n", Status::Ok, {7, 7, 7}},
      {"2*7 8\n", Status::Ok, {7, 7, 8}},
      {"2*,5\n", Status::Ok, {11, 22, 5}},
      {"2* 5\n", Status::Ok, {11, 22, 5}},
      {"1 2*/ 9\n", Status::Ok, {1, 22, 33}},
      {"4*\n", Status::Ok, {11, 22, 33}},
      {"1 2\n", Status::EndOfInput, {1, 2, 33}},
      {"1 2,\n", Status::EndOfInput, {1, 2, 33}},
      {"1 x 3\n", Status::BadCharacter, {1, 22, 33}},
      {"1 2 3x\n", Status::BadCharacter, {1, 2, 33}},
      {"1 99999999999 3\n", Status::IntegerTooLarge, {1, 22, 33}},
      {"2*7,0*1\n", Status::BadCharacter, {7, 7, 33}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.text));
    StringLineSource source(c.text);
    std::vector<std::int32_t> values = {11, 22, 33};
    const FreeFormatTarget targets[] = {&values[0], &values[1], &values[2]};
    EXPECT_EQ(read_free_format(source, targets), c.status);
    EXPECT_EQ(values, c.values);
  }
}

TEST(FreeFormat, RepeatedValueIsReadForEachKindOfTarget) {
  StringLineSource source("3*4\n");
  std::int32_t first = 0;
  float second = 0.0f;
  std::int32_t third = 0;
  const FreeFormatTarget targets[] = {&first, &second, &third};
  EXPECT_EQ(read_free_format(source, targets), Status::Ok);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 4.0f);
  EXPECT_EQ(third, 4);

  StringLineSource real_copies("2*4.5\n");
  EXPECT_EQ(read_free_format(real_copies, std::span(targets).subspan(1)), Status::BadCharacter);
  EXPECT_EQ(second, 4.5f);
}

// Records 2 and 3 of DOMAIN.AUX: two integers and three reals, then three reals.
TEST(FreeFormat, DomainRecordsEachStartOnAFreshLine) {
  StringLineSource file(
      "5 7\n"
      "0.8,-0.6 2.5E-1 surplus 99\n"
      "100. 0 -200.5 more\n"
      "next line\n");
  std::int32_t first = 0, second = 0;
  float c = 0, s = 0, f = 0, x0 = 0, middle = 0, y0 = 0;
  const FreeFormatTarget record2[] = {&first, &second, &c, &s, &f};
  const FreeFormatTarget record3[] = {&x0, &middle, &y0};
  ASSERT_EQ(read_free_format(file, record2), Status::Ok);
  ASSERT_EQ(read_free_format(file, record3), Status::Ok);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 7);
  EXPECT_EQ(c, 0.8f);
  EXPECT_EQ(s, -0.6f);
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(x0, 100.0f);
  EXPECT_EQ(middle, 0.0f);
  EXPECT_EQ(y0, -200.5f);
  std::string rest;
  ASSERT_EQ(file.next_line(rest, 80), LineSource::Status::Line);
  EXPECT_EQ(rest, "next line");
}

// Record 1 of IZVOR.AUX: NX, NY, an integer, XMIN, XMAX, YMIN; here YMIN is missing.
TEST(FreeFormat, GridRecordEndingEarlyIsEndOfInput) {
  StringLineSource file("3 4 0\r\n0. 10.\r\n");
  std::int32_t nx = 0, ny = 0, unused = 0;
  float xmin = 0, xmax = 0, ymin = 0;
  const FreeFormatTarget record1[] = {&nx, &ny, &unused, &xmin, &xmax, &ymin};
  EXPECT_EQ(read_free_format(file, record1), Status::EndOfInput);
  EXPECT_EQ(nx, 3);
  EXPECT_EQ(ny, 4);
  EXPECT_EQ(xmax, 10.0f);
  EXPECT_EQ(ymin, 0.0f);
}

TEST(FreeFormat, LineThatCannotBeReadIsReadFailure) {
  testing::FailingAfterText source("1\n");
  std::int32_t first = 0, second = 0;
  const FreeFormatTarget targets[] = {&first, &second};
  EXPECT_EQ(read_free_format(source, targets), Status::ReadFailure);
  EXPECT_EQ(first, 1);
}

TEST(FreeFormat, NoTargetsReadsNoLine) {
  testing::FailingAfterText source("1\n");
  EXPECT_EQ(read_free_format(source, {}), Status::Ok);
  std::string line;
  EXPECT_EQ(source.next_line(line, 80), LineSource::Status::Line);
}

TEST(FreeFormat, ErrorNumbers) {
  EXPECT_EQ(error_number(Status::EndOfInput), 6501);
  EXPECT_EQ(error_number(Status::BadCharacter), 6101);
  EXPECT_EQ(error_number(Status::IntegerTooLarge), 6100);
  EXPECT_EQ(error_number(Status::ReadFailure), 6500);
}

}  // namespace
}  // namespace korvanel
