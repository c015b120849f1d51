// Only a first argument of exactly --help, -h or --version asks for information; every
// other first argument is the measurement file name of route 2 and starts a run.
#include "driver/usage.h"

#include <gtest/gtest.h>

namespace korvanel {
namespace {

TEST(InformationalText, OnlyTheExactOptionsAskForIt) {
  EXPECT_TRUE(informational_text("--help")->starts_with("Usage: korvanel [MEASUREMENT-FILE]\n"));
  EXPECT_EQ(informational_text("-h"), informational_text("--help"));
  EXPECT_EQ(*informational_text("--version"), "korvanel " KORVANEL_VERSION "\n");
  // Measurement file names, however much they look like options.
  for (const char* name : {"", "-H", "--HELP", "-help", "--help ", " --help", "--help=1", "--versions",
                           "-v", "-V", "help", "-", "--"})
    EXPECT_EQ(informational_text(name), std::nullopt) << '"' << name << '"';
  EXPECT_EQ(informational_text(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace korvanel
