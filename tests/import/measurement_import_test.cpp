#include "import/import.h"

#include <gtest/gtest.h>

#include <sstream>

#include "driver/runtime_error.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/visible.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

using testing::visible;

using testing::FakeFileSystem;

// The working directory as the new-domain preparation leaves it for route 2: points
// scaled by F = 2 about the origin, not turned (C = 1, S = 0); an 11 x 6 grid from
// (0, 0) with cell size 1.
struct Route2Directory {
  Route2Directory() {
    files.put("DOMAIN.AUX", "POINTS.DAT\n1 1 1.0 0.0 2.0\n0. 0. 0.\n");
    files.put("POINTS.DAT",
              "measured in spring\n"
              "S,1.5,2,7\n"    // (3, 4): inside
              "BC,1,1,1\n"     // skipped
              "B1,20 1 8\n"    // (40, 2): outside
              "S,5,0.5,9.5\n"  // (10, 1): inside
              "S,0,0,1\n");    // (0, 0): outside
    std::string grid_codes;
    for (int i = 0; i < 11; ++i) grid_codes += "123456\n";
    files.put("IZVOR.AUX", "11 6 0 0. 10. 0.\n0\n" + grid_codes);
  }

  ImportOutcome run() {
    ImportContext context{files, console, argument};
    return run_measurement_import(context);
  }

  FakeFileSystem files;
  std::ostringstream screen;
  StringLineSource keyboard{""};
  Console console{screen, keyboard};
  std::optional<std::string> argument;
};

TEST(MeasurementImport, WritesTheTransformedPointsInsideTheGrid) {
  Route2Directory directory;
  const auto inputs = directory.files.files;
  EXPECT_EQ(directory.run(), ImportOutcome::TracerWritten);
  EXPECT_EQ(visible(directory.files.contents("TRACON.AUX")),
            visible("    .300000E+01    .400000E+01    .700000E+01\r\n"
                    "    .100000E+02    .100000E+01    .950000E+01\r\n"));
  EXPECT_EQ(directory.screen.str(), "");
  // The three files read are left as they were.
  for (const auto& [name, contents] : inputs) EXPECT_EQ(directory.files.contents(name), contents) << name;
}

TEST(MeasurementImport, EndingsStopTheStepsThatFollow) {
  struct Case {
    const char* what;
    void (*change)(Route2Directory&);
    ImportOutcome outcome;
    const char* screen;
  };
  const Case cases[] = {
      {"measurement file missing, IZVOR.AUX not opened",
       [](Route2Directory& d) {
         d.files.remove("POINTS.DAT");
         d.files.remove("IZVOR.AUX");
       },
       ImportOutcome::ImmediateStop, ""},
      {"row error, IZVOR.AUX not opened",
       [](Route2Directory& d) {
         d.files.put("POINTS.DAT", "heading\nS,1,2\n");
         d.files.remove("IZVOR.AUX");
       },
       ImportOutcome::WipeAndStop, "\n\nIncorrect data in the row:    2."},
      {"first record of IZVOR.AUX short", [](Route2Directory& d) { d.files.put("IZVOR.AUX", "11 6 0 0. 10.\n"); },
       ImportOutcome::WipeAndStop, ""},
      {"no point inside", [](Route2Directory& d) { d.files.put("POINTS.DAT", "heading\nS,0,0,1\n"); },
       ImportOutcome::WipeAndStop,
       "No point with a defined concentration    \ninside the frame has been detected.      "},
      {"NX = 1", [](Route2Directory& d) { d.files.put("IZVOR.AUX", "1 6 0 0. 10. 0.\n0\n1\n"); },
       ImportOutcome::WipeAndStop,
       "No point with a defined concentration    \ninside the frame has been detected.      "},
      {"cell size 0", [](Route2Directory& d) { d.files.put("IZVOR.AUX", "1 6 0 5. 5. 0.\n0\n1\n"); },
       ImportOutcome::WipeAndStop,
       "No point with a defined concentration    \ninside the frame has been detected.      "},
      {"cell size 0, NX = 3", [](Route2Directory& d) { d.files.put("IZVOR.AUX", "3 6 0 5. 5. 0.\n0\n1\n1\n1\n"); },
       ImportOutcome::WipeAndStop,
       "No point with a defined concentration    \ninside the frame has been detected.      "},
  };
  for (const Case& c : cases) {
    Route2Directory directory;
    c.change(directory);
    EXPECT_EQ(directory.run(), c.outcome) << c.what;
    EXPECT_FALSE(directory.files.has("TRACON.AUX")) << c.what;
    EXPECT_EQ(visible(directory.screen.str()), visible(c.screen)) << c.what;
  }
}

TEST(MeasurementImport, BlankNameTakesTheArgument) {
  Route2Directory directory;
  directory.files.put("DOMAIN.AUX", "\n1 1 1.0 0.0 2.0\n0. 0. 0.\n");
  directory.argument = "points.dat";
  EXPECT_EQ(directory.run(), ImportOutcome::TracerWritten);
  EXPECT_EQ(directory.screen.str(), "");
}

TEST(MeasurementImport, MissingDomainDescriptionIsARunTimeError) {
  Route2Directory directory;
  directory.files.remove("DOMAIN.AUX");
  try {
    directory.run();
    ADD_FAILURE() << "no report";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.report(), "\nKORVANEL(149) : run-time error F6416: OPEN(DOMAIN.AUX)\n\n");
  }
}

}  // namespace
}  // namespace korvanel
