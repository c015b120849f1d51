#include "driver/interchange_files.h"

#include <gtest/gtest.h>

#include "driver/runtime_error.h"
#include "tests/support/fake_file_system.h"

namespace korvanel {
namespace {

using testing::FakeFileSystem;

TEST(PackageMarker, HoldsExactlyFourteenBytesWhateverWasThereBefore) {
  FakeFileSystem files;
  files.put("package.aux", std::string(5000, 'x'));
  write_package_marker(files, kStartupPackageMarker);
  EXPECT_EQ(files.contents("PACKAGE.AUX"), std::string("KORVANE     \r\n"));
  EXPECT_EQ(files.contents("PACKAGE.AUX").size(), 14u);
}

TEST(PackageMarker, FailuresAreReportedForTheFileWithTheirLocation) {
  struct Case {
    bool uncreatable;
    bool full;
    PackageMarkerLocations locations;
    const char* report;
  };
  const Case cases[] = {
      {true, false, kStartupPackageMarker, "\nKORVANEL(45) : run-time error F6420: OPEN(PACKAGE.AUX)\n\n"},
      {false, true, kStartupPackageMarker, "\nKORVANEL(46) : run-time error F6502: WRITE(PACKAGE.AUX)\n\n"},
      {true, false, kNewDomainPackageMarker, "\nKORVANEL(108) : run-time error F6420: OPEN(PACKAGE.AUX)\n\n"},
      {false, true, kNewDomainPackageMarker, "\nKORVANEL(109) : run-time error F6502: WRITE(PACKAGE.AUX)\n\n"},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    if (c.uncreatable) files.uncreatable.insert("PACKAGE.AUX");
    if (c.full) files.full.insert("PACKAGE.AUX");
    try {
      write_package_marker(files, c.locations);
      ADD_FAILURE() << "no error for " << c.report;
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.report(), c.report);
    }
  }
}

}  // namespace
}  // namespace korvanel
