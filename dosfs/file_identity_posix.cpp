/*
 * Answers questions about names and open streams by asking the kernel for a stat record and
 * reducing it to an identity, a kind or a time. stat follows links while lstat stops at the link
 * itself, so the choice between them decides what is described. Where stat, lstat, fstat or
 * realpath fails, the nullopt leaves errno as that call set it.
 */
#include "dosfs/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <system_error>

#include "dosfs/entry_kind_posix.h"

namespace dosfs {
namespace {

FileIdentity identity(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity(info);
}

std::optional<FileIdentity> identity_of(std::FILE* stream) {
  struct stat info;
  if (::fstat(fileno(stream), &info) != 0) return std::nullopt;
  return identity(info);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::optional<FileIdentity> first = identity_of(a);
  const std::optional<FileIdentity> second = identity_of(b);
  // Both must be present first: two empty optionals compare equal, so two missing names would
  // count as one file.
  return first && second && *first == *second;
}

bool same_open_file(std::FILE* a, std::FILE* b) {
  struct stat first {};
  struct stat second {};
  // Fields count only once both fstat calls succeed; otherwise two failures would match as equal
  // zeros.
  return ::fstat(fileno(a), &first) == 0 && ::fstat(fileno(b), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
}

std::optional<EntryKind> entry_kind(const std::filesystem::path& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return entry_kind_of_mode(info.st_mode);
}

std::optional<EntryKind> target_kind(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return entry_kind_of_mode(info.st_mode);
}

// An empty optional equals no value, so a name that cannot be looked at gives false.
bool is_link(const std::filesystem::path& path) { return entry_kind(path) == EntryKind::Link; }

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
  // Given a null buffer, realpath allocates the result with malloc, so free must release it; the
  // returned path keeps its own copy.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

std::optional<FolderStatus> folder_status(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderStatus{identity(info), static_cast<std::int64_t>(info.st_size),
                      {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)}};
}

std::optional<LocalTime> last_change_local_time(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type changed = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 become 2024 and 3, March.
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// unlink does not follow a link in the last component, so its target stays.
bool remove_entry(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace dosfs
