// Where the system gives no way to tell which program a process number belongs to, no
// offered emulator is believed (session_emulator_process.h): a borrower starts its own.
#include "dosbox/session/session_emulator_process.h"

namespace dosbox {

std::unique_ptr<SessionEmulatorProcess> SessionEmulatorProcess::find(pid_t, const std::filesystem::path&) {
  return nullptr;
}
SessionEmulatorProcess::~SessionEmulatorProcess() = default;
bool SessionEmulatorProcess::has_ended() const { return true; }
void SessionEmulatorProcess::kill() const {}

}  // namespace dosbox
