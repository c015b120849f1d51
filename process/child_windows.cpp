// Children on Windows: CreateProcessW with a command line quoted so that the child's
// CommandLineToArgvW (or its C run-time) gives back the argv asked for; the standard
// streams as the only handles it inherits; each child in the job that ends with this
// process. An exit code of STATUS_CONTROL_C_EXIT is a child ended by Ctrl-C.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "process/child.h"
#include "process/exit_word.h"
#include "process/process.h"
#include "process/windows_children.h"

namespace process {
namespace {

constexpr DWORD kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(), size);
  return converted;
}

int errno_of_last_error() {
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
  }
}

bool ends_with(const std::wstring& name, const wchar_t* ending) {
  const std::wstring tail(ending);
  return name.size() >= tail.size() &&
         ::CompareStringOrdinal(name.data() + name.size() - tail.size(), static_cast<int>(tail.size()), tail.data(),
                                static_cast<int>(tail.size()), TRUE) == CSTR_EQUAL;
}

std::mutex children_lock;
std::map<DWORD, HANDLE>& children() {
  static std::map<DWORD, HANDLE> handles;
  return handles;
}

// One argument as the C run-time's parser reads it back: in quotes when it has a blank
// or a quote or is empty, each quote escaped, the backslashes before a quote doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring command_line(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    append_quoted(line, wide(argument));
  }
  return line;
}

// "NAME=value" entries as an environment block: each ended by a nul, the block by one more.
std::wstring environment_block(const std::vector<std::string>& entries) {
  std::wstring block;
  for (const std::string& entry : entries) {
    block += wide(entry);
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// An inheritable duplicate of the handle under descriptor `fd`; null when it has none.
HANDLE inheritable(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

int exit_word_of(DWORD code) {
  if (code == kControlCExit) return exit_word(HowEnded::by_ctrl_c, 2);  // SIGINT's number, as on POSIX
  // An NTSTATUS error (an access violation, say) is the end by a fault, not an exit code.
  if ((code & 0xF0000000u) == 0xC0000000u) return exit_word(HowEnded::by_signal, static_cast<int>(code & 0xFF));
  return exit_word(HowEnded::normally, static_cast<int>(code & 0xFF));
}

HANDLE take_handle(DWORD pid) {
  const std::lock_guard<std::mutex> hold(children_lock);
  const auto found = children().find(pid);
  if (found == children().end()) return nullptr;
  const HANDLE handle = found->second;
  children().erase(found);
  return handle;
}

}  // namespace

namespace windows {

HANDLE children_job() {
  static const HANDLE job = [] {
    const HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
    if (!made) return HANDLE{nullptr};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

HANDLE child_handle(DWORD pid) {
  const std::lock_guard<std::mutex> hold(children_lock);
  const auto found = children().find(pid);
  return found == children().end() ? nullptr : found->second;
}

void end_all_children() {
  if (const HANDLE job = children_job()) ::TerminateJobObject(job, kControlCExit);
  const std::lock_guard<std::mutex> hold(children_lock);
  for (const auto& [pid, handle] : children()) ::TerminateProcess(handle, kControlCExit);
}

}  // namespace windows

std::optional<Child> Child::start(const ChildCommand& command) {
  std::fflush(nullptr);  // what this process wrote comes first
  HANDLE streams[3] = {inheritable(command.input_fd), inheritable(command.output_fd), inheritable(command.error_fd)};
  const auto close_streams = [&streams] {
    for (HANDLE& stream : streams) {
      if (stream) ::CloseHandle(stream);
      stream = nullptr;
    }
  };

  // Only the three streams are inherited, whatever else this process has open.
  HANDLE listed[3];
  DWORD count = 0;
  for (HANDLE stream : streams) {
    bool seen = stream == nullptr;
    for (DWORD i = 0; i < count; ++i) seen = seen || listed[i] == stream;
    if (!seen) listed[count++] = stream;
  }
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attribute_bytes(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_bytes.data());
  const bool have_list = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                         (count == 0 || ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                                    listed, count * sizeof(HANDLE), nullptr, nullptr));

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams[0];
  startup.StartupInfo.hStdOutput = streams[1];
  startup.StartupInfo.hStdError = streams[2];
  if (have_list) startup.lpAttributeList = attributes;

  const std::wstring program = wide(command.program);
  std::wstring line = command_line(command.argv);
  std::wstring environment;
  if (command.environment) environment = environment_block(*command.environment);
  const std::wstring folder = wide(command.working_directory);
  // Suspended until it is in the job, so that nothing it starts escapes it.
  const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0);
  PROCESS_INFORMATION started{};
  const BOOL made = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                     command.environment ? environment.data() : nullptr,
                                     folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  const int error = made ? 0 : errno_of_last_error();
  if (have_list) ::DeleteProcThreadAttributeList(attributes);
  close_streams();
  if (!made) {
    errno = error;
    return std::nullopt;
  }
  if (const HANDLE job = windows::children_job()) ::AssignProcessToJobObject(job, started.hProcess);
  ::ResumeThread(started.hThread);
  ::CloseHandle(started.hThread);
  {
    const std::lock_guard<std::mutex> hold(children_lock);
    children()[started.dwProcessId] = started.hProcess;
  }
  // Every child is in the job already, which is what a process group of its own gives
  // on POSIX: whatever it starts goes with it.
  return Child(static_cast<pid_t>(started.dwProcessId), command.own_process_group);
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), own_group_(std::exchange(other.own_group_, false)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, 0);
    own_group_ = std::exchange(other.own_group_, false);
  }
  return *this;
}

// Windows has no signals to send: the child is ended as the signal would end it, by
// Ctrl-C's own exit code for SIGINT, else with 128 and the signal's number.
void Child::signal(int sig) const {
  if (pid_ == 0) return;
  if (const HANDLE handle = windows::child_handle(static_cast<DWORD>(pid_)))
    ::TerminateProcess(handle, sig == SIGINT ? kControlCExit : static_cast<DWORD>(128 + sig));
}

Child::~Child() { kill(); }

bool Child::has_ended() const {
  if (pid_ == 0) return true;
  const HANDLE handle = windows::child_handle(static_cast<DWORD>(pid_));
  return !handle || ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

int Child::finish() {
  if (pid_ == 0) return -1;
  const HANDLE handle = take_handle(static_cast<DWORD>(pid_));
  pid_ = 0;
  if (!handle) return -1;
  DWORD code = 0;
  const bool waited = ::WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 && ::GetExitCodeProcess(handle, &code);
  ::CloseHandle(handle);
  return waited ? exit_word_of(code) : -1;
}

void Child::kill() {
  if (pid_ == 0) return;
  if (const HANDLE handle = windows::child_handle(static_cast<DWORD>(pid_))) ::TerminateProcess(handle, 1);
  finish();
}

bool is_executable_file(const std::string& path) {
  // Windows starts a program file by its content; an .EXE or .COM file is one to try.
  const std::wstring file = wide(path);
  if (!ends_with(file, L".exe") && !ends_with(file, L".com")) return false;
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace process
