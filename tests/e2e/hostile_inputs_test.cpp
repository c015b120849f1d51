// Hostile entries under the names of the files the driver reads and writes itself: a
// link to /dev/zero, a line of 2 GiB, a FIFO, a broken link, a link out of the folder.
// Each run ends as the steps say for that file (read as usual, or not openable), in
// flat memory and without hanging; the user's files and everything outside the folder
// stay as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

std::string report(int location, int number, const char* statement, const char* unit) {
  return "\nKORVANEL(" + std::to_string(location) + ") : run-time error F" + std::to_string(number) + ": " +
         statement + "(" + unit + ")\n\n";
}

constexpr off_t kTwoGiB = off_t{2} << 30;
// Far below what holding a line of 2 GiB, or reading /dev/zero whole, would take; room
// for the sanitizers' own memory (a run takes about 4 MB, 32 MB with them).
constexpr long kFlatMemoryKb = 256 * 1024;

const char* const kPoints = "heading\r\nS,1,1,5\r\n";
const char* const kDomain = "POINTS.DAT\r\n7 8 1.0 0.0 1.0\r\n0.0 5.0 0.0\r\n";
std::string grid_records() {
  std::string codes;
  for (int i = 0; i < 10; ++i) codes += "1111111111\r\n";
  return "1\r\n" + codes;
}
// The point (1, 1) of concentration 5 on the unit grid of unit_grid_scenario().
const char* const kTraconLine = "    .100000E+01    .100000E+01    .500000E+01\r\n";

enum class Entry { DevZero, LongLine, Fifo, BrokenLink, LinkOutside };

const char* entry_name(Entry entry) {
  switch (entry) {
    case Entry::DevZero: return "a link to /dev/zero";
    case Entry::LongLine: return "a line of 2 GiB";
    case Entry::Fifo: return "a FIFO";
    case Entry::BrokenLink: return "a broken link out of the folder";
    case Entry::LinkOutside: return "a link to a file outside the folder";
  }
  return "";
}

// How the run ends.
enum class Ending {
  RouteGoesOn,    // the import wrote TRACON.AUX with the point, and the route went on
  ImmediateStop,  // silently after the domain programs, nothing deleted
  Report,         // the run-time error report `err`
  ListingRefused, // the interpreter could not create SADA.AUX; the route went on
};

struct Case {
  const char* file;      // the name the driver uses
  const char* moved_in;  // the stand-in call that puts the entry in place; "": there at the start
  Entry entry;
  // For a line of 2 GiB: the text before the NUL bytes that fill the line, and the
  // text after them (from the line end on). For a link out of the folder: what the
  // file it leads to holds.
  std::string before, after;
  Ending ending;
  std::string err;
};

std::vector<Case> cases() {
  const std::string domain_open = report(149, 6500, "OPEN", "DOMAIN.AUX");
  const std::string grid_open = report(211, 6500, "OPEN", "IZVOR.AUX");
  const std::string package_open = report(45, 6420, "OPEN", "PACKAGE.AUX");
  const std::string tracon_open = report(220, 6420, "OPEN", "TRACON.AUX");
  const std::string grid_first = "10 10 0 0.0 9.0 0.0\r\n";
  return {
      {"POINTS.DAT", "", Entry::DevZero, "", "", Ending::ImmediateStop, ""},
      {"POINTS.DAT", "", Entry::LongLine, "", "\nS,1,1,5\n", Ending::RouteGoesOn, ""},
      {"POINTS.DAT", "", Entry::Fifo, "", "", Ending::ImmediateStop, ""},
      {"POINTS.DAT", "", Entry::BrokenLink, "", "", Ending::ImmediateStop, ""},
      {"POINTS.DAT", "", Entry::LinkOutside, kPoints, "", Ending::RouteGoesOn, ""},

      {"DOMAIN.AUX", "LANTERMO.EXE", Entry::DevZero, "", "", Ending::Report, domain_open},
      {"DOMAIN.AUX", "LANTERMO.EXE", Entry::LongLine, "POINTS.DAT" + std::string(20, ' '),
       "\n7 8 1.0 0.0 1.0\n0.0 5.0 0.0\n", Ending::RouteGoesOn, ""},
      {"DOMAIN.AUX", "LANTERMO.EXE", Entry::Fifo, "", "", Ending::Report, domain_open},
      {"DOMAIN.AUX", "LANTERMO.EXE", Entry::BrokenLink, "", "", Ending::Report, domain_open},
      {"DOMAIN.AUX", "LANTERMO.EXE", Entry::LinkOutside, kDomain, "", Ending::RouteGoesOn, ""},

      {"IZVOR.AUX", "BARDIX.EXE", Entry::DevZero, "", "", Ending::Report, grid_open},
      // The rest of record 1's line, after its last value, is read past.
      {"IZVOR.AUX", "BARDIX.EXE", Entry::LongLine, "10 10 0 0.0 9.0 0.0 ", "\n" + grid_records(),
       Ending::RouteGoesOn, ""},
      {"IZVOR.AUX", "BARDIX.EXE", Entry::Fifo, "", "", Ending::Report, grid_open},
      {"IZVOR.AUX", "BARDIX.EXE", Entry::BrokenLink, "", "", Ending::Report, grid_open},
      {"IZVOR.AUX", "BARDIX.EXE", Entry::LinkOutside, grid_first + grid_records(), "", Ending::RouteGoesOn, ""},

      {"PACKAGE.AUX", "", Entry::DevZero, "", "", Ending::Report, package_open},
      {"PACKAGE.AUX", "", Entry::Fifo, "", "", Ending::Report, package_open},
      {"PACKAGE.AUX", "", Entry::BrokenLink, "", "", Ending::Report, package_open},
      {"PACKAGE.AUX", "", Entry::LinkOutside, "the user's own text\n", "", Ending::Report, package_open},

      {"TRACON.AUX", "WELMONT.EXE", Entry::DevZero, "", "", Ending::Report, tracon_open},
      {"TRACON.AUX", "WELMONT.EXE", Entry::Fifo, "", "", Ending::Report, tracon_open},
      {"TRACON.AUX", "WELMONT.EXE", Entry::BrokenLink, "", "", Ending::Report, tracon_open},
      {"TRACON.AUX", "WELMONT.EXE", Entry::LinkOutside, "the user's own text\n", "", Ending::Report, tracon_open},

      // The directory listing, redirected by the built-in interpreter, right after the
      // second call of TIVOR.EXE.
      {"SADA.AUX", "TIVOR.EXE", Entry::DevZero, "", "", Ending::ListingRefused, ""},
      {"SADA.AUX", "TIVOR.EXE", Entry::Fifo, "", "", Ending::ListingRefused, ""},
      {"SADA.AUX", "TIVOR.EXE", Entry::BrokenLink, "", "", Ending::ListingRefused, ""},
      {"SADA.AUX", "TIVOR.EXE", Entry::LinkOutside, "the user's own text\n", "", Ending::ListingRefused, ""},
  };
}

// A file of `before`, NUL bytes up to 2 GiB, then `after`; the NUL bytes are a hole,
// so it takes no room on the disk.
void write_long_line_file(const fs::path& file, const std::string& before, const std::string& after) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
  ASSERT_EQ(::pwrite(fd, after.data(), after.size(), kTwoGiB), static_cast<ssize_t>(after.size()));
  ::close(fd);
}

// What lstat says of an entry, without reading it: a line of 2 GiB stays unread.
std::string entry_state(const fs::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return "absent";
  return std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

TEST(HostileEntries, EachEndsAsTheStepsSayInFlatMemoryWithNothingOutsideTouched) {
  long largest_peak_kb = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(std::string(c.file) + " as " + entry_name(c.entry));
    DriverRun run;
    const fs::path outside = run.work().parent_path() / "outside";
    fs::create_directories(outside);
    write_file(outside / "target.txt", c.entry == Entry::LinkOutside ? c.before : "outside");
    run.put("notes.txt", "mine");
    run.put("DOC/A.BAY", "a");
    if (std::string(c.file) != "POINTS.DAT") run.put("POINTS.DAT", kPoints);

    const std::string placed = *c.moved_in ? "hostile.entry" : c.file;
    const fs::path entry = run.work() / placed;
    switch (c.entry) {
      case Entry::DevZero: fs::create_symlink("/dev/zero", entry); break;
      case Entry::LongLine: write_long_line_file(entry, c.before, c.after); break;
      case Entry::Fifo: ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0); break;
      case Entry::BrokenLink: fs::create_symlink("../outside/missing.txt", entry); break;
      case Entry::LinkOutside: fs::create_symlink("../outside/target.txt", entry); break;
    }
    std::string scenario = unit_grid_scenario("POINTS.DAT") + "RAFTEL.EXE * copy TRACON.AUX tracon.kept\n";
    if (*c.moved_in) {
      const std::string call = std::string(c.moved_in) + (std::string(c.moved_in) == "TIVOR.EXE" ? " 2" : " 1");
      scenario += call + " rename " + placed + " " + c.file + "\n";
    }
    run.scenario(scenario);
    const TreeSnapshot outside_before = snapshot_tree(outside);
    const std::string entry_before = entry_state(entry);
    const TreeSnapshot mine_before = snapshot_tree(run.work() / "DOC");

    RunOptions options = run.options("2\n");
    options.timeout = std::chrono::seconds(30);
    const RunResult result = e2e::run(options);
    ASSERT_FALSE(result.timed_out) << result;
    EXPECT_LT(result.peak_memory_kb, kFlatMemoryKb);
    largest_peak_kb = std::max(largest_peak_kb, result.peak_memory_kb);

    const Texts commands = run.commands();
    switch (c.ending) {
      case Ending::RouteGoesOn:
        EXPECT_EQ(result.exit_code, 0) << result;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(run.work() / "tracon.kept"), kTraconLine);
        break;
      case Ending::ImmediateStop:
        EXPECT_EQ(result.exit_code, 0) << result;
        EXPECT_EQ(result.err, "");
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), " WELMONT.EXE    ");
        EXPECT_TRUE(run.has("DOMAIN.AUX"));
        break;
      case Ending::Report:
        EXPECT_EQ(result.exit_code, 1) << result;
        EXPECT_EQ(result.err, c.err);
        break;
      case Ending::ListingRefused:
        EXPECT_EQ(result.exit_code, 0) << result;
        EXPECT_EQ(result.err, "File creation error - SADA.AUX\n");
        EXPECT_EQ(read_file(run.work() / "tracon.kept"), kTraconLine);
        break;
    }

    // Nothing outside the folder was created or changed, through a link or otherwise.
    EXPECT_EQ(tree_differences(outside_before, snapshot_tree(outside)), std::vector<std::string>{});
    // The user's own files are as they were; an entry the user put there stays unread.
    EXPECT_EQ(run.contents("notes.txt"), "mine");
    EXPECT_EQ(tree_differences(mine_before, snapshot_tree(run.work() / "DOC")), std::vector<std::string>{});
    if (std::string(c.file) == "POINTS.DAT") EXPECT_EQ(entry_state(entry), entry_before);
    else EXPECT_EQ(run.contents("POINTS.DAT"), kPoints);
  }
  std::cout << "largest peak resident set of a run: " << largest_peak_kb << " KiB\n";
}

TEST(HostileEntries, EndlessNulBytesAtTheRoutePromptAreABadCharacterAtOnce) {
  DriverRun run;
  run.put("notes.txt", "mine");
  RunOptions options = run.options("");
  options.stdin_mode = Stdin::DevZero;
  const RunResult result = e2e::run(options);
  ASSERT_FALSE(result.timed_out) << result;
  EXPECT_EQ(result.exit_code, 1) << result;
  EXPECT_EQ(result.err, report(61, 6101, "READ", "CON"));
  EXPECT_LT(result.peak_memory_kb, kFlatMemoryKb);
  EXPECT_TRUE(same_texts(run.commands(), kStartUp));
  EXPECT_EQ(run.contents("notes.txt"), "mine");
}

}  // namespace
}  // namespace e2e
