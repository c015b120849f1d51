// The bridge's private folder: everything the emulator needs besides the working
// directory (its configuration, the session server, the copies of the programs it runs
// from other folders, the captured output, its messages, a home folder for it), never
// in the working directory, removed with everything in it at the end. Its name holds
// the driver's process number, for whoever looks at it; the driver holds the folder's
// lock for its whole life (private_folder_system.h), so that a folder whose driver was
// killed outright is recognised by any later run, in whatever PID namespace either runs,
// and removed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dosbox {

class PrivateFolder {
 public:
  // Made under `base` (private_folder_base: a path with no link on the way, so that
  // the folder can be offered); path() is empty when it could not be made (errno tells
  // why).
  explicit PrivateFolder(const std::filesystem::path& base);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A file put there under `relative_name` ("d/TIVOR.EXE"), removed by name should the
  // folder not be readable at the end.
  void note_file(const std::string& relative_name);
  // Makes `relative_name` a link to the folder `target` (drive C:, the working
  // directory); false when it cannot. The folder's removal takes the link, not the target.
  bool link(const std::string& relative_name, const std::filesystem::path& target);

 private:
  std::filesystem::path path_;
  int lock_ = -1;
  std::vector<std::string> named_;
};

// The process number a private folder's name holds; 0 for a name that is not one.
pid_t owner_of(std::string_view folder_name);

// Removes the private folders under `base` whose driver has ended (this user's only):
// those whose lock it can take.
void remove_abandoned_folders(const std::filesystem::path& base);

// What a message says of the disk `folder` (a private folder) is on: " (no room left in
// <the folder it is in>)" when it is full, else nothing. A full disk is the usual
// reason the bridge's files cannot be written, and the one the user can mend.
std::string disk_state(const std::filesystem::path& folder);

// Writes a whole file; false when it could not be written completely.
bool write_whole_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace dosbox
