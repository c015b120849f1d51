#include "driver/command_execution.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "driver/driver.h"
#include "driver/interchange_files.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/recording_interpreter.h"
#include "tests/support/string_line_source.h"

namespace korvanel {
namespace {

using testing::FakeFileSystem;
using testing::RecordingInterpreter;
using testing::visible;

struct CommandCase {
  const char* what;
  std::function<void(DriverContext&)> step;
  std::string_view expected;  // the exact command text, blanks included
};

using namespace std::string_view_literals;

// Every command text the driver hands to the interpreter, from the fields and buffers
// that produce it.
const CommandCase kCommandCases[] = {
    {"TIVOR at start-up", [](DriverContext& c) { run_program(c, "   TIVOR.EXE", "10"); }, "   TIVOR.EXE 10 "},
    {"TIVOR left-aligned", [](DriverContext& c) { run_program(c, "TIVOR.EXE   ", "00"); }, "TIVOR.EXE    00 "},
    {"MELDOR 01", [](DriverContext& c) { run_program(c, "  MELDOR.EXE", "01"); }, "  MELDOR.EXE 01 "},
    {"MELDOR 02", [](DriverContext& c) { run_program(c, "  MELDOR.EXE", "02"); }, "  MELDOR.EXE 02 "},
    {"MELDOR 03", [](DriverContext& c) { run_program(c, "  MELDOR.EXE", "03"); }, "  MELDOR.EXE 03 "},
    {"MELDOR 04", [](DriverContext& c) { run_program(c, "  MELDOR.EXE", "04"); }, "  MELDOR.EXE 04 "},
    {"MELDOR 05", [](DriverContext& c) { carry_out_ending(c, Ending::MissingFiles); }, "  MELDOR.EXE 05 "},
    {"MELDOR 07", [](DriverContext& c) { run_program(c, "  MELDOR.EXE", "07"); }, "  MELDOR.EXE 07 "},
    {"LANTERMO fills the field", [](DriverContext& c) { run_program(c, "LANTERMO.EXE", "  "); }, "LANTERMO.EXE    "},
    {"GORVI", [](DriverContext& c) { run_program(c, "   GORVI.EXE", "  "); }, "   GORVI.EXE    "},
    {"BARDIX", [](DriverContext& c) { run_program(c, "  BARDIX.EXE", "01"); }, "  BARDIX.EXE 01 "},
    {"WELMONT", [](DriverContext& c) { run_program(c, " WELMONT.EXE", "  "); }, " WELMONT.EXE    "},
    {"JORPEL", [](DriverContext& c) { run_program(c, "  JORPEL.EXE", "  "); }, "  JORPEL.EXE    "},
    {"YANDER left-aligned", [](DriverContext& c) { run_program(c, "YANDER.EXE  ", "  "); }, "YANDER.EXE      "},
    {"YANDER right-aligned", [](DriverContext& c) { run_program(c, "  YANDER.EXE", "  "); }, "  YANDER.EXE    "},
    {"BRONSIL", [](DriverContext& c) { run_program(c, " BRONSIL.EXE", "  "); }, " BRONSIL.EXE    "},
    {"ZINFOL", [](DriverContext& c) { run_program(c, "  ZINFOL.EXE", "  "); }, "  ZINFOL.EXE    "},
    {"DOSKAL", [](DriverContext& c) { run_program(c, "  DOSKAL.EXE", "  "); }, "  DOSKAL.EXE    "},
    {"PEMRUD", [](DriverContext& c) { run_program(c, "  PEMRUD.EXE", "  "); }, "  PEMRUD.EXE    "},
    {"VERNO2 display", [](DriverContext& c) { run_display_program(c, "VERNO2.EXE"); }, "VERNO2.EXE "},
    {"VERNO3 display", [](DriverContext& c) { run_display_program(c, "VERNO3.EXE"); }, "VERNO3.EXE "},
    {"QUIMBATE, blank and NUL argument",
     [](DriverContext& c) {
       ArgumentField blank_and_nul(" ");
       blank_and_nul.set(2, kNul);
       run_sibling_program(c, ProgramField("QUIMBATE.EXE"), blank_and_nul);
     },
     "QUIMBATE.EXE  "},
    {"RAFTEL", [](DriverContext& c) { run_program(c, "  RAFTEL.EXE", "  "); }, "  RAFTEL.EXE    "},
    {"CAVEND", [](DriverContext& c) { run_program(c, "  CAVEND.EXE", "  "); }, "  CAVEND.EXE    "},
    {"HOLTUR", [](DriverContext& c) { run_program(c, "  HOLTUR.EXE", "  "); }, "  HOLTUR.EXE    "},
    {"conditional delete", [](DriverContext& c) { conditional_delete(c, "ILLUS0.LST"); },
     "IF EXIST ILLUS0.LST DEL ILLUS0.LST"},
    {"longest conditional delete", [](DriverContext& c) { conditional_delete(c, "GRANICA.AUX"); },
     "IF EXIST GRANICA.AUX DEL GRANICA.AUX"},
    {"rename into the 38-character buffer",
     [](DriverContext& c) { run_shell_command(c, command_up_to_nul<38>("REN VIDEOXXX.AUX ILLUS0.LST")); },
     "REN VIDEOXXX.AUX ILLUS0.LST"},
    {"plain delete, no NUL",
     [](DriverContext& c) { run_shell_command(c, padded_command<25>("        DEL RECENICE.AUX ")); },
     "        DEL RECENICE.AUX "},
    {"wipe", [](DriverContext& c) { carry_out_ending(c, Ending::WipeAndStop); }, "IF EXIST *.AUX DEL *.AUX "},
    {"listing",
     [](DriverContext& c) { run_shell_command(c, padded_command<25>("  DIR>SADA.AUX DOC\\*.BAY ")); },
     "  DIR>SADA.AUX DOC\\*.BAY "},
    {"KELB in the 21-character buffer",
     [](DriverContext& c) { run_shell_command(c, padded_command<21>("KELB.EXE")); },
     "KELB.EXE             "},
    {"QUIMBATE with its switch",
     [](DriverContext& c) { run_shell_command(c, command_up_to_nul<16>("QUIMBATE.EXE -D")); },
     "QUIMBATE.EXE -D"},
};

TEST(CommandExecution, EveryCommandTextComesOutByteForByte) {
  for (const CommandCase& c : kCommandCases) {
    RecordingInterpreter interpreter;
    FakeFileSystem files;
    StringLineSource keyboard("");
    std::ostringstream screen;
    Console console(screen, keyboard);
    DriverContext context(interpreter, files, console);
    c.step(context);
    ASSERT_EQ(interpreter.texts.size(), 1u) << c.what;
    EXPECT_EQ(visible(interpreter.texts[0]), visible(c.expected)) << c.what;
  }
}

TEST(CommandExecution, ArgumentFieldIsBlankOnlyWhenBothCharactersAreBlanks) {
  struct Case {
    std::string_view argument;
    std::string_view expected_buffer;
  };
  const Case cases[] = {
      {"  ", "PROGRAM.EXE     "},
      {"07", "PROGRAM.EXE  07 "},
      {" \0"sv, "PROGRAM.EXE   \0 "sv},
      {"\0 "sv, "PROGRAM.EXE  \0  "sv},
  };
  for (const Case& c : cases) {
    ProgramField program("PROGRAM.EXE");
    ArgumentField argument;
    argument.set(1, c.argument[0]);
    argument.set(2, c.argument[1]);
    EXPECT_EQ(visible(sibling_command_buffer(program, argument).view()), visible(c.expected_buffer))
        << visible(c.argument);
  }
}

TEST(FixedText, PlacingRewritesTheWholeItem) {
  FixedText<8> text("ABCDEFGH");
  text.place("XY");
  EXPECT_EQ(visible(text.view()), visible("XY      "));
  text.place_with_nul("XY");
  EXPECT_EQ(text.command_text(), "XY");
  text.place("ABCDEFGHIJ");  // a longer literal is cut
  EXPECT_EQ(text.view(), "ABCDEFGH");
  EXPECT_EQ(text.command_text(), "ABCDEFGH");
  text.place_with_nul("ABCDEFGH");  // no room for the NUL: the whole buffer counts
  EXPECT_EQ(text.command_text(), "ABCDEFGH");
}

// Only an end by Ctrl-C stops a run: SIGINT for a host program, the break (exit type 1)
// for a DOS one. Any exit code, another signal or a program not started is an end like
// any other, which the files judge.
TEST(CommandStatus, EndedByCtrlC) {
  const struct {
    std::int32_t status;
    bool ctrl_c;
  } cases[] = {
      {0x0102, true},  {0x0100, true},  {0x0103, true},   // SIGINT; DOS breaks with any AL
      {0, false},      {130, false},    {0xFF, false},    // exit codes, 130 as a shell gives for Ctrl-C
      {0x020F, false}, {0x0209, false}, {-1, false},      // other signals; not started
  };
  for (const auto& c : cases) EXPECT_EQ(ended_by_ctrl_c(c.status), c.ctrl_c) << c.status;
}

}  // namespace
}  // namespace korvanel
