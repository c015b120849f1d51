// Between the Windows files of dosfs (and the other folders' Windows files): a path as
// the wide-character calls take it, and their failures as errno values.
#pragma once

#include <filesystem>
#include <string>

namespace dosfs::windows {

// The path absolute, in the `\\?\` form that the file system takes as it stands: no
// device name (NUL, CON, COM5, LPT9.TXT, ...) is looked for in it and no trailing dot
// or space dropped, so that a name DOS takes for a file is a file here too. The
// reserved device names DOS itself knows are told apart before a path is made
// (dos_name_rules.h).
std::wstring system_path(const std::filesystem::path& path);

// The last Win32 error as the errno value that says the same; errno is set to it.
int errno_from_last_error();

// UTF-16 to UTF-8 and back, for the names the calls give and take.
std::string utf8(const std::wstring& wide);
std::wstring wide(const std::string& utf8_text);

// Whether `a` and `b` are one name to the file system (case folded as it folds).
bool same_name(const std::wstring& a, const std::wstring& b);

}  // namespace dosfs::windows
