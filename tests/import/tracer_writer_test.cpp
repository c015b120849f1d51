#include "import/tracer_writer.h"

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

// The console with nothing owed, as the keyboard read of the route prompt leaves it.
struct TestConsole {
  std::ostringstream screen;
  StringLineSource keyboard{""};
  Console console{screen, keyboard};
};

// Grid origin (100, 200), cell size 2: a point at grid coordinates (gx, gy) lies at
// (100 + 2 gx, 200 + 2 gy), exactly.
GridDescription grid_10_by_5() {
  GridDescription grid;
  grid.nx = 10;
  grid.ny = 5;
  grid.xmin = 100;
  grid.xmax = 118;
  grid.ymin = 200;
  grid.dx = 2;
  return grid;
}

MeasurementPoint at_grid(float gx, float gy, float concentration) {
  return {100 + 2 * gx, 200 + 2 * gy, concentration};
}

TEST(TracerWriter, LineOfThreeExponentFields) {
  EXPECT_EQ(visible(tracer_line({12.5f, -0.001f}, 3.0f)),
            visible("    .125000E+02   -.100000E-02    .300000E+01"));
}

TEST(TracerWriter, WritesThePointsInsideTheFrameInTableOrder) {
  MeasurementPointTable table;
  table.points = {
      at_grid(0, 0, 1),                   // origin: node (0, 0)
      at_grid(0.5f, 1, 3),                // node (1, 1)
      at_grid(0.25f, 1, 1),               // node (0, 1)
      at_grid(10, 5, -0.001f),            // node (NX, NY)
      at_grid(10.5f, 1, 1),               // node (11, 1)
      at_grid(-0.5f, 1, 1),               // node (-1, 1)
      at_grid(3, 7, 1),                   // J = 7 > NY
      at_grid(4.25f, 2.75f, 1234567.0f),  // node (4, 3)
      at_grid(1, 5.5f, 1),                // J = 6
      at_grid(-0.4f, 2, 1),               // I = 0
  };
  FakeFileSystem files;
  TestConsole console;
  EXPECT_EQ(write_tracer_points(files, console.console, table, grid_10_by_5()),
            ImportOutcome::TracerWritten);
  EXPECT_EQ(visible(files.contents("TRACON.AUX")),
            visible("    .500000E+00    .100000E+01    .300000E+01\r\n"
                    "    .100000E+02    .500000E+01   -.100000E-02\r\n"
                    "    .425000E+01    .275000E+01    .123457E+07\r\n"));
  EXPECT_EQ(console.screen.str(), "");
}

TEST(TracerWriter, NoPointInsideTellsTheUserAndDeletesTheFile) {
  const std::string message =
      "No point with a defined concentration    \ninside the frame has been detected.      ";
  GridDescription no_columns = grid_10_by_5();
  no_columns.nx = 0;
  struct Case {
    const char* what;
    std::vector<MeasurementPoint> points;
    GridDescription grid;
  };
  const Case cases[] = {
      {"no points", {}, grid_10_by_5()},
      {"all outside", {at_grid(0, 0, 1), at_grid(11, 1, 1)}, grid_10_by_5()},
      {"NX = 0", {at_grid(1, 1, 1)}, no_columns},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    files.put("TRACON.AUX", "left over\r\n");
    TestConsole console;
    MeasurementPointTable table{c.points};
    EXPECT_EQ(write_tracer_points(files, console.console, table, c.grid), ImportOutcome::WipeAndStop)
        << c.what;
    EXPECT_FALSE(files.has("TRACON.AUX")) << c.what;
    EXPECT_EQ(visible(console.screen.str()), visible(message)) << c.what;
  }
}

// A disk on which closing or deleting TRACON.AUX fails.
class FailingCloseFileSystem : public FakeFileSystem {
 public:
  bool close_fails = false;
  bool remove_fails = false;

  std::unique_ptr<OutputFile> create_for_writing(std::string_view name) override {
    auto file = FakeFileSystem::create_for_writing(name);
    if (!file) return nullptr;
    return std::make_unique<Closing>(std::move(file), close_fails);
  }
  bool remove(std::string_view name) override { return !remove_fails && FakeFileSystem::remove(name); }

 private:
  class Closing : public OutputFile {
   public:
    Closing(std::unique_ptr<OutputFile> file, bool fails) : file_(std::move(file)), fails_(fails) {}
    bool write(std::string_view bytes) override { return file_->write(bytes); }
    bool close() override { return file_->close() && !fails_; }

   private:
    std::unique_ptr<OutputFile> file_;
    bool fails_;
  };
};

TEST(TracerWriter, FileFailuresEndWithTheRunTimeErrorReport) {
  enum Failure { Uncreatable, Full, CloseFails, RemoveFails };
  struct Case {
    Failure failure;
    bool points_inside;
    std::string report;
  };
  const Case cases[] = {
      {Uncreatable, true, "\nKORVANEL(220) : run-time error F6420: OPEN(TRACON.AUX)\n\n"},
      {Full, true, "\nKORVANEL(230) : run-time error F6502: WRITE(TRACON.AUX)\n\n"},
      {CloseFails, true, "\nKORVANEL(240) : run-time error F6502: CLOSE(TRACON.AUX)\n\n"},
      {CloseFails, false, "\nKORVANEL(237) : run-time error F6502: CLOSE(TRACON.AUX)\n\n"},
      {RemoveFails, false, "\nKORVANEL(237) : run-time error F6502: CLOSE(TRACON.AUX)\n\n"},
  };
  for (const Case& c : cases) {
    FailingCloseFileSystem files;
    if (c.failure == Uncreatable) files.uncreatable.insert("TRACON.AUX");
    if (c.failure == Full) files.full.insert("TRACON.AUX");
    files.close_fails = c.failure == CloseFails;
    files.remove_fails = c.failure == RemoveFails;
    MeasurementPointTable table;
    if (c.points_inside) table.points = {at_grid(1, 1, 1)};
    TestConsole console;
    try {
      write_tracer_points(files, console.console, table, grid_10_by_5());
      ADD_FAILURE() << c.report << ": no report";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.report(), c.report);
    }
  }
}

}  // namespace
}  // namespace korvanel
