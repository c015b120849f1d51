#include "dosbox/dos_session.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include "dosbox/session/borrowed_emulator.h"
#include "dosbox/session/host_keyboard.h"
#include "dosbox/session/owned_emulator.h"
#include "dosbox/session/private_folder.h"
#include "dosbox/session/program_placement.h"
#include "dosbox/session/program_run.h"
#include "dosbox/session/session_files.h"
#include "dosbox/session/user_configuration.h"
#include "dosfs/dos_names.h"
#include "dosfs/file_identity.h"
#include "process/console_signals.h"
#include "process/termination_signals.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;
// The server ends itself after two minutes without a program; a session close to that
// is not handed a program it might leave untaken, but ended and started anew.
constexpr auto kIdleLimit = std::chrono::seconds(100);
// DOSBox closes its serial ports as it ends: a console link lost may be the emulator
// ending by itself (an `exit` in the user's [autoexec], DOSBox told to quit). It is given
// this long to end before it is taken for a link that broke and killed; ended by itself,
// its messages are whole (what it buffered is written as it exits) and it is reported as
// any emulator that ended before the program.
constexpr auto kLinkLostGrace = std::chrono::seconds(2);

Token new_token() {
  static std::random_device source;
  Token token;
  for (unsigned char& byte : token) byte = static_cast<unsigned char>(source());
  return token;
}

void write_out(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

// A program's run as it ended, and the emulator's exit word when it ended first.
struct DosSession::Ran {
  RunEnd end;
  int emulator_status = 0;
  // Broken by Ctrl-C, as the console link saw it: DOSBox's DOS gives such a program's
  // exit word the exit type of a normal end.
  bool broken = false;
  // The console link was lost and the emulator, still running, was ended by the bridge.
  bool link_lost = false;
  // The emulator was killed for its console link (lost, or a second Ctrl-C): the next
  // program starts a new one.
  bool link_killed = false;
};

DosSession::DosSession(EmulatorSettings settings, bool offered)
    : settings_(std::move(settings)), offered_(offered), clock_(real_clock()) {
  // A window needs a display: without one SDL would draw the screen as letters into the
  // terminal, and the programs' output would be lost.
  if (settings_.display.empty()) settings_.window = false;
}

DosSession::~DosSession() { end(); }

int DosSession::run(const fs::path& program, std::string_view command_word, std::string_view tail,
                    const process::CommandStreams& streams, std::string* not_run) {
  const auto refuse = [&](const std::string& message, const std::string& why) {
    if (not_run) *not_run = why;
    return process::fail(streams, message);
  };
  if (!settings_.emulator) return refuse(no_emulator(command_word, settings_.configured_emulator), "no emulator");
  std::error_code error;
  const fs::path program_file = fs::absolute(program, error);
  if (const std::optional<Refusal> refusal = check_program(program_file, command_word))
    return refuse(refusal->message, refusal->why);

  std::string why;
  if (!have_emulator(why)) return refuse(cannot_run(command_word, why), why);
  const std::optional<std::string> program_path = place_program(program_file, *emulator_, copied_, why);
  if (!program_path) return refuse(cannot_run(command_word, why), why);

  const Request request = program_request(*program_path, tail, streams);
  const std::optional<std::string> bytes = request_bytes(request);
  if (!bytes) return refuse(cannot_run(command_word, "the command tail is too long"), "the command tail is too long");
  if (!post_request(*bytes, why)) return refuse(cannot_run(command_word, why), why);
  const Ran ran = run_program(request, streams);
  const int status = report(ran, command_word, streams, not_run);
  if (ran.link_killed) end();
  return status;
}

bool DosSession::make_ready() {
  if (!settings_.emulator) return false;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (alive() && here == emulator_->working_directory()) return true;
  std::string why;
  if (start(here, why)) return true;
  end();
  return false;
}

// What the emulator would refuse, or run as garbage, told before it is troubled.
std::optional<DosSession::Refusal> DosSession::check_program(const fs::path& program_file,
                                                            std::string_view command_word) {
  const auto refusal = [&](const std::string& why) { return Refusal{cannot_run(command_word, why), why}; };
  if (const std::string& user_file = settings_.user_configuration; !user_file.empty()) {
    if (!is_readable_regular_file(user_file)) return refusal("KORVANEL_DOSBOX_CONF (" + user_file + ") cannot be read");
    // Read whole, a line at a time, and through a link, as DOSBox reads it.
    std::ifstream in(user_file, std::ios::binary);
    UserConfigurationCheck check;
    for (std::string line; !check.conflict() && std::getline(in, line);) check.take(line);
    if (const auto& conflict = check.conflict()) return refusal("KORVANEL_DOSBOX_CONF (" + user_file + ") " + *conflict);
  }
  const std::string name = program_file.filename().string();
  if (!dosfs::is_dos_name(name)) return refusal("DOS cannot name " + name);
  const std::string head = read_small_file(program_file, 32);
  const std::optional<std::uint64_t> size = size_of_file(program_file);
  if (!size) return refusal("it is gone");
  if (const auto problem = load_problem(head, *size))
    return Refusal{*problem + " - " + std::string(command_word) + "\n", *problem};
  return std::nullopt;
}

// The emulator for the working directory: the one kept, unless the working directory
// changed or it is close to ending itself; else one offered to this process; else one
// started now.
bool DosSession::have_emulator(std::string& why) {
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (alive() && (here != emulator_->working_directory() || clock_.now() - last_used_ > kIdleLimit)) end();
  if (alive() || borrow()) return true;
  if (start(here, why)) return true;
  end();
  return false;
}

bool DosSession::alive() { return emulator_ && emulator_->runs(); }

// Takes the session the process that started this one offers, when it is there for
// this working directory and its emulator runs.
bool DosSession::borrow() {
  const char* offered = std::getenv(std::string(kOfferVariable).c_str());
  if (offered_ || !offered) return false;
  std::error_code error;
  std::unique_ptr<BorrowedEmulator> borrowed = BorrowedEmulator::take(offered, fs::current_path(error));
  if (!borrowed) return false;
  end();
  emulator_ = std::move(borrowed);
  return true;
}

bool DosSession::start(const fs::path& working_directory, std::string& why) {
  end();
  std::unique_ptr<OwnedEmulator> started = OwnedEmulator::start(settings_, working_directory, clock_, why);
  if (offered_) offer_ = started ? started->offer() : SessionOffer{std::string(kOfferVariable), ""};
  if (!started) return false;
  emulator_ = std::move(started);
  last_used_ = clock_.now();
  return true;
}

void DosSession::end() {
  if (offered_ && emulator_) offer_ = SessionOffer{std::string(kOfferVariable), ""};
  emulator_.reset();  // an own emulator is ended, a borrowed one left to its owner
}

Request DosSession::program_request(std::string program_path, std::string_view tail,
                                    const process::CommandStreams& streams) {
  Request request;
  request.number = emulator_->next_request_number();
  // The terminal is the program's screen and keyboard when the command's own streams
  // are the terminal; output into a file, or from a pipe, is captured.
  request.console_link =
      emulator_->console() && !streams.out_is_file && is_terminal(streams.in) && is_terminal(streams.out);
  // In a window too: output the command sends into a file goes into the file.
  request.captured = (!settings_.window || streams.out_is_file) && !request.console_link;
  request.errors_with_output = request.captured && !streams.out_is_file && dosfs::same_open_file(streams.out, streams.err);
  // Headless, the program's keyboard is the driver's standard input, as a host
  // program's is.
  request.host_keyboard = request.captured;
  // C: is rescanned before every program, since anything may have changed it; D: only
  // after a copy was put there. Y: needs none: the server finds the requests by name.
  request.drives = {kDriveC};
  if (copied_) request.drives.push_back(kDriveD);
  copied_ = false;
  request.token = new_token();
  request.tail = std::string(tail);
  request.program_path = std::move(program_path);
  return request;
}

// The request put where the server finds it, after what the last program left.
bool DosSession::post_request(const std::string& bytes, std::string& why) {
  Mailbox& mailbox = emulator_->mailbox();
  mailbox.clear_program_files();
  std::fflush(nullptr);  // what the caller wrote comes first
  if (mailbox.put(session_wire::kRequestFile, bytes)) return true;
  why = "the private folder cannot be written" + disk_state(emulator_->folder());
  end();
  return false;
}

DosSession::Ran DosSession::run_program(const Request& request, const process::CommandStreams& streams) {
  const std::unique_ptr<KeyboardInput> keyboard = keyboard_input_of(streams.in);
  ProgramRun program_run({emulator_->mailbox(), clock_, *emulator_}, request, streams, *keyboard);
  Ran ran;
  {
    process::CountedConsoleInterrupts counted;
    process::ChildRun run;  // SIGTERM and SIGHUP go on to the emulator
    run.started(emulator_->pid(), emulator_->leads_process_group());
    if (request.console_link)
      relay_console(request, streams, [&] { return run.signal_passed_on() != 0 || counted.count() > 1; }, ran);
    ran.end = program_run.wait([&counted] { return counted.count(); }, [&run] { return run.signal_passed_on() != 0; });
    if (const int sig = run.stop_passing_on(); sig != 0) {
      // Ended by SIGTERM or SIGHUP: the emulator and this process end, nothing else runs.
      emulator_->end_at_once();
      end();
      process::end_by_signal(sig);
    }
  }
  if (ran.end.why == RunEnd::Why::emulator_ended) ran.emulator_status = emulator_->finish();
  program_run.finish_output();
  last_used_ = clock_.now();
  return ran;
}

// The program's screen and keys through the console link, until it ends (or `stop`
// says the run is over: SIGTERM, a second Ctrl-C); its answer is then taken as any.
// Tells `ran` whether the link broke the program by Ctrl-C, or was lost.
void DosSession::relay_console(const Request& request, const process::CommandStreams& streams,
                               const std::function<bool()>& stop, Ran& ran) {
  const RelayIo io{fileno(streams.in), true, fileno(streams.out), true, fileno(streams.err), true};
  Mailbox& mailbox = emulator_->mailbox();
  // The server hands the end of the screen over in a file, written before the answer.
  const auto screen_tail = [&]() -> std::optional<std::string> {
    if (!parse_answer(mailbox.read(session_wire::kAnswerFile, 64), request)) return std::nullopt;
    return mailbox.read(session_wire::kScreenTailFile,
                        session_wire::kScreenTailCountSize + session_wire::kMostScreenTail);
  };
  const RelayEnd relayed =
      emulator_->console()->relay(io, [&] { return emulator_->has_ended() || stop(); }, screen_tail);
  // The emulator is ended at a second Ctrl-C, and when the link is lost: no screen, no
  // session; unless it is ending by itself.
  if (relayed.why == RelayEnd::Why::link_lost) {
    const Clock::time_point deadline = clock_.now() + kLinkLostGrace;
    while (!emulator_->has_ended() && !stop() && clock_.now() < deadline) clock_.sleep_for(kRunPoll);
    ran.link_lost = !emulator_->has_ended();
  }
  ran.link_killed = relayed.why == RelayEnd::Why::interrupted_twice || ran.link_lost;
  if (ran.link_killed) emulator_->kill();
  ran.broken = relayed.why == RelayEnd::Why::ended && relayed.broken;
}

int DosSession::report(const Ran& ran, std::string_view command_word, const process::CommandStreams& streams,
                       std::string* not_run) {
  const RunEnd& run_end = ran.end;
  if (run_end.why == RunEnd::Why::answered) {
    // A program broken by Ctrl-C ends as a host program ended by SIGINT is told apart
    // (the exit word's high byte 1), so that the run stops as at Ctrl-C at a prompt.
    if (run_end.answer.started) return (run_end.answer.broken || ran.broken ? 0x100 : 0) | run_end.answer.exit_code;
    const std::string why = "DOS cannot load it (error " + std::to_string(run_end.answer.load_error) + ")";
    if (not_run) *not_run = why;
    return process::fail(streams, cannot_run(command_word, why));
  }
  const std::string disk = disk_state(emulator_->folder());
  if (run_end.why == RunEnd::Why::answer_lost)
    return emulator_failure("could not write the program's answer" + disk + "; its output may be lost", 1,
                            command_word, streams, not_run);
  // The emulator ended before the program did.
  if (run_end.interrupted) {
    if (not_run) *not_run = "ended by Ctrl-C";
    end();
    return 0x100 | SIGINT;
  }
  // Whether the program had started, the emulator cannot say: it ended first. A signal
  // that ended it is the emulator's end, not the program's: the caller is told of a
  // program that could not be run (1), never of one ended by a signal, so that an
  // interpreter does not end itself by a SIGKILL the bridge or the system dealt DOSBox.
  const int status = ran.emulator_status;
  const std::string why = ran.link_lost   ? std::string("lost the console link and was ended")
                          : status == -1  ? std::string("ended before the program did")
                          : status > 0xFF ? "was ended by signal " + std::to_string(status & 0xFF)
                                          : "ended with status " + std::to_string(status) + " before the program did";
  return emulator_failure(why + disk, status > 0 && status <= 0xFF && !ran.link_lost ? status : 1, command_word,
                          streams, not_run);
}

// The emulator failed the program: the message, then the emulator's own messages, and
// the next program starts a new one.
int DosSession::emulator_failure(const std::string& why, int status, std::string_view command_word,
                                 const process::CommandStreams& streams, std::string* not_run) {
  if (not_run) *not_run = "DOSBox " + why;
  process::fail(streams, emulator_failed(command_word, why));
  write_out(streams.err, read_small_file(emulator_->folder() / "dosbox.log", 4096));
  end();
  return status;
}

}  // namespace dosbox
