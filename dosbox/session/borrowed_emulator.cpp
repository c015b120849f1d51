#include "dosbox/session/borrowed_emulator.h"

#include <optional>
#include <system_error>

#include "dosbox/session/session_files.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace {

// The session file its owner keeps in the folder: the emulator's process number and
// the working directory, a line each.
struct SessionRecord {
  pid_t pid = 0;
  std::string working_directory;
};

std::optional<SessionRecord> parse_session(const std::string& state) {
  const std::size_t line_end = state.find('\n');
  if (line_end == std::string::npos) return std::nullopt;
  SessionRecord record;
  for (const char c : state.substr(0, line_end)) {
    if (c < '0' || c > '9' || record.pid > 100000000) return std::nullopt;
    record.pid = record.pid * 10 + (c - '0');
  }
  record.working_directory = state.substr(line_end + 1);
  if (!record.working_directory.empty() && record.working_directory.back() == '\n')
    record.working_directory.pop_back();
  return record;
}

}  // namespace

std::unique_ptr<BorrowedEmulator> BorrowedEmulator::take(const std::string& offered_folder, const fs::path& here) {
  const fs::path named = offered_folder;
  const int held = open_own_private_folder(named);
  if (held < 0) return nullptr;
  const fs::path folder = path_through(held, named);
  const std::optional<SessionRecord> record = parse_session(read_small_file(folder / "session", 8192));
  std::error_code error;
  std::unique_ptr<SessionEmulatorProcess> process;
  if (record && fs::equivalent(record->working_directory, here, error))
    process = SessionEmulatorProcess::find(record->pid, named);
  if (!process) {
    close_folder(held);
    return nullptr;
  }
  return std::unique_ptr<BorrowedEmulator>(
      new BorrowedEmulator(held, named, record->working_directory, std::move(process)));
}

BorrowedEmulator::BorrowedEmulator(int folder, const fs::path& named, fs::path working_directory,
                                   std::unique_ptr<SessionEmulatorProcess> process)
    : Emulator(path_through(folder, named), std::move(working_directory)),
      held_{folder},
      process_(std::move(process)) {}

BorrowedEmulator::HeldFolder::~HeldFolder() { close_folder(descriptor); }

bool BorrowedEmulator::has_ended() { return process_->has_ended(); }

void BorrowedEmulator::kill() { process_->kill(); }

}  // namespace dosbox
