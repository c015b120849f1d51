// The emulator a session runs its programs in, with the private folder beside it and
// the mailbox in its drive Y:. Either the session's own (owned_emulator.h), started for
// it and ended with it, or one the process that started this one offers
// (borrowed_emulator.h), left to its owner.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "dosbox/console/console_channel.h"
#include "dosbox/session/program_run.h"
#include "dosbox/session/y_folder_mailbox.h"

namespace dosbox {

class Emulator : public RunningEmulator {
 public:
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  const std::filesystem::path& folder() const { return folder_; }  // the private folder
  const std::filesystem::path& working_directory() const { return working_directory_; }  // drive C:
  Mailbox& mailbox() { return mailbox_; }
  // The next request's number. The numbers are the session's, whoever makes the
  // request: kept in the folder, for every process that shares it.
  unsigned char next_request_number();

  virtual pid_t pid() const = 0;
  // True when it leads a process group of its own, which goes with it: signals for it go
  // to the whole group (a wrapper script's emulator included).
  virtual bool leads_process_group() const { return false; }
  // The Ctrl-C passed on (program_run.h), to the whole group when it leads one.
  void interrupt() override;
  // True while it runs; an emulator of this process's found ended is collected.
  virtual bool runs() = 0;
  // Its exit word once it has ended (as spawn_and_wait gives it), collected; -1 when it
  // cannot be known (not this process's child).
  virtual int finish() = 0;
  // This process is ending by a signal: its own emulator killed at once, without the
  // quit request and its wait.
  virtual void end_at_once() = 0;
  // The console link to the user's terminal; nullptr when there is none.
  virtual ConsoleChannel* console() = 0;
  // A file put into the folder ("d/TIVOR.EXE"), for the folder's removal.
  virtual void note_file(const std::string& relative_name) = 0;

 protected:
  Emulator(std::filesystem::path folder, std::filesystem::path working_directory)
      : folder_(std::move(folder)), working_directory_(std::move(working_directory)), mailbox_(folder_ / "y") {}

 private:
  std::filesystem::path folder_;
  std::filesystem::path working_directory_;
  YFolderMailbox mailbox_;
  unsigned char number_ = 0;
};

}  // namespace dosbox
