#include "dosbox/session/program_run.h"

#include "dosbox/wire/session_wire.h"

namespace dosbox {

ProgramRun::ProgramRun(Sides sides, const Request& request, const process::CommandStreams& streams,
                       KeyboardInput& keyboard)
    : sides_(sides),
      request_(request),
      output_(sides.mailbox.follow(session_wire::kOutputFile), streams.out, !streams.out_is_file),
      errors_(sides.mailbox.follow(session_wire::kErrorsFile), streams.err, true),
      keyboard_(sides.mailbox, keyboard, sides.clock),
      err_(streams.err) {}

RunEnd ProgramRun::wait(const std::function<int()>& interrupts, const std::function<bool()>& signalled) {
  RunEnd end;
  while (true) {
    if (request_.captured) {
      output_.copy_new();
      errors_.copy_new();
      keyboard_.serve();
      tell_if_ended_at_input_end();
    }
    const std::string record = sides_.mailbox.read(session_wire::kAnswerFile, 64);
    if (const std::optional<Answer> answer = parse_answer(record, request_)) {
      end.answer = *answer;
      break;
    }
    if (answer_lost(record)) {
      end.why = RunEnd::Why::answer_lost;
      break;
    }
    if (sides_.emulator.has_ended()) {
      end.why = RunEnd::Why::emulator_ended;
      break;
    }
    heed_interrupts(interrupts());
    heed_signal(signalled());
    sides_.clock.sleep_for(kRunPoll);
  }
  end.interrupted = interrupts() > 0;
  return end;
}

void ProgramRun::finish_output() {
  if (!request_.captured) return;
  output_.finish();
  errors_.finish();
}

// An answer's file that is there and stays shorter than an answer, with no room left.
bool ProgramRun::answer_lost(const std::string& record) {
  if (record.empty() && !sides_.mailbox.has(session_wire::kAnswerFile)) return false;
  const Clock::time_point now = sides_.clock.now();
  if (!short_answer_since_) short_answer_since_ = now;
  return record.size() < session_wire::kStartedAnswerSize && now - *short_answer_since_ > kShortAnswerWait &&
         sides_.mailbox.out_of_room();
}

// The program's name as DOS knows it (C:\KEYS.COM: KEYS.COM), the reason and the exit
// code it ends with: a normal end, not Ctrl-C's, since nobody broke it; the run goes on
// as after any program that failed, and a reader after it meets the same end of input.
void ProgramRun::tell_if_ended_at_input_end() {
  if (told_ended_ || !keyboard_.ended_program()) return;
  told_ended_ = true;
  const std::string& path = request_.program_path;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  std::fprintf(err_, "Ended %s: it kept asking for keys after the end of its input (exit code %d)\n", name.c_str(),
               session_wire::kInputEndExitCode);
  std::fflush(err_);
}

void ProgramRun::heed_interrupts(int count) {
  if (count == 0) return;
  for (; interrupts_passed_on_ < count; ++interrupts_passed_on_) sides_.emulator.interrupt();
  const Clock::time_point now = sides_.clock.now();
  if (!interrupted_at_) interrupted_at_ = now;
  if (count > 1 || now - *interrupted_at_ > kInterruptGrace) sides_.emulator.kill();
}

void ProgramRun::heed_signal(bool signalled) {
  if (!signalled) return;
  const Clock::time_point now = sides_.clock.now();
  if (!signalled_at_) signalled_at_ = now;
  if (now - *signalled_at_ > kSignalGrace) sides_.emulator.kill();
}

}  // namespace dosbox
