// Which trace files are refused, and the reason given, for names whose way leads
// through a link: the system's own (/dev/stderr) and a folder linked to the working
// directory. (The end-to-end tests go through every other kind, with the driver.)
#include "driver/trace_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/scratch_directory.h"

namespace korvanel {
namespace {

namespace fs = std::filesystem;

class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

std::string refusal(const std::string& path) {
  std::string reason;
  std::ostringstream warnings;
  const auto file = TraceFile::open(path, reason, warnings);
  return file ? "taken" : reason;
}

TEST(TraceFile, TheReasonForANameThatLeadsThroughALink) {
  const testing::ScratchFolder scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / "DOC");
  fs::create_directory_symlink(work, scratch.path() / "alias");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const InFolder in_work(work);
  // The standard error output as a pipe: /dev/stderr leads to /proc/self/fd/2, whose
  // link names "pipe:[...]", no file.
  EXPECT_EQ(refusal("/proc/self/fd/" + std::to_string(ends[1])), "a pipe, not a regular file");
  EXPECT_EQ(refusal((scratch.path() / "alias" / "TRACE.LOG").string()), "a link into the working directory");
  EXPECT_EQ(refusal((scratch.path() / "alias" / "DOC" / "TRACE.LOG").string()), "a link into the working directory");
  EXPECT_EQ(refusal("TRACE.LOG"), "in the working directory");
  EXPECT_EQ(refusal("DOC/../TRACE.LOG"), "in the working directory");
  EXPECT_EQ(refusal((scratch.path() / "trace.log").string()), "taken");
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace korvanel
