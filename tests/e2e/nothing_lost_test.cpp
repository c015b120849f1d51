// Every route over a working directory that holds a few hundred files of the user's
// own: exactly the files that the steps name are deleted or renamed (every interchange
// file of the working directory itself by the wipes, ILLUS0.LST at start-up, route 3's
// eleven result files), and everything else, in the working directory and in its
// sub-folders, stays as it was, byte for byte and with its time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/e2e/driver_fixture.h"

namespace e2e {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A name of DOS's 8.3 shape: one to eight characters, optionally a dot and one to three
// more, each printable and no blank. The marks DOS keeps out of names count too
// (a+b.aux): a DOS program can make such a name through the emulator, and DOS's
// wildcard takes it as any other. Case does not count.
bool has_dos_shape(const std::string& name) {
  const auto allowed = [](char c) { return c > ' ' && c <= '~' && c != '.' && c != '/'; };
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  return std::all_of(base.begin(), base.end(), allowed) && std::all_of(extension.begin(), extension.end(), allowed);
}

// What a wipe ("DEL *.AUX") deletes: a regular file of the working directory itself
// (a symlink counts as what it points to; the link goes, its target stays) whose name,
// of DOS's shape, has the extension AUX.
bool wiped(const fs::path& work, const std::string& path) {
  std::error_code error;
  // Every entry but a folder (or a link to one) is a file to DEL: a dangling link too.
  return path.find('/') == std::string::npos && has_dos_shape(path) && upper(path).ends_with(".AUX") &&
         !fs::is_directory(work / path, error);
}

bool is_standin_state(const std::string& path) {
  return path == "standin.scn" || path == "standin.calls" || path == "standin.log";
}

const char* const kMeasurements = "measured 12 May\nS,1,1,5\nBW,3.5 2.25 100\nS,12.5,3,0.25\n";

// The user's files: a few hundred of every kind a working directory collects.
void fill_with_users_files(DriverRun& run) {
  const auto numbered = [](const char* pattern, int i) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, i);
    return std::string(name);
  };
  for (int i = 0; i < 100; ++i) run.put(numbered("note%03d.txt", i), "note " + std::to_string(i) + "\r\n");
  for (int i = 0; i < 40; ++i) run.put(numbered("DATA%02d.DAT", i), std::string(static_cast<std::size_t>(i) * 37, 'd'));
  for (int i = 0; i < 20; ++i) {
    run.put(numbered("run%02d.aux.bak", i), "backup");
    run.put(numbered("long name %02d.aux", i), "not a DOS name: blanks");
    run.put(numbered("results%02d.backup.aux", i), "not a DOS name: two dots");
    run.put(numbered("toolongname%02d.aux", i), "not a DOS name: too long");
    run.put(numbered("KEEP%02d.AUX", i), "a DOS name: wiped");
    run.put(numbered("tmp%02d.aux", i), "a DOS name in lower case: wiped");
    run.put(numbered("Mixed%02d.Aux", i), "a DOS name in mixed case: wiped");
    run.put(numbered("DOC/PAGE%02d.BAY", i), "listed, never deleted");
    run.put(numbered("sub/deeper/R%02d.AUX", i), "in a sub-folder");
  }
  for (const char* name : {"lose.aux", "Notes.Aux", "A~1.AUX", "$TMP.AUX", "X-Y_Z.AUX", "(1).aux", "NOEXT"}) {
    run.put(name, name);
  }
  for (const char* name : {".hidden.aux", "a+b.aux", "a;b.aux", "a b.aux", "x.auxx", "y.au", "aux", ".AUX",
                           "DOC/INSIDE.AUX", "sub/NOTE.AUX", "Archive/2023/RESULT.AUX", "FOLDER.AUX/f.txt",
                           "sub/target.dat", "illus0.lst.old", "INPUT.BAU.keep"}) {
    run.put(name, name);
  }
  // The start-up's files from an earlier run, in the spellings a user leaves.
  run.put("illus0.lst", "last run's picture");
  run.put("Input.Bau", "route 3 deletes this one");
  run.put("readonly.txt", "read-only");
  fs::permissions(run.work() / "readonly.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  run.put("MEASURED.DAT", kMeasurements);
  fs::permissions(run.work() / "MEASURED.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("note000.txt", run.work() / "shortcut.lnk");
  fs::create_symlink("sub/target.dat", run.work() / "POINTER.AUX");  // the link is wiped
  fs::create_symlink("nowhere", run.work() / "DANGLE.AUX");          // wiped as well
  fs::create_symlink("sub", run.work() / "DIRLINK.AUX");             // a folder
}

struct RouteRun {
  const char* name;
  std::string input;
  std::string scenario;
  std::vector<std::string> domain;   // interchange files present before the run
  std::vector<std::string> deleted;  // what the route deletes beyond the wipes and start-up
  std::string out;                   // the console after the route prompt
  std::string picture;               // ILLUS0.LST afterwards; empty: none
};

std::vector<RouteRun> route_runs() {
  const std::string results =
      "DOSKAL.EXE * touch CRTEZ.AUX\nPEMRUD.EXE * touch CRTEZB.AUX\nCAVEND.EXE * touch POLUPO.AUX\n";
  return {
      {"route 1, the cycle repeating once", "1\nY\n",
       "LANTERMO.EXE * touch DOMAIN.AUX\nZINFOL.EXE 1 touch LOSE.AUX\n" + results, {}, {},
       "Do you wish to continue the processing? (Y/N): ", ""},
      {"route 2 through to ILLUS0.LST", "2\n",
       unit_grid_scenario("MEASURED.DAT") + "RAFTEL.EXE * touch REZUL.AUX\nQUIMBATE.EXE 2 write VIDEOXXX.AUX the picture\n" + results,
       {}, {}, "", "the picture\r\n"},
      {"route 3 with its domain files", "3\n", results,
       {"DOMAIN.AUX", "IZVOR.AUX", "SLOJ.AUX", "TOPOGH.AUX", "AIRFLUX.AUX", "TEZINE.AUX", "REZUL.AUX", "TOCKE.AUX",
        "LEGEND.AUX", "CRTEZB.AUX", "REZUL0.AUX", "REZUL1.AUX", "INFORM5.AUX"},
       {"Input.Bau"}, "", ""},
  };
}

TEST(NothingLost, EveryRouteDeletesExactlyTheFilesItsStepsName) {
  for (const RouteRun& route : route_runs()) {
    SCOPED_TRACE(route.name);
    DriverRun run;
    fill_with_users_files(run);
    for (const std::string& name : route.domain) run.put(name, "domain file " + name);
    run.scenario(route.scenario);
    const TreeSnapshot before = snapshot_tree(run.work());
    ASSERT_GT(before.size(), 300u);

    TreeSnapshot expected = before;
    std::erase_if(expected, [&](const auto& entry) {
      const std::string& path = entry.first;
      return is_standin_state(path) || wiped(run.work(), path) || path == "illus0.lst" ||
             std::find(route.deleted.begin(), route.deleted.end(), path) != route.deleted.end();
    });

    const RunResult result = run.run(route.input);
    ASSERT_TRUE(result.exited()) << result;
    ASSERT_EQ(result.exit_code, 0) << result;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(visible(result.out), visible(prompt_output() + route.out));
    const Texts commands = run.commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), kWipe);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "  HOLTUR.EXE    "), 1) << "the route ran to its end";

    TreeSnapshot after = snapshot_tree(run.work());
    std::erase_if(after, [](const auto& entry) { return is_standin_state(entry.first); });
    if (!route.picture.empty()) {
      ASSERT_TRUE(after.count("ILLUS0.LST")) << "no ILLUS0.LST";
      EXPECT_EQ(after.at("ILLUS0.LST").bytes, route.picture);
      after.erase("ILLUS0.LST");
    }
    EXPECT_TRUE(same_texts(tree_differences(expected, after), {}));
    // The measurement file above all: its bytes, its time stamp and its read-only mode.
    EXPECT_TRUE(after.count("MEASURED.DAT") && after.at("MEASURED.DAT") == before.at("MEASURED.DAT"));
    // The links' targets stay where a wiped link pointed.
    EXPECT_EQ(run.contents("sub/target.dat"), "sub/target.dat");
  }
}

}  // namespace
}  // namespace e2e
