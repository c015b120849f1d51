#include "dosbox/session/mailbox.h"

#include "dosbox/wire/session_wire.h"

namespace dosbox {

void Mailbox::clear_program_files() {
  for (const std::string_view file : {session_wire::kAnswerFile, session_wire::kScreenTailFile, session_wire::kOutputFile,
                                      session_wire::kErrorsFile, session_wire::kKeyQuestionFile,
                                      session_wire::kKeyAnswerFile, session_wire::kKeyEndFile})
    remove(file);
}

}  // namespace dosbox
