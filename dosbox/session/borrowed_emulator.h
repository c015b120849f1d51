// The emulator of a session offered to this process (session_offer.h): its programs
// run there, and its owner ends it. An offer is a name in the environment, which any
// program could have been given, or kept after its session ended: it is taken only for
// a private folder of this user's that nobody else can have made or changed
// (open_own_private_folder, session_files.h), which is then reached through its
// descriptor alone, so that a folder another user makes at its name once it is gone is
// never written in; and the process number its session file names only for that
// session's emulator (session_emulator_process.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "dosbox/session/emulator.h"
#include "dosbox/session/session_emulator_process.h"

namespace dosbox {

class BorrowedEmulator final : public Emulator {
 public:
  // The session in the private folder `offered_folder` (this process's offer), when its
  // emulator runs and it is for the working directory `here`; nullptr otherwise.
  static std::unique_ptr<BorrowedEmulator> take(const std::string& offered_folder, const std::filesystem::path& here);

  pid_t pid() const override { return process_->pid(); }
  bool has_ended() override;
  void kill() override;
  bool runs() override { return !has_ended(); }
  int finish() override { return -1; }
  void end_at_once() override {}  // the signal went on to it; its owner ends it
  ConsoleChannel* console() override { return nullptr; }
  void note_file(const std::string&) override {}  // its owner removes the folder whole

 private:
  BorrowedEmulator(int folder, const std::filesystem::path& named, std::filesystem::path working_directory,
                   std::unique_ptr<SessionEmulatorProcess> process);

  struct HeldFolder {
    int descriptor;
    ~HeldFolder();
  };
  HeldFolder held_;  // the folder, open for as long as the paths through it are used
  std::unique_ptr<SessionEmulatorProcess> process_;
};

}  // namespace dosbox
