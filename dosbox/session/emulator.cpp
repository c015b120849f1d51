#include "dosbox/session/emulator.h"

#include "dosbox/session/private_folder.h"
#include "dosbox/session/session_files.h"
#include "process/console_signals.h"

namespace dosbox {

void Emulator::interrupt() { process::pass_on_interrupt(pid(), leads_process_group()); }

unsigned char Emulator::next_request_number() {
  const std::string kept = read_small_file(folder_ / "number", 1);
  if (kept.size() == 1) number_ = static_cast<unsigned char>(kept[0]);
  // Never kNoRequestYet, which the server takes as no request at all.
  number_ = static_cast<unsigned char>((number_ + 1) % session_wire::kNoRequestYet);
  write_whole_file(folder_ / "number", std::string(1, static_cast<char>(number_)));
  return number_;
}

}  // namespace dosbox
