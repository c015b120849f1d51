// The DOS bridge of a Windows build, until its Windows files are written: a DOS program
// is recognised as everywhere (dos_program.h) and refused with a message that says why,
// so that a route stops where it would have run one, as when no emulator is found.
#include <windows.h>

#include <string>

#include "dosbox/dos_session.h"
#include "dosbox/session/session_files.h"
#include "process/command_streams.h"

extern char** _environ;

namespace dosbox {
namespace fs = std::filesystem;

DosSession::DosSession(EmulatorSettings settings, bool offered)
    : settings_(std::move(settings)), offered_(offered), clock_(real_clock()) {}

DosSession::~DosSession() = default;

int DosSession::run(const fs::path& program, std::string_view command_word, std::string_view,
                    const process::CommandStreams& streams, std::string* not_run) {
  if (not_run) *not_run = "no DOS bridge in this build";
  return process::fail(streams, std::string(command_word) + ": " + program.filename().string() +
                                    " is a DOS program; DOS programs need the Windows DOSBox bridge, which this "
                                    "build does not have yet\n");
}

bool DosSession::make_ready() { return false; }

std::string first_bytes_of(const fs::path& file, std::size_t count) {
  const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "";
  std::string bytes(count, '\0');
  DWORD got = 0;
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::ReadFile(handle, bytes.data(), static_cast<DWORD>(count), &got, nullptr))
    got = 0;
  ::CloseHandle(handle);
  bytes.resize(got);
  return bytes;
}

std::vector<std::string> this_process_environment() {
  std::vector<std::string> environment;
  for (char** entry = _environ; entry && *entry; ++entry) environment.emplace_back(*entry);
  return environment;
}

}  // namespace dosbox
