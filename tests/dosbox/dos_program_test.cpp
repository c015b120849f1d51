// Telling DOS programs from host programs, and the pieces of the DOSBox bridge that
// need no emulator: the loader's parameters, the captured output, the exit record.
#include "dosbox/dos_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dosbox/dos_loader_image.h"
#include "dosbox/dos_session_image.h"
#include "dosbox/dosbox_bridge.h"
#include "tests/support/scratch_directory.h"

namespace dosbox {
namespace {

namespace fs = std::filesystem;

TEST(DosProgram, IsAnyDosNamedFileTheHostCannotLoad) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;
    bool dos;
  } cases[] = {
      {"GORVI.EXE", "MZ\x90\0"s, true},
      {"gorvi.exe", "ZM\x90\0"s, true},
      {"KELB.COM", "\xB4\x09\xBA\x0C"s, true},  // a memory image
      {"KELB.COM", "MZ"s, true},                // loaded as an .EXE, by its content
      {"TIVOR.EXE", "\xB4\x4C\xCD\x21"s, true}, // no signature: loaded as an image
      {"TIVOR.EXE", "\x7F" "ELF"s, false},     // a host program under the DOS name
      {"TIVOR.EXE", "#!/bin/sh\n"s, false},
      {"TIVOR.EXE", ""s, false},               // an empty file is no program
      {"tivor", "MZ\x90\0"s, false},           // DOS runs only .COM and .EXE files
      {"SETUP.BAT", "MZ"s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_dos_program(c.name, c.bytes), c.dos) << c.name << " " << testing::visible(c.bytes);
  }
}

TEST(DosboxBridge, LoaderCarriesTheTailAndProgramBehindItsCode) {
  const std::string code(reinterpret_cast<const char*>(kDosLoaderImage), sizeof kDosLoaderImage);
  const std::optional<std::string> loader = dosbox::loader_program(true, " 10 ", "C:\\TIVOR.EXE");
  ASSERT_TRUE(loader);
  ASSERT_EQ(loader->size(), code.size() + 1 + 128 + 13);
  EXPECT_EQ(loader->substr(0, code.size()), code);
  EXPECT_EQ((*loader)[code.size()], '\1');  // headless
  EXPECT_EQ(loader->substr(code.size() + 1, 6), std::string("\4 10 \r"));
  EXPECT_EQ(loader->substr(code.size() + 129), std::string("C:\\TIVOR.EXE", 13));

  EXPECT_EQ((*dosbox::loader_program(false, "", "D:\\X.COM"))[code.size()], '\0');
  EXPECT_TRUE(dosbox::loader_program(true, std::string(126, 'a'), "C:\\X.COM"));
  EXPECT_FALSE(dosbox::loader_program(true, std::string(127, 'a'), "C:\\X.COM"));
}

TEST(DosboxBridge, SessionRequestCarriesNumberDrivesTailAndProgram) {
  const std::optional<std::string> request =
      dosbox::session_request(7, true, false, {2, 24, 3}, "  -D", "D:\\QUIMBATE.EXE");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->substr(0, 6), std::string("\7\1\3\2\x18\3", 6));
  EXPECT_EQ(request->substr(32, 6), std::string("\4  -D\r"));
  EXPECT_EQ(request->substr(160), std::string("D:\\QUIMBATE.EXE", 16));
  EXPECT_EQ((*dosbox::session_request(8, true, true, {}, "", ""))[1], '\3');  // the end
  EXPECT_FALSE(dosbox::session_request(1, true, false, {}, std::string(127, 'a'), "C:\\X.COM"));
}

#ifdef KCMD_TEST_DOS_LOADER_BUILT
TEST(DosboxBridge, CarriedProgramsAreWhatTheirSourcesAssembleTo) {
  const auto assembled = [](const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(assembled(KCMD_TEST_DOS_LOADER_BUILT),
            std::string(reinterpret_cast<const char*>(kDosLoaderImage), sizeof kDosLoaderImage))
      << "run scripts/dos-loader-image.sh after changing dosbox/dos_loader.asm";
  EXPECT_EQ(assembled(KCMD_TEST_DOS_SESSION_BUILT),
            std::string(reinterpret_cast<const char*>(kDosSessionImage), sizeof kDosSessionImage))
      << "run scripts/dos-loader-image.sh after changing dosbox/dos_session.asm";
}
#endif

TEST(DosboxBridge, CapturedOutputAndExitRecord) {
  EXPECT_EQ(dosbox::console_text("A\r\nB\rC\n\r\n\r"), "A\nB\rC\n\n\r");

  int load_error = 0;
  EXPECT_EQ(dosbox::exit_code(std::string("\7\0", 2), &load_error), 7);
  EXPECT_EQ(dosbox::exit_code(std::string("\0\1", 2), &load_error), 0);  // ended by Ctrl-C
  EXPECT_EQ(dosbox::exit_code(std::string("E\2\0", 3), &load_error), std::nullopt);
  EXPECT_EQ(load_error, 2);
  EXPECT_EQ(dosbox::exit_code("", &load_error), std::nullopt);
}

TEST(DosboxBridge, FindsTheEmulatorAsTheShellsFindAProgram) {
  testing::ScratchDirectory scratch;
  testing::write_file("bin/dosbox", "", fs::perms(0755));
  testing::write_file("bin/mybox", "", fs::perms(0755));
  testing::write_file("bin/plain", "", fs::perms(0644));
  const std::string bin = (scratch.path() / "bin").string();
  EXPECT_EQ(dosbox::find_emulator(nullptr, "/nonexistent:" + bin), bin + "/dosbox");
  EXPECT_EQ(dosbox::find_emulator("", bin), bin + "/dosbox");
  EXPECT_EQ(dosbox::find_emulator("mybox", bin), bin + "/mybox");
  EXPECT_EQ(dosbox::find_emulator((bin + "/mybox").c_str(), ""), bin + "/mybox");
  EXPECT_EQ(dosbox::find_emulator("bin/mybox", ""), "bin/mybox");
  EXPECT_EQ(dosbox::find_emulator("plain", bin), std::nullopt);
  EXPECT_EQ(dosbox::find_emulator(nullptr, "/nonexistent"), std::nullopt);
}

}  // namespace
}  // namespace dosbox
