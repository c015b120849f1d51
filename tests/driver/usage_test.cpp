// Only a first argument of exactly --help, -h or --version asks for information. Any
// other first argument is the measurement file name of route 2 and starts a run, but
// one that begins with "-" and names no file, which is a mistyped option.
#include "driver/usage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace korvanel {
namespace {

TEST(InformationalText, OnlyTheExactOptionsAskForIt) {
  EXPECT_TRUE(informational_text("--help")->starts_with("Usage: korvanel [MEASUREMENT-FILE]\n"));
  EXPECT_EQ(informational_text("-h"), informational_text("--help"));
  EXPECT_EQ(*informational_text("--version"), "korvanel " KORVANEL_VERSION "\n");
  for (const char* name : {"", "-H", "--HELP", "-help", "--help ", " --help", "--help=1", "--versions",
                           "-v", "-V", "help", "-", "--"})
    EXPECT_EQ(informational_text(name), std::nullopt) << '"' << name << '"';
  EXPECT_EQ(informational_text(std::nullopt), std::nullopt);
}

TEST(UsageError, AFirstArgumentWithADashThatNamesNoFileIsAMistypedOption) {
  const std::set<std::string, std::less<>> folder = {"-points.dat", "-"};
  std::vector<std::string> asked;
  const auto file_exists = [&](std::string_view name) {
    asked.emplace_back(name);
    return folder.count(name) > 0;
  };
  struct Case {
    const char* argument;
    bool refused;
  };
  const Case cases[] = {
      {"--verison", true},     {"-v", true},           {"--HELP", true},      {"--help=1", true},
      {"--", true},            {"-points.da", true},   {"-points.dat", false}, {"-points.dat  ", false},
      {"-", false},            {"--help", false},      {"-h", false},         {"--version", false},
      {"points.dat", false},   {" --verison", false},  {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(usage_error(c.argument, file_exists).has_value(), c.refused);
  }
  EXPECT_EQ(*usage_error("--verison", file_exists),
            "korvanel: unknown option --verison (and no measurement file of that name here); "
            "see korvanel --help\n");
  EXPECT_EQ(usage_error(std::nullopt, file_exists), std::nullopt);
  // The folder is looked at only for an argument that looks like an option, and by the
  // name the measurement file is opened by.
  for (const std::string& name : asked) EXPECT_TRUE(name.starts_with('-') && !name.ends_with(' ')) << name;
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "-points.dat"), 2);
}

}  // namespace
}  // namespace korvanel
