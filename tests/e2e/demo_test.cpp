// The demo package (demo/) end to end: the driver with the built-in interpreter on a
// copy of demo/package, the demo sibling programs first on PATH, as scripts/demo.sh
// runs it. Each sibling prints one line "NAME: ..." so the console shows the chain
// that ran; the picture ILLUS0.LST is checked against the points worked out here from
// the survey file and the domain and grid files that the run kept. The DOS demo's
// programs (demo/dos, in dos-bin beside bin) must do what the host ones do, run
// through the real emulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace e2e {
namespace {

#if defined(DEMO_BIN_DIR) && defined(DEMO_PACKAGE_DIR)
const char* const kDemoBin = DEMO_BIN_DIR;
const char* const kDemoPackage = DEMO_PACKAGE_DIR;
#else
const char* const kDemoBin = "";
const char* const kDemoPackage = "";
#endif

using Names = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The sibling programs in the order they spoke on the console. The answer typed at a
// prompt is not echoed from a pipe, so a sibling's line may stand right behind one.
Names programs_that_ran(const std::string& console) {
  static const std::regex kLine(R"(^(?:Enter 1,2,3, or 0: |Do you wish to continue the processing\? \(Y/N\): )?)"
                                R"(([A-Z][A-Z0-9]+): )");
  Names names;
  std::smatch match;
  for (const std::string& line : lines_of(console))
    if (std::regex_search(line, match, kLine)) names.push_back(match[1]);
  return names;
}

bool has_interchange_file(const fs::path& dir) {
  for (const std::string& name : list_files(dir))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".AUX") return true;
  return false;
}

class DemoRun {
 public:
  DemoRun() { fs::copy(kDemoPackage, work_, fs::copy_options::recursive); }

  const fs::path& work() const { return work_; }
  std::string contents(const std::string& name) const { return read_file(work_ / name); }

  RunOptions options(std::string input, const fs::path& bin = kDemoBin) const {
    RunOptions options;
    options.program = korvanel_binary();
    options.working_dir = work_;
    options.env["COMSPEC"] = std::nullopt;  // the built-in interpreter
    options.env["PATH"] = path_with_first(bin);
    options.stdin_mode = Stdin::Bytes;
    options.stdin_bytes = std::move(input);
    return options;
  }
  RunResult run(std::string input) const { return e2e::run(options(std::move(input))); }

  // Every file of the working directory with its bytes ("DOC/FRAME.BAY").
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, state] : snapshot_tree(work_))
      if (state.kind == EntryState::Kind::File) files[name] = state.bytes;
    return files;
  }
  const fs::path& scratch() const { return scratch_.path(); }

 private:
  ScratchDir scratch_;
  fs::path work_ = scratch_ / "work";
};

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!*kDemoBin) GTEST_SKIP() << "built without the demo package";
  }
};

// ---- the points the picture must show, worked out from the files themselves

struct Point {
  double x, y, concentration;
};

// The survey's point rows: "S," or "B" with a second character and a comma in front of
// three values; "SW," and "BC" rows and the heading are not points. (The demo file
// uses no other forms.)
std::vector<Point> survey_points(const std::string& survey) {
  std::vector<Point> points;
  const std::vector<std::string> lines = lines_of(survey);
  for (std::size_t n = 1; n < lines.size(); ++n) {
    std::string values;
    const std::string& line = lines[n];
    if (line.rfind("S,", 0) == 0) values = line.substr(2);
    else if (line.size() > 3 && line[0] == 'B' && line[1] != 'C' && line[2] == ',') values = line.substr(3);
    else continue;
    for (char& c : values) c = c == ',' ? ' ' : c;
    Point p{};
    EXPECT_TRUE(std::istringstream(values) >> p.x >> p.y >> p.concentration) << line;
    points.push_back(p);
  }
  return points;
}

struct LegendRow {
  char mark;
  double gx, gy;
  int i, j;
  double concentration;
};

// Where the points land on the grid: scaled about the survey's origin, turned about the
// pivot, expressed in cells from the grid's origin, kept when the nearest node is on
// the grid. (The demo's points lie well away from the halfway marks between nodes.)
std::vector<LegendRow> expected_rows(const std::vector<Point>& points, const std::string& domain,
                                     const std::string& grid) {
  const std::vector<std::string> d = lines_of(domain);
  int unused = 0;
  double c = 0, s = 0, f = 0, x0 = 0, middle = 0, y0 = 0;
  EXPECT_TRUE(std::istringstream(d.at(1)) >> unused >> unused >> c >> s >> f);
  EXPECT_TRUE(std::istringstream(d.at(2)) >> x0 >> middle >> y0);
  int nx = 0, ny = 0;
  double xmin = 0, xmax = 0, ymin = 0;
  EXPECT_TRUE(std::istringstream(lines_of(grid).at(0)) >> nx >> ny >> unused >> xmin >> xmax >> ymin);
  const double cell = (xmax - xmin) / (nx - 1);
  const std::string marks = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

  std::vector<LegendRow> rows;
  for (const Point& p : points) {
    const double scale = (f < 0.99 || f > 1.01) ? f : 1.0;
    const double dx = scale * p.x - x0, dy = scale * p.y - y0;
    const double gx = (c * dx + s * dy + x0 - xmin) / cell, gy = (c * dy - s * dx + y0 - ymin) / cell;
    const int i = static_cast<int>(std::lround(gx)), j = static_cast<int>(std::lround(gy));
    if (i < 1 || i > nx || j < 1 || j > ny) continue;
    rows.push_back({marks.at(rows.size()), gx, gy, i, j, p.concentration});
  }
  return rows;
}

// The legend of ILLUS0.LST: the rows under the " mark" heading.
std::vector<LegendRow> legend_rows(const std::vector<std::string>& picture) {
  std::vector<LegendRow> rows;
  bool in_legend = false;
  for (const std::string& line : picture) {
    if (line.rfind(" mark", 0) == 0) {
      in_legend = true;
      continue;
    }
    LegendRow row{};
    if (in_legend && std::sscanf(line.c_str(), " %c %lf %lf (%d,%d) %lf", &row.mark, &row.gx, &row.gy, &row.i,
                                 &row.j, &row.concentration) == 6)
      rows.push_back(row);
  }
  return rows;
}

// The character drawn for node (i, j): rows run from j = NY at the top down to j = 1,
// one character a node, behind a label of 3 and " |".
char drawn_at(const std::vector<std::string>& picture, int i, int j) {
  const std::regex row_label("^ *" + std::to_string(j) + " \\|");
  for (const std::string& line : picture)
    if (std::regex_search(line, row_label)) return line.at(line.find('|') + i);
  return '?';
}

// The places marked inside the frame: every character of a node row that is not ".".
std::size_t marks_drawn(const std::vector<std::string>& picture) {
  static const std::regex kNodeRow(R"(^ *[0-9]+ \|([^|]*)\|$)");
  std::size_t marks = 0;
  std::smatch match;
  for (const std::string& line : picture)
    if (std::regex_match(line, match, kNodeRow))
      for (char c : match[1].str()) marks += c != '.';
  return marks;
}

TEST_F(Demo, Route2DrawsExactlyThePointsThatFallOnTheGrid) {
  DemoRun demo;
  const RunResult result = demo.run("2\n");
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(programs_that_ran(result.out),
            (Names{"TIVOR", "MELDOR", "TIVOR", "LANTERMO", "GORVI", "BARDIX", "WELMONT", "RAFTEL", "DOSKAL",
                   "VERNO2", "PEMRUD", "QUIMBATE", "VERNO3", "QUIMBATE", "MELDOR", "CAVEND", "HOLTUR"}))
      << result.out;
  // Every interchange file wiped; the picture, the survey, the notes and the kept
  // domain stay.
  EXPECT_EQ(list_files(demo.work()),
            (Names{"DOC/", "DOMAIN.SAV", "ILLUS0.LST", "IZVOR.SAV", "SLOJ.SAV", "SURVEY.DAT"}));
  EXPECT_EQ(list_files(demo.work() / "DOC"), list_files(fs::path(kDemoPackage) / "DOC"));

  const std::vector<Point> survey = survey_points(demo.contents("SURVEY.DAT"));
  const std::vector<LegendRow> expected =
      expected_rows(survey, demo.contents("DOMAIN.SAV"), demo.contents("IZVOR.SAV"));
  ASSERT_GT(expected.size(), 2u);
  ASSERT_LT(expected.size(), survey.size()) << "the demo should show points falling outside the grid";

  const std::vector<std::string> picture = lines_of(demo.contents("ILLUS0.LST"));
  // The points left out are counted: in the picture and on QUIMBATE's console line.
  const std::string outside = std::to_string(survey.size() - expected.size()) + " of the " +
                              std::to_string(survey.size()) + " survey points fell outside the grid";
  EXPECT_NE(std::find(picture.begin(), picture.end(), outside + " and are not drawn."), picture.end())
      << demo.contents("ILLUS0.LST");
  EXPECT_NE(result.out.find("QUIMBATE: VIDEOXXX.AUX: picture of " + std::to_string(expected.size()) +
                            " tracer points; " + outside + "\n"),
            std::string::npos)
      << result.out;
  const std::vector<LegendRow> legend = legend_rows(picture);
  ASSERT_EQ(legend.size(), expected.size()) << demo.contents("ILLUS0.LST");
  EXPECT_EQ(marks_drawn(picture), expected.size()) << demo.contents("ILLUS0.LST");
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE("legend row " + std::to_string(k + 1));
    const LegendRow& want = expected[k];
    const LegendRow& got = legend[k];
    EXPECT_EQ(got.mark, want.mark);
    EXPECT_NEAR(got.gx, want.gx, 0.006);
    EXPECT_NEAR(got.gy, want.gy, 0.006);
    EXPECT_EQ(got.i, want.i);
    EXPECT_EQ(got.j, want.j);
    EXPECT_NEAR(got.concentration, want.concentration, 1e-6 * std::abs(want.concentration));
    EXPECT_EQ(drawn_at(picture, want.i, want.j), want.mark);
  }
}

// The legend explains "*" only where the picture draws one: where two points share a
// place. An extra survey row near the first point (0.05 cells a survey unit) shares its node.
TEST_F(Demo, TheLegendExplainsTheStarOnlyWhenOneIsDrawn) {
  static const std::string kStarNote = "(* marks a place shared by several points)";
  struct Case {
    const char* name;
    const char* extra_row;
    bool shared;
  };
  const Case cases[] = {
      {"the demo's survey: every point a place of its own", "", false},
      {"a second point at the first one's node", "S,62,42,1.5\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRun demo;
    write_file(demo.work() / "SURVEY.DAT", demo.contents("SURVEY.DAT") + c.extra_row);
    ASSERT_EQ(demo.run("2\n").exit_code, 0);
    const std::vector<std::string> picture = lines_of(demo.contents("ILLUS0.LST"));
    const std::vector<LegendRow> legend = legend_rows(picture);
    ASSERT_FALSE(legend.empty()) << demo.contents("ILLUS0.LST");
    const bool star_drawn = drawn_at(picture, legend.front().i, legend.front().j) == '*';
    EXPECT_EQ(star_drawn, c.shared) << demo.contents("ILLUS0.LST");
    EXPECT_EQ(std::find(picture.begin(), picture.end(), kStarNote) != picture.end(), c.shared)
        << demo.contents("ILLUS0.LST");
  }
}

TEST_F(Demo, Route1RunsTheCycleTwiceAndFinishes) {
  DemoRun demo;
  const RunResult result = demo.run("1\nY\n");
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(programs_that_ran(result.out),
            (Names{"TIVOR",  "MELDOR",  "TIVOR",  "KELB",   "MELDOR", "LANTERMO", "GORVI",  "BARDIX",
                   "WELMONT", "JORPEL", "VERNO2", "YANDER", "BRONSIL", "ZINFOL",  "YANDER", "BRONSIL",
                   "ZINFOL", "DOSKAL",  "MELDOR", "VERNO2", "PEMRUD", "VERNO3",  "CAVEND", "HOLTUR"}))
      << result.out;
  EXPECT_NE(result.out.find("ZINFOL: pass 1"), std::string::npos);
  EXPECT_NE(result.out.find("ZINFOL: pass 2: converged"), std::string::npos);
  EXPECT_EQ(list_files(demo.work()), (Names{"DOC/", "DOMAIN.SAV", "IZVOR.SAV", "SLOJ.SAV", "SURVEY.DAT"}));
}

TEST_F(Demo, Route3AfterRoute2ComputesAgainOnTheKeptDomain) {
  DemoRun demo;
  ASSERT_EQ(demo.run("2\n").exit_code, 0);
  const std::string kept_grid = demo.contents("IZVOR.SAV");
  const RunResult result = demo.run("3\n");
  ASSERT_EQ(result.exit_code, 0) << result;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(programs_that_ran(result.out),
            (Names{"TIVOR", "MELDOR", "MELDOR", "YANDER", "ZINFOL", "YANDER", "BRONSIL", "ZINFOL", "DOSKAL",
                   "MELDOR", "VERNO2", "PEMRUD", "VERNO3", "CAVEND", "HOLTUR"}))
      << result.out;
  EXPECT_NE(result.out.find("MELDOR: computing again"), std::string::npos) << result.out;
  EXPECT_FALSE(has_interchange_file(demo.work()));
  EXPECT_FALSE(fs::exists(demo.work() / "ILLUS0.LST"));  // deleted at start-up; route 3 draws none
  EXPECT_EQ(demo.contents("IZVOR.SAV"), kept_grid);
}

TEST_F(Demo, TheDriverNoticesWhatTheSiblingsReport) {
  struct Case {
    const char* name;
    bool without_survey;
    const char* input;
    Names programs;
    const char* said;
  };
  const Case cases[] = {
      {"no survey file: GORVI.EXE leaves LOSE.AUX, the route stops", true, "2\n",
       {"TIVOR", "MELDOR", "TIVOR", "LANTERMO", "GORVI"}, "GORVI: survey file SURVEY.DAT not found"},
      {"route 3 on a fresh package: the domain files are missing", false, "3\n", {"TIVOR", "MELDOR", "MELDOR"},
       "MELDOR: domain files missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRun demo;
    if (c.without_survey) fs::remove(demo.work() / "SURVEY.DAT");
    const RunResult result = demo.run(c.input);
    ASSERT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(programs_that_ran(result.out), c.programs) << result.out;
    EXPECT_NE(result.out.find(c.said), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(demo.work() / "ILLUS0.LST"));
    EXPECT_FALSE(fs::exists(demo.work() / "DOMAIN.SAV"));
  }
}

// ---- the DOS demo

// Where the DOS demo's programs are: beside bin/, in dos-bin/; the host ones are links.
fs::path dos_demo_bin() { return fs::path(kDemoBin).parent_path() / "dos-bin"; }

// Each program line of a run trace: the program's name and whether it ran as a DOS
// program.
std::vector<std::pair<std::string, bool>> programs_in_trace(const std::string& trace) {
  static const std::regex kProgram(R"(^ *[0-9.]+ program  ([A-Z0-9]+\.EXE), )");
  std::vector<std::pair<std::string, bool>> programs;
  std::smatch match;
  for (const std::string& line : lines_of(trace))
    if (std::regex_search(line, match, kProgram))
      programs.emplace_back(match[1], line.find(", a DOS program): ") != std::string::npos);
  return programs;
}

// The same routes with the DOS programs as with the host ones: the same console bytes,
// the same files with the same bytes. Route 3 after route 2 has TIVOR.EXE bring back
// the kept domain. The trace shows that every program not linked to the host stand-in
// ran under the emulator.
TEST_F(Demo, TheDosProgramsDoWhatTheHostOnesDo) {
  if (!fs::is_directory(dos_demo_bin())) GTEST_SKIP() << "nasm was not found when the demo was built";
  if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not on PATH (scripts/ensure-packages.sh demo-dos installs it)";
  const std::vector<std::vector<std::string>> sequences = {{"1\nY\n"}, {"2\n", "3\n"}};
  for (const std::vector<std::string>& inputs : sequences) {
    DemoRun host, dos;
    for (std::size_t n = 0; n < inputs.size(); ++n) {
      SCOPED_TRACE("input " + visible(inputs[n]));
      const RunResult expected = host.run(inputs[n]);
      ASSERT_EQ(expected.exit_code, 0) << expected;
      RunOptions options = dos.options(inputs[n], dos_demo_bin());
      const fs::path trace = dos.scratch() / ("trace-" + std::to_string(n));
      options.env["KORVANEL_TRACE"] = trace.string();
      options.env["TMPDIR"] = dos.scratch().string();
      options.env["DISPLAY"] = ":97";  // a display that is not there: no window is tried
      options.env["KORVANEL_DOSBOX"] = std::nullopt;
      options.env["KORVANEL_DOSBOX_WINDOW"] = std::nullopt;
      options.env["KORVANEL_DOSBOX_CONF"] = std::nullopt;
      options.timeout = std::chrono::seconds(120);
      const RunResult actual = e2e::run(options);
      ASSERT_TRUE(actual.exited()) << actual;
      EXPECT_EQ(actual.exit_code, 0) << actual;
      EXPECT_TRUE(same_texts(lines_of(actual.out), lines_of(expected.out)));
      EXPECT_TRUE(actual.out == expected.out) << "the console bytes differ beyond the lines' texts";
      EXPECT_EQ(actual.err, expected.err);
      EXPECT_EQ(dos.files(), host.files());

      std::size_t dos_programs = 0;
      for (const auto& [name, ran_as_dos] : programs_in_trace(read_file(trace))) {
        EXPECT_EQ(ran_as_dos, !fs::is_symlink(dos_demo_bin() / name)) << name;
        dos_programs += ran_as_dos;
      }
      EXPECT_GT(dos_programs, 5u) << read_file(trace);
    }
  }
}

}  // namespace
}  // namespace e2e
