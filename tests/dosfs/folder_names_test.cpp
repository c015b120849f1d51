#include "dosfs/folder_names.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace dosfs {
namespace {

using Names = std::vector<std::string>;

TEST(FolderNames, FindsTheExactSpellingFirstThenTheFirstOtherInByteOrder) {
  // As a folder is read: all names at once.
  FolderNames::Reading reading;
  for (const char* name : {"lose.aux", "Domain.Aux", "DOMAIN.AUX", "domain.aux", "GORVI"}) reading.add(name);
  FolderNames names = std::move(reading).done();
  const struct {
    std::string_view asked;
    std::optional<std::string> found;
  } cases[] = {
      {"LOSE.AUX", "lose.aux"},     {"lose.aux", "lose.aux"},     {"DOMAIN.AUX", "DOMAIN.AUX"},
      {"domain.aux", "domain.aux"}, {"DoMaIn.AuX", "DOMAIN.AUX"}, {"gorvi", "GORVI"},
      {"GORVI.EXE", std::nullopt},  {"LOSE", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(names.spelling_of(c.asked), c.found) << c.asked;
  names.remove("DOMAIN.AUX");
  names.add("Lose.Aux");
  EXPECT_EQ(names.spelling_of("DOMAIN.AUX"), "Domain.Aux");
  EXPECT_EQ(names.spelling_of("LOSE.AUX"), "Lose.Aux");
  EXPECT_EQ(names.size(), 5u);
}

TEST(FolderNames, KeepsUpWithNamesComingAndGoing) {
  FolderNames names;
  names.add("LOSE.AUX");
  names.add("LOSE.AUX");
  EXPECT_EQ(names.size(), 1u);
  names.remove("lose.aux");  // another spelling is another name
  EXPECT_EQ(names.spelling_of("LOSE.AUX"), "LOSE.AUX");
  names.remove("LOSE.AUX");
  names.remove("LOSE.AUX");
  EXPECT_EQ(names.spelling_of("LOSE.AUX"), std::nullopt);
  EXPECT_EQ(names.size(), 0u);
  names.add("lose.aux");
  EXPECT_EQ(names.spelling_of("LOSE.AUX"), "lose.aux");

  // Many names, most of them removed again: every one still answers rightly.
  for (int i = 0; i < 20000; ++i) names.add("F" + std::to_string(i) + ".DAT");
  for (int i = 0; i < 20000; i += 2) names.remove("F" + std::to_string(i) + ".DAT");
  for (int i = 0; i < 20000; i += 4) names.add("f" + std::to_string(i) + ".dat");
  EXPECT_EQ(names.size(), 1u + 10000 + 5000);
  for (int i = 0; i < 20000; ++i) {
    const std::string upper = "F" + std::to_string(i) + ".DAT";
    const std::optional<std::string> expected =
        i % 2 == 1 ? std::optional(upper) : i % 4 == 0 ? std::optional("f" + std::to_string(i) + ".dat")
                                                       : std::nullopt;
    ASSERT_EQ(names.spelling_of(upper), expected) << upper;
  }
}

TEST(FolderNames, MatchesWildcardsOnNamesOfDosShapeInByteOrder) {
  FolderNames names;
  for (const char* name : {"sada.aux", "LOSE.AUX", "ILLUS0.LST", "notes.backup.aux", "toolongname.aux",
                           "KELB", "X.AUXX", ".", ".."})
    names.add(name);
  EXPECT_EQ(names.matching("*.AUX"), (Names{"LOSE.AUX", "sada.aux"}));
  names.add("A+B.AUX");
  EXPECT_EQ(names.matching("*.AUX"), (Names{"A+B.AUX", "LOSE.AUX", "sada.aux"}));
  names.remove("A+B.AUX");
  EXPECT_EQ(names.matching("*.*"), (Names{"ILLUS0.LST", "KELB", "LOSE.AUX", "sada.aux"}));
  EXPECT_EQ(names.matching("*"), Names{"KELB"});
  EXPECT_EQ(names.matching("L?SE?.AUX"), Names{"LOSE.AUX"});
  EXPECT_EQ(names.matching("*.AU?"), (Names{"LOSE.AUX", "sada.aux"}));
  names.remove("LOSE.AUX");
  EXPECT_EQ(names.matching("*.AUX"), Names{"sada.aux"});
}

}  // namespace
}  // namespace dosfs
