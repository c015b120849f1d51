// The emulator the driver keeps for a run is offered to the interpreter program it
// hands commands to (kcmd, as COMSPEC): its DOS programs run in the driver's session,
// and no second emulator is started for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dos_package.h"
#include "tests/support/e2e.h"

namespace e2e {
namespace {

TEST(DosSessionOffer, KcmdRunsItsDosProgramsInTheDriversEmulator) {
  DosPackage package;
  for (const std::string& name : all_sibling_programs())
    write_file(package.bin() / name, std::string("\xB8\x00\x4C\xCD\x21"));  // MOV AX,4C00h; INT 21h
  RunOptions options = package.options("0\n");
  options.env["COMSPEC"] = kcmd_binary().string();
  options.env["KORVANEL_DOSBOX"] = dosbox_standin_binary().string();
  options.env["DOSBOX_STANDIN_MODE"] = "answer";
  options.env["DOSBOX_STANDIN_RECORD"] = package.scratch("emulator.record").string();
  const RunResult result = run(options);
  ASSERT_TRUE(result.exited()) << result;
  EXPECT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");

  std::istringstream record(read_file(package.scratch("emulator.record")));
  int starts = 0;
  std::vector<std::string> requests;
  for (std::string line; std::getline(record, line);) {
    if (line.starts_with("start ")) ++starts;
    if (line.starts_with("request ")) requests.push_back(line.substr(line.find(' ', 8) + 1));
  }
  EXPECT_EQ(starts, 1) << "each kcmd started an emulator of its own";
  EXPECT_EQ(requests, (std::vector<std::string>{"D:\\TIVOR.EXE", "D:\\MELDOR.EXE"}));
}

}  // namespace
}  // namespace e2e
