#include "dosfs/dos_names.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"  // visible()

namespace dosfs {
namespace {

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
      // A name not of DOS's 8.3 shape is never reached by a wildcard...
      {"*.AUX", "notes.backup.aux", false},
      {"*.AUX", "toolongname.aux", false},
      {"*.AUX", "my file.aux", false},
      {"*.AUX", "tab\t.aux", false},
      {"*.AUX", "gr\xc3\xbcn.aux", false},
      // ...but one of that shape with a character DOS keeps out of names, which a DOS
      // program can make through the emulator, is matched as DOS's match would.
      {"*.AUX", "A+B.AUX", true},
      {"*.AUX", "Q?.AUX", true},
      {"*.AUX", "[X];Y=Z.AUX", true},
      {"Q?.AUX", "Q*.AUX", true},
      {"*.AUX", "A+B.AUXX", false},
      {"*.*", "A|B", true},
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

}  // namespace
}  // namespace dosfs
