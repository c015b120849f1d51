#include "dosbox/session/private_folder.h"

#include <string>
#include <system_error>

#include "dosbox/session/private_folder_system.h"
#include "dosbox/wire/session_wire.h"
#include "dosbox/session/y_folder_mailbox.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace os = private_folder_system;
namespace {

constexpr std::string_view kPrefix = "korvanel-dos-";

// What the bridge itself puts in the folder besides the program copies, file by file
// and then the folders: removed by name when the folder cannot be read.
std::vector<std::string> own_files() {
  std::vector<std::string> files;
  for (const std::string_view name :
       {session_wire::kServerProgram, session_wire::kConsoleProgram, session_wire::kStartBatch,
        session_wire::kRequestFile, session_wire::kAnswerFile, session_wire::kScreenTailFile, session_wire::kOutputFile,
        session_wire::kErrorsFile, session_wire::kKeyQuestionFile, session_wire::kKeyQuestionNew,
        session_wire::kKeyAnswerFile})
    files.push_back("y/" + std::string(name));
  for (const std::string_view put : {session_wire::kRequestFile, session_wire::kKeyAnswerFile})
    files.push_back("y/" + staging_name(put));
  for (const char* name : {"c", "dosbox.conf", "dosbox.log", "session", "number"}) files.emplace_back(name);
  return files;
}
constexpr const char* kOwnFolders[] = {"y", "d", "copies", "home/capture", "home"};

}  // namespace

PrivateFolder::PrivateFolder(const fs::path& base) {
  std::error_code error;
  const std::string stem = (base / (std::string(kPrefix) + std::to_string(os::this_process()) + "-")).string();
  // A cleaner that found the new folder before its lock was taken may have removed it:
  // then another is made.
  for (int attempt = 0; attempt < 3 && lock_ < 0; ++attempt) {
    path_ = os::make_unique_folder(stem);
    if (path_.empty()) return;
    lock_ = os::lock_folder(path_);
  }
  if (lock_ < 0) {
    const int why = errno;
    fs::remove_all(path_, error);
    path_.clear();
    errno = why;
  }
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code error;
  // Links in it (drive C:) are removed, never what they lead to. The lock goes last,
  // so that no cleaner finds the folder half removed and unlocked.
  fs::remove_all(path_, error);
  if (!error) {
    os::unlock_folder(lock_);
    return;
  }
  // Reading a folder takes a file descriptor, which a process at its limit has not
  // got: what the bridge itself puts there is removed by name.
  for (const std::string& name : named_) os::remove_file(path_ / name);
  for (const std::string& name : own_files()) os::remove_file(path_ / name);
  for (const char* name : kOwnFolders) os::remove_empty_folder(path_ / name);
  os::remove_empty_folder(path_);
  os::unlock_folder(lock_);
}

void PrivateFolder::note_file(const std::string& relative_name) { named_.push_back(relative_name); }

pid_t owner_of(std::string_view folder_name) {
  if (!folder_name.starts_with(kPrefix)) return 0;
  folder_name.remove_prefix(kPrefix.size());
  const std::size_t dash = folder_name.find('-');
  if (dash == 0 || dash == std::string_view::npos || folder_name.size() - dash != 7) return 0;
  long pid = 0;
  for (const char c : folder_name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return static_cast<pid_t>(pid);
}

void remove_abandoned_folders(const fs::path& base) {
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const pid_t owner = owner_of(entry->path().filename().string());
    if (owner <= 0 || owner == os::this_process()) continue;
    if (!os::is_own_folder(entry->path())) continue;
    // A process of that number here keeps the folder too: a driver from before the
    // folders were locked holds none.
    if (os::process_exists(owner)) continue;
    // Its driver's lock decides: the number in the name may be another namespace's.
    const int lock = os::lock_folder(entry->path());
    if (lock < 0) continue;  // its driver still runs
    std::error_code ignored;
    fs::remove_all(entry->path(), ignored);
    os::unlock_folder(lock);
  }
}

bool PrivateFolder::link(const std::string& relative_name, const fs::path& target) {
  return os::link_to_folder(target, path_ / relative_name);
}

std::string disk_state(const fs::path& folder) {
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  if (error || space.available >= (1 << 16)) return "";
  // A borrowed session's folder is reached through its descriptor (session_files.h's
  // path_through): the message names where it stands.
  const fs::path named = fs::is_symlink(folder, error) ? fs::read_symlink(folder, error) : folder;
  return " (no room left in " + named.parent_path().string() + ")";
}

}  // namespace dosbox
