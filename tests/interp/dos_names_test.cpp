#include "interp/dos_names.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace kcmd {
namespace {

namespace fs = std::filesystem;
using testing::visible;

TEST(DosNames, KnowsWhichHostNamesDosCouldHold) {
  const struct {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"LOSE.AUX", true},     {"lose.aux", true},       {"ILLUS0.LST", true},
      {"KELB", true},         {"A.B", true},            {"GRANICA.AUX", true},
      {"12345678.123", true}, {"$~!#_-@'.{}", true},    {"notes.backup.aux", false},
      {"toolongname.aux", false}, {"NAME.AUXX", false}, {"my file.aux", false},
      {".aux", false},        {"KELB.", false},         {".", false},
      {"..", false},          {"", false},              {"A+B.AUX", false},
      {"A[1].AUX", false},    {"A;1.AUX", false},       {"\xC3\xA9T\xC3\xA9.AUX", false},
      {"TAB\t.AUX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dos_name(c.name), c.valid) << visible(c.name);
}

TEST(DosNames, MatchesPatternsAsDosDoes) {
  const struct {
    std::string_view pattern;
    std::string_view name;
    bool matches;
  } cases[] = {
      {"*.AUX", "LOSE.AUX", true},
      {"*.AUX", "lose.aux", true},
      {"*.aux", "Lose.Aux", true},
      {"*.AUX", "ILLUS0.LST", false},
      {"*.AUX", "INPUT.BAU", false},
      {"*.AUX", "AUX", false},
      {"*.AUX", "X.AUXX", false},
      // A name DOS could not hold is never reached by a wildcard.
      {"*.AUX", "notes.backup.aux", false},
      {"*.AUX", "toolongname.aux", false},
      {"*.AUX", "my file.aux", false},
      {"*.*", "KELB", true},
      {"*.*", "GRANICA.AUX", true},
      {"*", "KELB", true},
      {"*", "KELB.EXE", false},
      // `*` fills the rest of its part; what follows it in that part is ignored.
      {"REZUL*.AUX", "REZUL0.AUX", true},
      {"REZUL*.AUX", "REZUL.AUX", true},
      {"*0.AUX", "REZUL1.AUX", true},
      {"*.A*", "X.AUX", true},
      {"*.A*", "X.BAU", false},
      // `?` is one position, the padding blank included.
      {"REZUL?.AUX", "REZUL1.AUX", true},
      {"REZUL?.AUX", "REZUL.AUX", true},
      {"REZUL?.AUX", "REZUL12.AUX", false},
      {"?.AUX", "AB.AUX", false},
      {"CRTEZ?.AUX", "CRTEZB.AUX", true},
      {"????????.???", "GRANICA.AUX", true},
      {"*.AU?", "X.AU", true},
      // Exact names compare case-insensitively, in 8.3 form.
      {"LOSE.AUX", "lose.AUX", true},
      {"LOSE.AUX", "LOSE.AUX1", false},
      {"", "LOSE.AUX", false},
      {"A.B.C", "A.B", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches_dos_pattern(c.pattern, c.name), c.matches)
        << "pattern " << visible(c.pattern) << " name " << visible(c.name);
  }
}

class DosNamesInDirectory : public ::testing::Test {
 protected:
  testing::ScratchDirectory scratch;
};

TEST_F(DosNamesInDirectory, FindsNamesInAnySpellingExactFirst) {
  testing::write_file("lose.aux", "a");
  testing::write_file("Domain.Aux", "b");
  testing::write_file("DOMAIN.AUX", "c");
  testing::write_file("doc/Tracer.bay", "d");

  EXPECT_EQ(find_existing(".", "LOSE.AUX"), fs::path("./lose.aux"));
  EXPECT_EQ(find_existing(".", "DOMAIN.AUX"), fs::path("./DOMAIN.AUX"));
  EXPECT_EQ(find_existing(".", "domain.aux"), fs::path("./DOMAIN.AUX"));  // first in byte order
  EXPECT_EQ(find_existing(".", "DOC\\TRACER.BAY"), fs::path("./doc/Tracer.bay"));
  EXPECT_EQ(find_existing(".", "DOC"), fs::path("./doc"));
  EXPECT_EQ(find_existing(".", "LOSE.AUX\\X"), std::nullopt);
  EXPECT_EQ(find_existing(".", "SLOJ.AUX"), std::nullopt);
  EXPECT_EQ(find_existing(".", ""), std::nullopt);

  // New files get the spelling asked for, in a directory found in any spelling.
  EXPECT_EQ(host_path(".", "lose.AUX"), fs::path("./lose.aux"));
  EXPECT_EQ(host_path(".", "SADA.AUX"), fs::path("./SADA.AUX"));
  EXPECT_EQ(host_path(".", "DOC\\NEW.BAY"), fs::path("./doc/NEW.BAY"));
  EXPECT_EQ(host_path(".", "OUT\\NEW.BAY"), fs::path("./OUT/NEW.BAY"));
}

TEST_F(DosNamesInDirectory, MatchesOnlyRegularFilesDosCouldName) {
  testing::write_file("LOSE.AUX", "");
  testing::write_file("sada.aux", "");
  testing::write_file("notes.backup.aux", "");
  testing::write_file("ILLUS0.LST", "");
  testing::write_file("DOC/A.BAY", "");
  testing::write_file("DOC/b.bay", "");
  fs::create_directory("TRAP.AUX");

  EXPECT_EQ(match_files(".", "*.AUX"), (std::vector<fs::path>{"./LOSE.AUX", "./sada.aux"}));
  EXPECT_EQ(match_files(".", "doc\\*.BAY"), (std::vector<fs::path>{"./DOC/A.BAY", "./DOC/b.bay"}));
  EXPECT_EQ(match_files(".", "SADA.AUX"), std::vector<fs::path>{"./sada.aux"});
  // An exact name reaches a file DOS could not name; a directory never matches.
  EXPECT_EQ(match_files(".", "NOTES.BACKUP.AUX"), std::vector<fs::path>{"./notes.backup.aux"});
  EXPECT_TRUE(match_files(".", "TRAP.AUX").empty());
  EXPECT_TRUE(match_files(".", "TRAP.*").empty());
  EXPECT_TRUE(match_files(".", "NODIR\\*.BAY").empty());
  EXPECT_TRUE(match_files(".", "DOC\\").empty());
}

}  // namespace
}  // namespace kcmd
