// One DOS program's run in the session, from its request in the mailbox until the
// server's answer: meanwhile the captured output is copied out as it grows, the
// keyboard's questions are answered from the host's input, and the emulator is watched.
// It is given its mailbox, clock and emulator, so that its tests play the server and the
// emulator in memory.
//
// The run ends with the answer; or when the emulator has ended first; or, on a full
// disk, when the answer's file stays short: the emulator made it but could not fill it,
// and the server, told nothing of that, goes on waiting. A Ctrl-C is passed on to the
// emulator (in a process group of its own, it does not get the terminal's): one that ends
// neither the program nor the emulator within a few seconds, or a second Ctrl-C, kills
// the emulator, since a DOS program may wait where DOSBox does not look. So does a
// SIGTERM or SIGHUP passed on to it that it has not ended by within a few seconds:
// DOSBox 0.74 caught by one in the first fifth of a second of its start takes no notice
// of it (or hangs on a lock of its own), and whoever sent it (a service manager,
// `timeout`) must see the driver end. A program that keeps reading keys after the end
// of its input is ended (HostKeyboard), and a line on streams.err says so.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "dosbox/clock.h"
#include "dosbox/session/growing_file.h"
#include "dosbox/session/host_keyboard.h"
#include "dosbox/session/mailbox.h"
#include "dosbox/session/session_protocol.h"
#include "process/command_streams.h"

namespace dosbox {

// The emulator as a program's run sees it.
class RunningEmulator {
 public:
  virtual ~RunningEmulator() = default;
  // True once it has ended.
  virtual bool has_ended() = 0;
  // Ends it at once; has_ended() then says when it has.
  virtual void kill() = 0;
  // Passes a Ctrl-C on to it.
  virtual void interrupt() = 0;
};

// How a run ended.
struct RunEnd {
  enum class Why {
    answered,        // the server's answer: `answer`
    emulator_ended,  // the emulator ended first
    answer_lost,     // the answer could not be written: the disk is full
  };
  Why why = Why::answered;
  Answer answer;
  bool interrupted = false;  // Ctrl-C was pressed meanwhile
};

// The waits of a run.
inline constexpr std::chrono::milliseconds kRunPoll{1};  // a program takes a few milliseconds
inline constexpr std::chrono::seconds kInterruptGrace{3};  // after a Ctrl-C, to end by itself
inline constexpr std::chrono::seconds kSignalGrace{3};  // after SIGTERM or SIGHUP, to end by itself
inline constexpr std::chrono::seconds kShortAnswerWait{1};  // a short answer, on a full disk

class ProgramRun {
 public:
  struct Sides {
    Mailbox& mailbox;
    Clock& clock;
    RunningEmulator& emulator;
  };
  // For `request` (already in the mailbox). With request.captured, the program's output
  // goes to streams.out (as on a console unless streams.out_is_file), its errors to
  // streams.err, and its keyboard is `keyboard`.
  ProgramRun(Sides sides, const Request& request, const process::CommandStreams& streams, KeyboardInput& keyboard);

  // Waits until the run ends; `interrupts` tells the Ctrl-Cs since the program started,
  // `signalled` whether a SIGTERM or SIGHUP was passed on to the emulator.
  RunEnd wait(const std::function<int()>& interrupts, const std::function<bool()>& signalled);
  // Copies out the rest of the captured output, once the run has ended.
  void finish_output();

 private:
  bool answer_lost(const std::string& record);
  void heed_interrupts(int count);
  void heed_signal(bool signalled);
  void tell_if_ended_at_input_end();

  Sides sides_;
  const Request& request_;
  GrowingFile output_;
  GrowingFile errors_;
  HostKeyboard keyboard_;
  std::FILE* err_;
  bool told_ended_ = false;
  std::optional<Clock::time_point> short_answer_since_;
  std::optional<Clock::time_point> interrupted_at_;
  int interrupts_passed_on_ = 0;
  std::optional<Clock::time_point> signalled_at_;
};

}  // namespace dosbox
