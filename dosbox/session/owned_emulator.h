// The session's own emulator: started in a private folder of its own, its configuration
// the bridge's (emulator_settings.h), and ended with the session. In a terminal the
// programs' screens and keyboards go through the console link (console_channel.h).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "dosbox/clock.h"
#include "dosbox/console/console_channel.h"
#include "dosbox/session/emulator.h"
#include "dosbox/emulator_settings.h"
#include "dosbox/session/private_folder.h"
#include "dosbox/session/session_offer.h"
#include "process/child.h"
#include "process/termination_signals.h"

namespace dosbox {

class OwnedEmulator final : public Emulator {
 public:
  // Starts the emulator for `working_directory` (its drive C:); nullptr, with `why`
  // for the user, when it cannot be started. `clock` times its end.
  static std::unique_ptr<OwnedEmulator> start(const EmulatorSettings& settings,
                                              const std::filesystem::path& working_directory, Clock& clock,
                                              std::string& why);
  // Asks the server to end the emulator, and kills it when it has not ended a little
  // later; the private folder goes with it.
  ~OwnedEmulator() override;

  pid_t pid() const override { return child_ ? child_->pid() : 0; }
  bool leads_process_group() const override { return child_ && child_->leads_process_group(); }
  bool has_ended() override { return !child_ || child_->has_ended(); }
  // Not collected here: the run that kills it sees it end, and finish() how.
  void kill() override;
  bool runs() override;
  int finish() override;
  void end_at_once() override;
  ConsoleChannel* console() override { return console_ ? &*console_ : nullptr; }
  void note_file(const std::string& relative_name) override { folder_->note_file(relative_name); }

  // The offer of this session to the programs this process starts.
  SessionOffer offer() const { return SessionOffer{std::string(kOfferVariable), folder().string()}; }

 private:
  OwnedEmulator(std::unique_ptr<PrivateFolder> folder, const std::filesystem::path& working_directory, Clock& clock);
  bool lay_out(const EmulatorSettings& settings, std::string& why);
  bool launch(const EmulatorSettings& settings, std::string& why);
  void quit();
  int collect();

  std::unique_ptr<PrivateFolder> folder_;
  Clock& clock_;
  // The console link to the user's terminal, when the session has one.
  std::optional<ConsoleChannel> console_;
  std::optional<process::Child> child_;
  // The private folder from its making on, and the emulator once started: ended with
  // this process by SIGTERM or SIGHUP.
  std::optional<process::EndsWithThisProcess> ends_with_this_process_;
};

}  // namespace dosbox
