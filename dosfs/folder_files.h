// Opening the files that the driver and the interpreter read or write themselves, so
// that what stands in the folder under a file's name cannot make a run hang, read for
// ever or write outside the folder.
//
// Reading follows links and opens only a regular file: a FIFO would wait for a writer
// for ever and a device such as /dev/zero never ends. The open itself never waits.
//
// Writing rewrites a regular file from its start (or appends to it) and creates a
// regular file where the name is absent. Nothing else is opened for writing: not a
// link that leads out of the folder or to nothing, not a FIFO, a device or a folder,
// and no name whose folder part leads out of the working directory through a link.
// A link that stays within the folder is followed. DOS had no links: such a name is
// one the program cannot write, and it says so as for any other file it cannot open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dosfs/file_identity.h"

namespace dosfs {

struct ReadOpen {
  int fd = -1;           // open for reading, close-on-exec; -1 when refused
  bool missing = false;  // no entry of that name at all (a broken link is an entry)
};
ReadOpen open_regular_for_reading(const std::filesystem::path& path);

// Where writing or creating `path` would land once every link is followed; nullopt
// (errno set) when nowhere, or when a name within the folder leads out of it.
std::optional<std::filesystem::path> write_landing(const std::filesystem::path& path);

// -1 when refused or when the operating system refused (errno is set).
int open_regular_for_writing(const std::filesystem::path& path, bool append);

// A file of the driver's own that must lie outside the working directory (the run
// trace): a regular file there, emptied, or a new one, open for writing, close-on-exec
// and never the process's controlling terminal. The working directory is told by the
// folders themselves rather than by their names, so that no "..", symbolic link or
// bind mount on the way leads into it; each link is followed to the folder that holds
// the file's last name, the open itself follows none and never waits.
struct OutsideOpen {
  enum class Refusal {
    None,                      // open: `fd`
    Failed,                    // the system refused: `error` is its errno
    InWorkingDirectory,        // the name itself lies in the working directory
    LinkIntoWorkingDirectory,  // a link on the way leads into it
    NotRegularFile,            // `kind` stands there
  };
  int fd = -1;
  Refusal refusal = Refusal::Failed;
  int error = 0;
  EntryKind kind = EntryKind::Other;
  // NotRegularFile reached through a link of the system's own that names no file (the
  // /proc/self/fd/2 of a /dev/stderr that is a pipe): `kind` is what it leads to.
  bool unnamed = false;
};
OutsideOpen open_outside_working_directory(const std::string& path);

}  // namespace dosfs
