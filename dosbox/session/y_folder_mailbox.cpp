/*
 * Keeps each mailbox entry as a file in one host folder, so the methods share only that folder's
 * path and the entry's name.
 */
#include "dosbox/session/y_folder_mailbox.h"

#include <system_error>

#include "dosbox/session/private_folder.h"
#include "dosbox/session/session_files.h"

namespace dosbox {
namespace fs = std::filesystem;

std::string staging_name(std::string_view name) {
  // Names that differ only after the first dot share a staging name: REQ.BIN and REQ.TXT both give
  // "req.new".
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return stem + ".new";
}

bool YFolderMailbox::put(std::string_view name, std::string_view bytes) {
  const fs::path staged = folder_ / staging_name(name);
  if (!write_whole_file(staged, bytes)) return false;
  std::error_code error;
  // Replaces an earlier file of that name; if it fails, the staged file stays behind.
  fs::rename(staged, folder_ / name, error);
  return !error;
}

std::string YFolderMailbox::read(std::string_view name, std::size_t limit) {
  return read_small_file(folder_ / name, limit);
}

bool YFolderMailbox::has(std::string_view name) {
  std::error_code error;
  // A lookup that fails counts as absent.
  return fs::exists(folder_ / name, error);
}

void YFolderMailbox::remove(std::string_view name) {
  std::error_code ignored;
  fs::remove(folder_ / name, ignored);
}

std::unique_ptr<GrowingSource> YFolderMailbox::follow(std::string_view name) {
  return follow_growing_file(folder_ / name);
}

// Any text from disk_state counts as no room.
bool YFolderMailbox::out_of_room() { return !disk_state(folder_.parent_path()).empty(); }

}  // namespace dosbox
