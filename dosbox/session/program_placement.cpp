#include "dosbox/session/program_placement.h"

#include <cerrno>
#include <system_error>

#include "dosbox/session/private_folder.h"
#include "dosbox/session/session_files.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace {

// True when `folder` holds a name that DOS would take for `name` besides `name` itself.
bool has_case_twin(const fs::path& folder, const std::string& name) {
  const std::string wanted = dosfs::upper(name);
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string other = entry->path().filename().string();
    if (other != name && dosfs::upper(other) == wanted) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> place_program(const fs::path& program, Emulator& emulator, bool& copied, std::string& why) {
  std::error_code error;
  const std::string name = program.filename().string();
  const std::string dos_name = dosfs::upper(name);
  if (fs::equivalent(program.parent_path(), emulator.working_directory(), error) &&
      !has_case_twin(program.parent_path(), name))
    return "C:\\" + dos_name;
  const fs::path& root = emulator.folder();
  const fs::path copy = root / "d" / dos_name;
  const fs::file_time_type changed = fs::last_write_time(program, error);
  if (error) {
    why = "it cannot be read: " + error.message();
    return std::nullopt;
  }
  // What each copy is a copy of is kept beside the drive, for whoever shares the
  // session: the copy is made again when another file, or the file changed, is wanted.
  const fs::path record = root / "copies" / dos_name;
  const std::string source = program.string() + "\n" + std::to_string(changed.time_since_epoch().count()) + "\n";
  if (read_small_file(record, 8192) == source && fs::exists(copy, error)) return "D:\\" + dos_name;
  fs::create_directory(root / "copies", error);
  errno = 0;
  // Made anew, never written through what stands there: a session's folder holds only
  // the bridge's own files, whoever borrows it.
  if (!copy_into_private_folder(program, copy) || !write_whole_file(record, source)) {
    const std::error_code cause(errno, std::generic_category());
    why = "it cannot be copied into the private folder" + (errno != 0 ? ": " + cause.message() : std::string()) +
          disk_state(root);
    return std::nullopt;
  }
  copied = true;
  emulator.note_file("d/" + dos_name);
  emulator.note_file("copies/" + dos_name);
  return "D:\\" + dos_name;
}

}  // namespace dosbox
