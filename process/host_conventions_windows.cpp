/*
 * Answers the host questions for Windows from the environment and the system, asked afresh at each
 * call. Paths are built from wide strings, so no narrow code page takes part in them.
 * begin_program points the caller's argc and argv at UTF-8 copies in static storage, the encoding
 * host_path decodes.
 */
#include <windows.h>
// After windows.h, which it builds on.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process/host_conventions.h"

namespace process {

char path_list_separator() { return ';'; }

std::vector<std::string> program_name_endings() {
  const char* variable = std::getenv("PATHEXT");
  const std::string value = variable && *variable ? variable : ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> endings;
  std::size_t start = 0;
  while (start <= value.size()) {
    // With no further semicolon the piece runs to the end of the value; empty pieces are dropped,
    // so ".COM;;.EXE" gives ".COM" and ".EXE".
    const std::size_t end = std::min(value.find(';', start), value.size());
    if (end > start) endings.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return endings;
}

const char* interpreter_variable() { return "KORVANEL_COMSPEC"; }

bool looks_for_command_com() { return false; }

std::filesystem::path default_temporary_folder() {
  for (const wchar_t* name : {L"TEMP", L"TMP"}) {
    if (const wchar_t* value = ::_wgetenv(name); value && *value) return std::filesystem::path(value);
  }
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  // 0 means failure; a length above MAX_PATH is the size needed, with the buffer not filled.
  if (length == 0 || length > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(folder, length));
}

std::filesystem::path host_path(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return std::filesystem::path(wide);
}

void begin_program(int& argc, char**& argv) {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
  // The console shows what is written to it as UTF-8.
  ::SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // On failure argc and argv stay as the caller passed them.
  if (!wide) return;
  // Kept for the program's life, as argv is.
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  arguments.clear();
  for (int i = 0; i < count; ++i) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    // The size counts the ending nul: "abc" measures 4 and gets a string of 3, the nul landing on
    // the string's own terminator.
    std::string argument(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
    arguments.push_back(std::move(argument));
  }
  ::LocalFree(wide);
  pointers.clear();
  // Taken only once the vector is complete: growth moves the strings, and short ones may hold
  // their characters inside themselves.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

}  // namespace process
