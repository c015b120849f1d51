#include "dosfs/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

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
  return first && second && *first == *second;
}

bool same_open_file(std::FILE* a, std::FILE* b) {
  struct stat first {};
  struct stat second {};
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

bool is_link(const std::filesystem::path& path) { return entry_kind(path) == EntryKind::Link; }

std::optional<std::string> real_path(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<FolderStatus> folder_status(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderStatus{identity(info), static_cast<std::int64_t>(info.st_size),
                      {static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)}};
}

bool remove_entry(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace dosfs
