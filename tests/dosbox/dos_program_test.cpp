// Telling DOS programs from host programs, and the pieces of the DOSBox bridge that
// need no emulator: the server's requests and answers, the captured output, the
// checks made before a program is handed to the emulator.
#include "dosbox/dos_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "dosbox/dos_side/dos_session_image.h"
#include "dosbox/session/private_folder.h"
#include "dosbox/session/session_protocol.h"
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

TEST(SessionProtocol, RequestCarriesTheTailTokenAndProgramAtTheServersOffsets) {
  Request request;
  request.number = 7;
  request.errors_with_output = true;
  request.drives = {2, 3, 24};
  for (std::size_t i = 0; i < request.token.size(); ++i) request.token[i] = static_cast<unsigned char>(0xA0 + i);
  request.tail = "  -D";
  request.program_path = "D:\\QUIMBATE.EXE";
  const std::optional<std::string> bytes = request_bytes(request);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 160u + 16u);
  EXPECT_EQ((*bytes)[0], '\7');
  EXPECT_EQ((*bytes)[1], '\5');  // captured, errors with the output
  EXPECT_EQ(bytes->substr(2, 4), std::string("\3\2\3\x18", 4));
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[16]), 0xA0);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[31]), 0xAF);
  EXPECT_EQ(bytes->substr(32, 6), std::string("\4  -D\r"));
  EXPECT_EQ(bytes->substr(160), std::string("D:\\QUIMBATE.EXE", 16));

  Request quit;
  quit.number = 8;
  quit.captured = false;
  quit.quit = true;
  EXPECT_EQ((*request_bytes(quit))[1], '\2');
  request.tail = std::string(126, 'a');
  EXPECT_TRUE(request_bytes(request));
  request.tail = std::string(127, 'a');  // DOS holds 126 characters
  EXPECT_FALSE(request_bytes(request));
  request.tail.clear();
  request.number = 0xFF;  // the server's "none yet"
  EXPECT_FALSE(request_bytes(request));
}

TEST(SessionProtocol, AnswerCountsOnlyWithTheRequestsNumberAndToken) {
  Request request;
  request.number = 5;
  for (std::size_t i = 0; i < request.token.size(); ++i) request.token[i] = static_cast<unsigned char>(i * 17 + 1);
  const std::string token(reinterpret_cast<const char*>(request.token.data()), request.token.size());
  std::string forged_token = token;
  forged_token[3] ^= 1;
  using namespace std::string_literals;
  const struct {
    std::string record;
    bool answer;
    bool started;
    int code;
    bool broken = false;
  } cases[] = {
      {"\5"s + token + "\7\0"s, true, true, 7},
      {"\5"s + token + "\0\1"s, true, true, 0, true},  // ended by Ctrl-C: DOS's exit type in the high byte
      {"\5"s + token + "\3\3"s, true, true, 3},        // stayed resident: no break
      {"\5"s + token + "E\2\0"s, true, false, 2},  // file not found
      {"\5"s + forged_token + "\0\0"s, false, false, 0},  // written by the program itself
      {"\4"s + token + "\0\0"s, false, false, 0},         // an earlier request's
      {"\5"s + token, false, false, 0},                   // still being written
      {""s, false, false, 0},
  };
  for (const auto& c : cases) {
    const std::optional<Answer> answer = parse_answer(c.record, request);
    ASSERT_EQ(answer.has_value(), c.answer) << testing::visible(c.record);
    if (!answer) continue;
    EXPECT_EQ(answer->started, c.started);
    EXPECT_EQ(c.started ? answer->exit_code : answer->load_error, c.code);
    EXPECT_EQ(answer->broken, c.broken);
  }
}

TEST(SessionProtocol, ConsoleTextTurnsCrLfIntoLineEndsAcrossPieces) {
  const struct {
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {{"A\r\nB\rC\n\r\n\r"}, "A\nB\rC\n\n\r"},
      {{"A\r", "\nB"}, "A\nB"},  // the pair split between two reads
      {{"A\r", "B\r", ""}, "A\rB\r"},
      {{"\r", "\r", "\n"}, "\r\n"},
  };
  for (const auto& c : cases) {
    ConsoleText console;
    std::string text;
    for (const std::string& piece : c.pieces) text += console.convert(piece);
    text += console.finish();
    EXPECT_EQ(text, c.text) << testing::visible(c.text);
  }
}

TEST(SessionProtocol, StartBatchMountsTheProgramsDriveAndPutsItOnPath) {
  EXPECT_EQ(start_batch({{'D', "/tmp/k/d"}}),
            "@echo off\r\nmount -u d >NUL\r\nmount d /tmp/k/d >NUL\r\nset PATH=D:\\;Z:\\\r\nc:\r\ny:\\server.com\r\nexit\r\n");
  EXPECT_EQ(start_batch({}, /*window=*/true), "@echo off\r\nset PATH=Z:\\\r\ncls\r\nc:\r\ny:\\server.com\r\nexit\r\n");
}

TEST(SessionProtocol, FilesDosCannotLoadAreToldBeforeTheEmulatorSeesThem) {
  using namespace std::string_literals;
  // A minimal sound .EXE header: 2 pages, 100 bytes in the last, 2 paragraphs of header.
  const std::string sound = "MZ\x64\0\2\0\0\0\2\0"s + std::string(18, '\0');
  const struct {
    std::string head;
    std::uint64_t size;
    const char* problem;
  } cases[] = {
      {sound, 612, nullptr},
      {"MZ"s + "\x01junkjunk"s, 10, "Error in EXE file"},  // shorter than a header
      {"MZ\x64\0\0\0\0\0\2\0"s + std::string(18, '\0'), 612, "Error in EXE file"},      // no pages
      {"MZ\x64\0\2\0\0\0\x40\0"s + std::string(18, '\0'), 612, "Error in EXE file"},    // header past the image
      {"\xB4\x4C\xCD\x21"s, 4, nullptr},                                                // a memory image
      {"\xB4\x4C\xCD\x21"s, 70000, "Program too big to fit in memory"},
      {""s, 0, "the file is empty"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = load_problem(c.head, c.size);
    EXPECT_EQ(problem.value_or("-"), c.problem ? c.problem : "-") << testing::visible(c.head);
  }
}

TEST(PrivateFolder, NameTellsWhoseItIs) {
  EXPECT_EQ(owner_of("korvanel-dos-4711-a1B2c3"), 4711);
  EXPECT_EQ(owner_of("korvanel-dos-4711-a1B2c"), 0);
  EXPECT_EQ(owner_of("korvanel-dos--a1B2c3"), 0);
  EXPECT_EQ(owner_of("korvanel-dos-47x1-a1B2c3"), 0);
  EXPECT_EQ(owner_of("korvanel-dos-a1B2c3"), 0);  // an older run's: left alone
  EXPECT_EQ(owner_of("other-4711-a1B2c3"), 0);
}

TEST(PrivateFolder, AbandonedFoldersAreRemovedAndLiveOnesKept) {
  testing::ScratchDirectory scratch;
  // A process number no process has: beyond the kernel's largest.
  const fs::path abandoned = scratch.path() / "korvanel-dos-99999999-abcdef";
  const fs::path live = scratch.path() / ("korvanel-dos-" + std::to_string(::getppid()) + "-abcdef");
  fs::create_directories(abandoned / "y");
  fs::create_directories(live);
  fs::create_directory_symlink(scratch.path() / "work", abandoned / "c");
  testing::write_file("work/KEEP.AUX", "kept");
  remove_abandoned_folders(scratch.path());
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_EQ(testing::read_file("work/KEEP.AUX"), "kept");  // what drive C: led to
}

TEST(DosboxBridge, CarriedProgramsAreWhatTheirSourcesAssembleTo) {
  if (!*KCMD_TEST_DOS_SESSION_BUILT) GTEST_SKIP() << "nasm was not found when the tests were built: nothing to compare";
  const auto assembled = [](const char* file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(assembled(KCMD_TEST_DOS_SESSION_BUILT),
            std::string(reinterpret_cast<const char*>(kDosSessionImage), sizeof kDosSessionImage))
      << "run scripts/dos-images.sh after changing dosbox/dos_side/dos_session.asm";
}

}  // namespace
}  // namespace dosbox
