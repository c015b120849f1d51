/*
 * Answers the host questions for POSIX with constants: text becomes a path unchanged, and a
 * program's streams and arguments are left as they came.
 */
#include "process/host_conventions.h"

namespace process {

char path_list_separator() { return ':'; }

std::vector<std::string> program_name_endings() { return {""}; }

const char* interpreter_variable() { return "COMSPEC"; }

bool looks_for_command_com() { return true; }

std::filesystem::path default_temporary_folder() { return "/tmp"; }

std::filesystem::path host_path(std::string_view text) { return std::filesystem::path(text); }

void begin_program(int&, char**&) {}

}  // namespace process
