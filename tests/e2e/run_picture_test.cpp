// The picture of a run (korvanel-picture): drawn from a real run's trace, and looked at
// in a real browser, headless Chromium: the page's text as the browser reads it, and a
// screenshot that holds what the page draws.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/e2e/driver_fixture.h"
#include "trace_picture/run_picture.h"

namespace e2e {
namespace {

const fs::path kPicture = KORVANEL_PICTURE_BINARY;

// The first `name` along PATH that may be executed, or empty.
fs::path along_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
  }
  return {};
}

// A route 1 whose cycle runs once and whose LOSE.AUX, left by KELB.EXE, is found after
// GORVI.EXE: the failure clean-up ends it.
struct PictureRun {
  PictureRun() {
    run.scenario("KELB.EXE * touch LOSE.AUX\nLANTERMO.EXE * touch DOMAIN.AUX\nGORVI.EXE * sleep 0.05\n");
    RunOptions options = run.options("1\ny\n");
    options.env["KORVANEL_TRACE"] = run.trace_file().string();
    const RunResult driver = e2e::run(options);
    EXPECT_EQ(driver.exit_code, 0) << driver;
    page = run.work().parent_path() / "run.html";
    RunOptions draw;
    draw.program = kPicture;
    draw.args = {run.trace_file().string(), page.string()};
    const RunResult drawn = e2e::run(draw);
    EXPECT_EQ(drawn.exit_code, 0) << drawn;
  }
  DriverRun run;
  fs::path page;
};

constexpr const char* kWhy =
    "LOSE.AUX there after GORVI.EXE, left by KELB.EXE: failure clean-up, then wipe and stop";

TEST(RunPicture, TheTracesStepsAsThePageDrawsThem) {
  PictureRun picture;
  const korvanel::picture::Run run = korvanel::picture::read_run(read_file(picture.run.trace_file()));
  EXPECT_EQ(run.ending, kWhy);
  EXPECT_EQ(run.exit, "status 0");
  std::vector<std::string> programs;
  for (const auto& step : run.steps) {
    if (step.kind != korvanel::picture::Step::Kind::Program) continue;
    programs.push_back(step.label);
    EXPECT_FALSE(step.dos_program) << step.label;
    EXPECT_EQ(step.detail, "exit status 0") << step.label;
    if (step.label == "GORVI.EXE") { EXPECT_GE(step.took, std::chrono::milliseconds(50)); }
  }
  EXPECT_EQ(programs, (std::vector<std::string>{"TIVOR.EXE 10", "MELDOR.EXE 01", "TIVOR.EXE 00", "KELB.EXE",
                                                "MELDOR.EXE 02", "LANTERMO.EXE", "GORVI.EXE"}));
  // A DOS program, a program not found and a test, as their lines read.
  const korvanel::picture::Run other = korvanel::picture::read_run(
      "  0.703 program  TIVOR.EXE, tail \" 10 \", text \"   TIVOR.EXE 10 \" (16) by the built-in interpreter "
      "(./TIVOR.EXE, a DOS program): ended by Ctrl-C (the DOS break) after 702.4 ms\n"
      "  0.704 program  MELDOR.EXE, tail \" 01 \", text \"  MELDOR.EXE 01 \" (16) by the built-in interpreter "
      "(MELDOR.EXE not found): exit status 1 after 0.1 ms\n"
      "  0.705 exists   SLOJ.AUX: no\nnot a trace line\n");
  ASSERT_EQ(other.steps.size(), 3u);
  EXPECT_TRUE(other.steps[0].dos_program);
  EXPECT_EQ(other.steps[0].took, std::chrono::microseconds(702400));
  EXPECT_EQ(other.steps[0].detail, "ended by Ctrl-C (the DOS break)");
  EXPECT_EQ(other.steps[1].detail, "exit status 1, not found");
  EXPECT_FALSE(other.steps[2].ended_well);
  EXPECT_EQ(other.length, std::chrono::milliseconds(705));
}

TEST(RunPicture, ABrowserShowsTheRunAndHowItEnded) {
  const fs::path chromium = along_path("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (Debian: apt-get install chromium)";
  const fs::path convert = along_path("convert");
  PictureRun picture;
  const fs::path profile = picture.run.work().parent_path() / "browser-profile";
  const fs::path shot = picture.run.work().parent_path() / "shot.png";
  fs::create_directories(profile);
  RunOptions browser;
  browser.program = chromium;
  browser.args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.string(),
                  "--window-size=1600,900"};
  if (::geteuid() == 0) browser.args.push_back("--no-sandbox");
  browser.env["HOME"] = picture.run.work().parent_path().string();
  browser.timeout = std::chrono::seconds(60);
  const std::string url = "file://" + picture.page.string();

  // The page as the browser built it.
  RunOptions dump = browser;
  dump.args.push_back("--dump-dom");
  dump.args.push_back(url);
  const RunResult dom = e2e::run(dump);
  ASSERT_TRUE(dom.exited() && dom.exit_code == 0) << dom;
  for (const std::string& text : {std::string("How the run ended:"), std::string(kWhy), std::string("TIVOR.EXE 10"),
                                  std::string("LOSE.AUX?"), std::string("yes, left by KELB.EXE"),
                                  std::string("7 programs (7 host, 0 DOS)")})
    EXPECT_NE(dom.out.find(text), std::string::npos) << text << " not in\n" << dom.out.substr(0, 2000);

  // What it drew: the bars of the host programs, a red marker of a file missing and
  // the ending's band, in a screenshot of the size asked for.
  RunOptions screenshot = browser;
  screenshot.args.push_back("--screenshot=" + shot.string());
  screenshot.args.push_back(url);
  const RunResult taken = e2e::run(screenshot);
  ASSERT_TRUE(taken.exited() && taken.exit_code == 0) << taken;
  const std::string png = read_file(shot);
  ASSERT_GT(png.size(), 24u);
  ASSERT_EQ(png.substr(1, 3), "PNG");
  const auto big_endian = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(big_endian(16), 1600);  // IHDR's width and height
  EXPECT_EQ(big_endian(20), 900);
  if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed: the screenshot's colours are not looked at";
  RunOptions colours;
  colours.program = convert;
  colours.args = {shot.string(), "-format", "%c", "histogram:info:-"};
  const RunResult histogram = e2e::run(colours);
  ASSERT_EQ(histogram.exit_code, 0) << histogram;
  for (const char* colour : {"#2F6DB5", "#C8322F", "#FBE3E2", "#2E9D4F"})
    EXPECT_NE(histogram.out.find(colour), std::string::npos) << colour << " not drawn";
}

}  // namespace
}  // namespace e2e
