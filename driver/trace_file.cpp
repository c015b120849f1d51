#include "driver/trace_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "dosfs/file_descriptors.h"
#include "dosfs/folder_files.h"
#include "driver/trace_signals.h"

namespace korvanel {
namespace {

std::string not_a_regular_file(dosfs::EntryKind kind) {
  using dosfs::EntryKind;
  const char* what = kind == EntryKind::Folder      ? "a folder"
                     : kind == EntryKind::NamedPipe ? "a named pipe"
                     : kind == EntryKind::Device    ? "a device"
                     : kind == EntryKind::Socket    ? "a socket"
                     : kind == EntryKind::Link      ? "a symbolic link"
                                                    : "something";
  return std::string(what) + ", not a regular file";
}

std::string refusal_reason(const dosfs::OutsideOpen& opened) {
  using Refusal = dosfs::OutsideOpen::Refusal;
  switch (opened.refusal) {
    case Refusal::InWorkingDirectory: return "in the working directory";
    case Refusal::LinkIntoWorkingDirectory: return "a link into the working directory";
    case Refusal::NotRegularFile:
      if (opened.unnamed && opened.kind == dosfs::EntryKind::NamedPipe) return "a pipe, not a regular file";
      return not_a_regular_file(opened.kind);
    default: return std::strerror(opened.error);
  }
}

}  // namespace

std::string trace_file_warning(std::string_view path, std::string_view reason) {
  return "korvanel: cannot write the trace file " + std::string(path) + " (" + std::string(reason) +
         "); the run goes on without a trace\n";
}

std::unique_ptr<TraceFile> TraceFile::open(const std::string& path, std::string& reason,
                                           std::ostream& warnings) {
  const dosfs::OutsideOpen opened = dosfs::open_outside_working_directory(path);
  if (opened.refusal != dosfs::OutsideOpen::Refusal::None) {
    reason = refusal_reason(opened);
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(opened.fd, path, warnings));
}

TraceFile::~TraceFile() { dosfs::close_file(descriptor_); }

void TraceFile::write_line(std::string_view line) {
  if (failed_) return;
  std::string bytes(line);
  bytes += '\n';
  // The exit line of a signal (trace_signals.h) comes after this line, not inside it.
  if (write_holding_ending_signals(descriptor_, bytes)) return;
  failed_ = true;
  warnings_ << trace_file_warning(path_, errno != 0 ? std::strerror(errno) : "nothing written") << std::flush;
}

}  // namespace korvanel
