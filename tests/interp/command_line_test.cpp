#include "interp/command_line.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

using testing::visible;

struct SplitCase {
  std::string_view text;
  std::optional<std::string_view> output_file;
  std::string_view command;
  std::string_view tail;
};

TEST(CommandLine, SplitsRedirectionCommandWordAndTail) {
  const SplitCase cases[] = {
      // The driver's own command texts.
      {"  DIR>SADA.AUX DOC\\*.BAY ", "SADA.AUX", "DIR", " DOC\\*.BAY "},
      {"   TIVOR.EXE 10 ", std::nullopt, "TIVOR.EXE", " 10 "},
      {"TIVOR.EXE    00 ", std::nullopt, "TIVOR.EXE", "    00 "},
      {"LANTERMO.EXE    ", std::nullopt, "LANTERMO.EXE", "    "},
      {"VERNO2.EXE ", std::nullopt, "VERNO2.EXE", " "},
      {"QUIMBATE.EXE -D", std::nullopt, "QUIMBATE.EXE", " -D"},
      {"IF EXIST *.AUX DEL *.AUX ", std::nullopt, "IF", " EXIST *.AUX DEL *.AUX "},
      {"        DEL RECENICE.AUX ", std::nullopt, "DEL", " RECENICE.AUX "},
      // Redirection anywhere, with or without blanks around the mark.
      {"DIR>SADA.AUX DOC\\*.BAY", "SADA.AUX", "DIR", " DOC\\*.BAY"},
      {"DIR > SADA.AUX DOC\\*.BAY", "SADA.AUX", "DIR", "  DOC\\*.BAY"},
      {"DIR DOC\\*.BAY>SADA.AUX", "SADA.AUX", "DIR", " DOC\\*.BAY"},
      {"DIR DOC\\*.BAY >SADA.AUX ", "SADA.AUX", "DIR", " DOC\\*.BAY  "},
      {">SADA.AUX DIR", "SADA.AUX", "DIR", ""},
      {"DIR>A.AUX>B.AUX", "B.AUX", "DIR", ""},
      {"DIR >", "", "DIR", " "},
      // Leading delimiters are skipped; the word ends at a delimiter or a `/`.
      {"\t=,;KELB.EXE", std::nullopt, "KELB.EXE", ""},
      {"DEL,X.AUX", std::nullopt, "DEL", ",X.AUX"},
      {"QUIMBATE.EXE/D", std::nullopt, "QUIMBATE.EXE", "/D"},
      {"DIR/W", std::nullopt, "DIR", "/W"},
      {"   ", std::nullopt, "", ""},
      {"", std::nullopt, "", ""},
  };
  for (const SplitCase& c : cases) {
    const CommandLine line = split_command_line(c.text);
    SCOPED_TRACE("text " + visible(c.text));
    EXPECT_EQ(line.output_file.has_value(), c.output_file.has_value());
    if (line.output_file && c.output_file) {
      EXPECT_EQ(visible(*line.output_file), visible(*c.output_file));
    }
    EXPECT_FALSE(line.append_output);
    EXPECT_EQ(visible(line.command), visible(c.command));
    EXPECT_EQ(visible(line.tail), visible(c.tail));
  }
}

TEST(CommandLine, DoubleMarkAppends) {
  const CommandLine line = split_command_line("DIR *.AUX >>LIST.TXT");
  EXPECT_EQ(line.output_file, "LIST.TXT");
  EXPECT_TRUE(line.append_output);
  EXPECT_EQ(visible(line.tail), visible(" *.AUX "));
}

struct IfCase {
  std::string_view tail;  // what follows the word IF
  bool valid;
  bool negated;
  std::string_view name;
  std::string_view command_text;
};

TEST(CommandLine, ParsesIfExistForms) {
  const IfCase cases[] = {
      {" EXIST LOSE.AUX DEL LOSE.AUX", true, false, "LOSE.AUX", " DEL LOSE.AUX"},
      {" EXIST *.AUX DEL *.AUX ", true, false, "*.AUX", " DEL *.AUX "},
      {" NOT EXIST DOMAIN.AUX DEL X.AUX", true, true, "DOMAIN.AUX", " DEL X.AUX"},
      {"  not   Exist  doc\\*.bay  dir ", true, true, "doc\\*.bay", "  dir "},
      {",exist;A.AUX=DEL A.AUX", true, false, "A.AUX", "=DEL A.AUX"},
      {" EXIST LOSE.AUX", false, false, "", ""},
      {" EXIST LOSE.AUX   ", false, false, "", ""},
      {" EXIST", false, false, "", ""},
      {" NOT", false, false, "", ""},
      {" NOT NOT EXIST A DEL A", false, false, "", ""},
      {" ERRORLEVEL 1 DEL A", false, false, "", ""},
      {" EXISTS A DEL A", false, false, "", ""},
      {"", false, false, "", ""},
  };
  for (const IfCase& c : cases) {
    SCOPED_TRACE("IF" + visible(c.tail));
    const std::optional<IfExist> condition = parse_if_exist(c.tail);
    ASSERT_EQ(condition.has_value(), c.valid);
    if (!condition) continue;
    EXPECT_EQ(condition->negated, c.negated);
    EXPECT_EQ(visible(condition->name), visible(c.name));
    EXPECT_EQ(visible(condition->command_text), visible(c.command_text));
  }
}

TEST(CommandLine, SplitsArguments) {
  using Words = std::vector<std::string>;
  // A built-in splits at every delimiter, and a switch starts a new argument.
  EXPECT_EQ(builtin_arguments(" VIDEOXXX.AUX ILLUS0.LST"), (Words{"VIDEOXXX.AUX", "ILLUS0.LST"}));
  EXPECT_EQ(builtin_arguments(",A.AUX;B.AUX=\tC"), (Words{"A.AUX", "B.AUX", "C"}));
  EXPECT_EQ(builtin_arguments(" *.AUX/W/P"), (Words{"*.AUX", "/W", "/P"}));
  EXPECT_EQ(builtin_arguments("   "), Words{});
  // A program's tail splits at blanks and tabs only.
  EXPECT_EQ(program_arguments(" 10 "), Words{"10"});
  EXPECT_EQ(program_arguments("    00 "), Words{"00"});
  EXPECT_EQ(program_arguments(" -D"), Words{"-D"});
  EXPECT_EQ(program_arguments("/D"), Words{"/D"});
  EXPECT_EQ(program_arguments(" a,b\tc=d "), (Words{"a,b", "c=d"}));
  EXPECT_EQ(program_arguments("             "), Words{});
}

}  // namespace
}  // namespace kcmd
