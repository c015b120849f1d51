// siblings: small stand-ins for the sibling programs of the package, enough for every
// route of korvanel to run end to end on the demo package (demo/package). One program
// is installed under every sibling's DOS name (bin/LANTERMO.EXE, bin/GORVI.EXE, ...);
// it takes its part from the last component of argv[0], upper-cased, and its
// two-digit number, if any, from argv[1].
//
// Each part does a little real work on the interchange files of the working directory
// and prints one line, "NAME: what it did", so that the console shows the chain the
// driver ran. The files that the driver tests are left exactly when the step worked:
//
//   LANTERMO  DOMAIN.AUX: the survey file, a turn of 30 degrees, scale 0.5, a pivot
//   GORVI     checks DOMAIN.AUX and its survey file; LOSE.AUX when they are unusable
//   BARDIX    IZVOR.AUX: a grid of 40 x 20 nodes, 10 units apart, with node codes
//   WELMONT   counts the boundary and inner nodes of IZVOR.AUX
//   KELB      counts the station notes DOC\*.BAY (route 1)
//   JORPEL    SLOJ.AUX (the layer) and CRTEZ.AUX (a station sketch) (route 1)
//   YANDER    TOPOGH.AUX; BRONSIL TOCKE.AUX
//   ZINFOL    first pass: TEZINE.AUX (starting weights) and LOSE.AUX, so the cycle
//             runs once more; next pass: REZUL.AUX and PRODAT.AUX
//   RAFTEL    takes over TRACON.AUX: REZUL.AUX (a summary) and SLOJ.AUX (route 2)
//   DOSKAL    CRTEZ.AUX from REZUL.AUX; PEMRUD CRTEZB.AUX from IZVOR.AUX
//   QUIMBATE  with -D: VIDEOXXX.AUX, a text picture of the grid with the tracer points,
//             which also says how many of the survey's points fell outside the grid
//   CAVEND    keeps DOMAIN.AUX, IZVOR.AUX and SLOJ.AUX as *.SAV, which the final wipe
//             of *.AUX spares, and leaves POLUPO.AUX
//   TIVOR 10  (at start-up) brings the *.SAV copies back as *.AUX, so that route 3
//             finds the domain of the last run
//   MELDOR, VERNO2, VERNO3, HOLTUR  print what they stand for
//
// Text files are written with CR LF line ends, as the DOS programs wrote them.
//
// demo/dos/ holds most of these parts again as real DOS programs, which do the same
// byte for byte; scripts/demo.sh dos runs the package with them.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The demo domain. The survey is drawn at twice the model's scale and turned 30
// degrees against the model's axes about a point near the middle of the grid.
constexpr const char* kMeasurementFile = "SURVEY.DAT";
constexpr double kTurnDegrees = 30.0;
constexpr double kScale = 0.5;
constexpr double kPivotX = 200.0, kPivotY = 100.0;
constexpr int kNodesX = 40, kNodesY = 20;
constexpr double kXMin = 0.0, kXMax = 390.0, kYMin = 0.0;

// The files of the domain that CAVEND.EXE keeps for a later route 3.
constexpr std::string_view kKeptFiles[] = {"DOMAIN", "IZVOR", "SLOJ"};

// ---------------------------------------------------------------- files

void say(const std::string& program, const std::string& text) {
  std::printf("%s: %s\n", program.c_str(), text.c_str());
}

std::string format(const char* pattern, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

bool exists(const std::string& name) {
  std::error_code error;
  return fs::is_regular_file(name, error);
}

// The lines of a text file without their line ends (CR LF or LF); nothing when the
// file cannot be read.
std::optional<Lines> read_lines(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  Lines lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void write_lines(const std::string& name, const Lines& lines) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
}

void touch(const std::string& name) { write_lines(name, {}); }

void copy_file(const std::string& from, const std::string& to) {
  // Removed first: MinGW's copy_file refuses to overwrite ("File exists").
  std::error_code ignored;
  fs::remove(to, ignored);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// DOS names are case-insensitive: the entry of `directory` whose name matches.
std::optional<fs::path> find_entry(const fs::path& directory, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error))
    if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
  return std::nullopt;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// ---------------------------------------------------------------- the grid

struct Grid {
  int nx = 0, ny = 0;
  double xmin = 0, xmax = 0, ymin = 0;
  Lines codes;  // one line of ny code digits for each node column i = 1..nx
};

std::optional<Grid> read_grid() {
  const std::optional<Lines> lines = read_lines("IZVOR.AUX");
  if (!lines || lines->size() < 2) return std::nullopt;
  Grid grid;
  int unused = 0;
  std::istringstream head((*lines)[0]);
  if (!(head >> grid.nx >> grid.ny >> unused >> grid.xmin >> grid.xmax >> grid.ymin)) return std::nullopt;
  if (grid.nx < 2 || grid.ny < 1) return std::nullopt;
  grid.codes.assign(lines->begin() + 2, lines->end());
  return grid;
}

// ---------------------------------------------------------------- tracer points

struct TracerPoint {
  double gx = 0, gy = 0, concentration = 0;
};

// The nearest node, halves away from zero, as the driver chose the points. (Taken from
// the six digits of TRACON.AUX, a coordinate just below a half can come out on the
// node beyond; a point so put outside the frame is listed but not drawn.)
int nearest_node(double coordinate) { return static_cast<int>(std::lround(coordinate)); }

// TRACON.AUX: one line of three 15-character fields for each point, in exponent form.
std::optional<std::vector<TracerPoint>> read_tracer_points() {
  const std::optional<Lines> lines = read_lines("TRACON.AUX");
  if (!lines) return std::nullopt;
  std::vector<TracerPoint> points;
  for (const std::string& line : *lines) {
    if (line.size() < 45) continue;
    auto field = [&](int n) { return std::strtod(line.substr(15 * n, 15).c_str(), nullptr); };
    points.push_back({field(0), field(1), field(2)});
  }
  return points;
}

// A point row of the survey, as the driver's import tells one: "S," or "B", any
// character but "C", and ",". (A row the import cannot read ends the run before the
// picture is drawn, so the rows that remain are rows the import skips.)
bool is_survey_point_row(std::string_view line) {
  return line.starts_with("S,") || (line.size() >= 3 && line[0] == 'B' && line[1] != 'C' && line[2] == ',');
}

// How many points the import read from the survey that DOMAIN.AUX names: the point
// rows among the lines after the heading, at most 100 in the first 1001 lines; nothing
// when the survey cannot be found.
std::optional<std::size_t> count_survey_points() {
  const std::optional<Lines> domain = read_lines("DOMAIN.AUX");
  if (!domain || domain->empty()) return std::nullopt;
  const std::string survey = trimmed(std::string_view((*domain)[0]).substr(0, 30));
  if (survey.empty()) return std::nullopt;
  const std::optional<fs::path> file = find_entry(".", survey);
  if (!file) return std::nullopt;
  const std::optional<Lines> lines = read_lines(file->string());
  if (!lines) return std::nullopt;
  constexpr std::size_t kLinesExamined = 1000, kMostPoints = 100;
  std::size_t points = 0;
  for (std::size_t n = 1; n < lines->size() && n <= kLinesExamined && points < kMostPoints; ++n)
    points += is_survey_point_row((*lines)[n]);
  return points;
}

// "4 of the 10 survey points fell outside the grid" when the import left some out of
// TRACON.AUX, otherwise nothing: the driver itself says it only in its trace.
std::string outside_note(std::size_t inside, std::optional<std::size_t> survey_points) {
  if (!survey_points || *survey_points <= inside) return {};
  return format("%zu of the %zu survey points fell outside the grid", *survey_points - inside, *survey_points);
}

// The mark of the n-th point (n from 1) in the picture.
char point_mark(std::size_t n) {
  static constexpr std::string_view kMarks = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return n <= kMarks.size() ? kMarks[n - 1] : '#';
}

// A picture of the grid frame, one character per node (per block of nodes when the
// grid is larger than a screen), y upwards, every tracer point marked at its nearest
// node, and a legend of the points.
Lines draw_picture(const Grid& grid, const std::vector<TracerPoint>& points,
                   std::optional<std::size_t> survey_points) {
  const int step_x = (grid.nx + 69) / 70, step_y = (grid.ny + 39) / 40;
  const int columns = (grid.nx + step_x - 1) / step_x, rows = (grid.ny + step_y - 1) / step_y;
  std::vector<std::string> cells(rows, std::string(columns, '.'));
  std::vector<bool> drawn(points.size());
  bool shared = false;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int i = nearest_node(points[k].gx), j = nearest_node(points[k].gy);
    if (i < 1 || i > grid.nx || j < 1 || j > grid.ny) continue;
    drawn[k] = true;
    char& cell = cells[(j - 1) / step_y][(i - 1) / step_x];
    shared = shared || cell != '.';
    cell = cell == '.' ? point_mark(k + 1) : '*';
  }

  Lines picture = {"KORVANEL DEMO - TRACER POINTS ON THE MODEL GRID",
                   format("grid of %d x %d nodes from (%g, %g), cell %g; y upwards", grid.nx, grid.ny, grid.xmin,
                          grid.ymin, (grid.xmax - grid.xmin) / (grid.nx - 1)),
                   ""};
  if (step_x > 1 || step_y > 1)
    picture.push_back(format("one character stands for %d x %d nodes", step_x, step_y));
  const std::string border = "    +" + std::string(columns, '-') + "+";
  picture.push_back(border);
  for (int row = rows - 1; row >= 0; --row)
    picture.push_back(format("%3d |", row * step_y + 1) + cells[row] + "|");
  picture.push_back(border);
  std::string axis(columns + 6, ' ');
  for (int i = 1; i <= grid.nx; i += (i == 1 ? 9 : 10)) {
    const std::string label = std::to_string(i);
    const std::size_t at = 5 + (i - 1) / step_x;
    if (at + label.size() <= axis.size()) axis.replace(at, label.size(), label);
  }
  picture.push_back(axis);
  picture.push_back("");
  if (const std::string outside = outside_note(points.size(), survey_points); !outside.empty())
    picture.push_back(outside + " and are not drawn.");
  picture.push_back(format("%zu tracer points inside the frame:", points.size()));
  picture.push_back(" mark   grid x   grid y    node     concentration");
  for (std::size_t k = 0; k < points.size(); ++k) {
    const TracerPoint& p = points[k];
    picture.push_back(format("   %c  %7.2f  %7.2f   (%2d,%2d)   %.6g", point_mark(k + 1), p.gx, p.gy,
                             nearest_node(p.gx), nearest_node(p.gy), p.concentration) +
                      (drawn[k] ? "" : "   (not drawn: its node is off the frame)"));
  }
  if (shared) picture.push_back("(* marks a place shared by several points)");
  return picture;
}

// ---------------------------------------------------------------- the programs

// Each part gets its own name (for its console line) and its argument, "" when none.
using Program = void (*)(const std::string& name, const std::string& argument);

void tivor(const std::string& name, const std::string& number) {
  if (number != "10") {
    say(name, "new domain begun");
    return;
  }
  std::string restored;
  for (std::string_view base : kKeptFiles) {
    const std::string kept = std::string(base) + ".SAV";
    if (!exists(kept)) continue;
    copy_file(kept, std::string(base) + ".AUX");
    restored.append(" ").append(base).append(".AUX");
  }
  say(name, restored.empty() ? "no domain kept from an earlier run" : "domain of the last run restored:" + restored);
}

void meldor(const std::string& name, const std::string& number) {
  static const std::map<std::string, std::string> kMessages = {
      {"01", "korvanel demo package ready"},
      {"02", "station notes listed; the domain comes next"},
      {"03", "computation finished"},
      {"04", "computing again on the domain of the last run"},
      {"05", "domain files missing: build a domain with route 1 or 2 first"},
      {"07", "picture kept in ILLUS0.LST"},
  };
  const auto message = kMessages.find(number);
  say(name, message != kMessages.end() ? message->second : "message " + number);
}

void lantermo(const std::string& name, const std::string&) {
  const double turn = kTurnDegrees * std::acos(-1.0) / 180.0;
  write_lines("DOMAIN.AUX", {kMeasurementFile,
                             format("%d %d %.7f %.7f %.7f", kNodesX, kNodesY, std::cos(turn), std::sin(turn), kScale),
                             format("%.1f 0.0 %.1f", kPivotX, kPivotY)});
  say(name, format("DOMAIN.AUX: survey %s, turn %g degrees, scale %g, pivot (%g, %g)", kMeasurementFile,
                   kTurnDegrees, kScale, kPivotX, kPivotY));
}

// Leaves LOSE.AUX, the package's failure marker, with the reason on the console.
void fail(const std::string& name, const std::string& reason) {
  touch("LOSE.AUX");
  say(name, reason + " - LOSE.AUX left");
}

void gorvi(const std::string& name, const std::string&) {
  const std::optional<Lines> domain = read_lines("DOMAIN.AUX");
  if (!domain || domain->size() < 3) return fail(name, "DOMAIN.AUX incomplete");
  const std::string survey = trimmed(std::string_view((*domain)[0]).substr(0, 30));
  if (!find_entry(".", survey)) return fail(name, "survey file " + survey + " not found");
  int first = 0, second = 0;
  double c = 0, s = 0, f = 0;
  std::istringstream record((*domain)[1]);
  if (!(record >> first >> second >> c >> s >> f)) return fail(name, "DOMAIN.AUX record 2 unreadable");
  if (std::abs(c * c + s * s - 1.0) > 1e-4) return fail(name, "the turn is not a rotation");
  if (f <= 0) return fail(name, "the scale is not positive");
  say(name, "domain checked, survey file " + survey + " present");
}

void bardix(const std::string& name, const std::string&) {
  // Nodes on the grid's frame get code 2, the nodes inside code 1.
  Lines lines = {format("%d %d 1 %.1f %.1f %.1f", kNodesX, kNodesY, kXMin, kXMax, kYMin), "1"};
  for (int i = 1; i <= kNodesX; ++i) {
    std::string codes;
    for (int j = 1; j <= kNodesY; ++j)
      codes += (i == 1 || i == kNodesX || j == 1 || j == kNodesY) ? '2' : '1';
    lines.push_back(codes);
  }
  write_lines("IZVOR.AUX", lines);
  say(name, format("IZVOR.AUX: grid of %d x %d nodes", kNodesX, kNodesY));
}

void welmont(const std::string& name, const std::string&) {
  const std::optional<Grid> grid = read_grid();
  if (!grid) return say(name, "no grid in IZVOR.AUX");
  int boundary = 0, inner = 0;
  for (const std::string& column : grid->codes) {
    boundary += static_cast<int>(std::count(column.begin(), column.end(), '2'));
    inner += static_cast<int>(std::count(column.begin(), column.end(), '1'));
  }
  say(name, format("%d boundary nodes, %d inner nodes", boundary, inner));
}

void kelb(const std::string& name, const std::string&) {
  int notes = 0;
  if (const std::optional<fs::path> doc = find_entry(".", "DOC")) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(*doc, error))
      if (upper(entry.path().extension().string()) == ".BAY") ++notes;
  }
  say(name, format("%d station notes in DOC", notes));
}

void jorpel(const std::string& name, const std::string&) {
  const std::optional<Grid> grid = read_grid();
  if (!grid) return fail(name, "no grid in IZVOR.AUX");
  write_lines("SLOJ.AUX", {"1", format("layer 1: %d x %d nodes, thickness 10.0", grid->nx, grid->ny)});
  write_lines("CRTEZ.AUX", {format("station sketch: %d x %d nodes", grid->nx, grid->ny)});
  say(name, "SLOJ.AUX: one layer; CRTEZ.AUX: station sketch");
}

void yander(const std::string& name, const std::string&) {
  const std::optional<Grid> grid = read_grid();
  if (!grid) return say(name, "no grid in IZVOR.AUX");
  write_lines("TOPOGH.AUX", {format("%d %d 100.0", grid->nx, grid->ny)});
  say(name, format("TOPOGH.AUX: level ground over %d x %d nodes", grid->nx, grid->ny));
}

void bronsil(const std::string& name, const std::string&) {
  const std::optional<Lines> topography = read_lines("TOPOGH.AUX");
  int nx = 0, ny = 0;
  if (!topography || topography->empty() || !(std::istringstream((*topography)[0]) >> nx >> ny))
    return say(name, "no TOPOGH.AUX");
  write_lines("TOCKE.AUX", {std::to_string(nx * ny)});
  say(name, format("TOCKE.AUX: %d computation points", nx * ny));
}

// The cycle of the package repeats while ZINFOL.EXE leaves LOSE.AUX. Here the first
// pass only sets up starting weights in TEZINE.AUX, a file the repeat leaves alone
// and every run's final wipe removes, and asks for one more pass.
void zinfol(const std::string& name, const std::string&) {
  if (!exists("TEZINE.AUX")) {
    write_lines("TEZINE.AUX", {"1.0"});
    touch("LOSE.AUX");
    say(name, "pass 1: starting weights in TEZINE.AUX, not converged - LOSE.AUX left, one more pass");
    return;
  }
  write_lines("REZUL.AUX", {"converged after 2 passes"});
  write_lines("PRODAT.AUX", {"1"});
  say(name, "pass 2: converged; REZUL.AUX and PRODAT.AUX written");
}

void raftel(const std::string& name, const std::string&) {
  const std::optional<std::vector<TracerPoint>> points = read_tracer_points();
  if (!points || points->empty()) return say(name, "no tracer points in TRACON.AUX");
  double low = points->front().concentration, high = low;
  Lines layer = {"tracer layer"};
  for (const TracerPoint& p : *points) {
    low = std::min(low, p.concentration);
    high = std::max(high, p.concentration);
    layer.push_back(format("%d %d %.6g", nearest_node(p.gx), nearest_node(p.gy), p.concentration));
  }
  write_lines("REZUL.AUX", {format("%zu tracer points, concentration %g to %g", points->size(), low, high)});
  write_lines("SLOJ.AUX", layer);
  say(name, format("%zu tracer points taken over, concentration %g to %g", points->size(), low, high));
}

void doskal(const std::string& name, const std::string&) {
  const std::optional<Lines> results = read_lines("REZUL.AUX");
  if (!results || results->empty()) return say(name, "no REZUL.AUX to draw");
  write_lines("CRTEZ.AUX", {"drawing of: " + results->front()});
  say(name, "CRTEZ.AUX: drawing of the results");
}

void pemrud(const std::string& name, const std::string&) {
  const std::optional<Grid> grid = read_grid();
  if (!grid) return say(name, "no grid in IZVOR.AUX");
  write_lines("CRTEZB.AUX", {format("frame of %d x %d nodes", grid->nx, grid->ny)});
  say(name, "CRTEZB.AUX: drawing of the grid frame");
}

// The display programs show a drawing; here, its first line.
void show(const std::string& name, const std::string& file) {
  const std::optional<Lines> drawing = read_lines(file);
  say(name, drawing && !drawing->empty() ? "showing " + file + " - " + drawing->front() : "nothing to show");
}
void verno2(const std::string& name, const std::string&) { show(name, "CRTEZ.AUX"); }
void verno3(const std::string& name, const std::string&) { show(name, "CRTEZB.AUX"); }

void quimbate(const std::string& name, const std::string& option) {
  if (upper(option) != "-D") return say(name, "picture device ready");
  const std::optional<Grid> grid = read_grid();
  const std::optional<std::vector<TracerPoint>> points = read_tracer_points();
  if (!grid || !points) return say(name, "no grid or no tracer points - no picture");
  const std::optional<std::size_t> survey_points = count_survey_points();
  write_lines("VIDEOXXX.AUX", draw_picture(*grid, *points, survey_points));
  const std::string outside = outside_note(points->size(), survey_points);
  say(name, format("VIDEOXXX.AUX: picture of %zu tracer points", points->size()) + (outside.empty() ? "" : "; " + outside));
}

void cavend(const std::string& name, const std::string&) {
  std::string kept;
  for (std::string_view base : kKeptFiles) {
    const std::string file = std::string(base) + ".AUX";
    if (!exists(file)) continue;
    copy_file(file, std::string(base) + ".SAV");
    kept.append(" ").append(base).append(".SAV");
  }
  touch("POLUPO.AUX");
  say(name, kept.empty() ? "no domain to keep" : "domain kept for route 3:" + kept);
}

void holtur(const std::string& name, const std::string&) { say(name, "run complete"); }

const std::map<std::string, Program>& programs() {
  static const std::map<std::string, Program> kPrograms = {
      {"TIVOR", tivor},     {"MELDOR", meldor}, {"LANTERMO", lantermo}, {"GORVI", gorvi},
      {"BARDIX", bardix},   {"WELMONT", welmont}, {"KELB", kelb},     {"JORPEL", jorpel},
      {"YANDER", yander},   {"BRONSIL", bronsil}, {"ZINFOL", zinfol}, {"RAFTEL", raftel},
      {"DOSKAL", doskal},   {"PEMRUD", pemrud}, {"VERNO2", verno2},   {"VERNO3", verno3},
      {"QUIMBATE", quimbate}, {"CAVEND", cavend}, {"HOLTUR", holtur},
  };
  return kPrograms;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = upper(fs::path(argc > 0 ? argv[0] : "").filename().string());
  if (name.size() > 4 && name.ends_with(".EXE")) name.resize(name.size() - 4);
  const auto program = programs().find(name);
  if (program == programs().end()) {
    std::fprintf(stderr, "siblings: started as %s; install it under a sibling program's name\n", name.c_str());
    return 2;
  }
  try {
    program->second(name, argc > 1 ? argv[1] : "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
    return 1;
  }
  return 0;
}
