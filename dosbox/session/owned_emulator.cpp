#include "dosbox/session/owned_emulator.h"

#include <csignal>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "dosbox/dos_side/dos_console_image.h"
#include "dosbox/dos_side/dos_session_image.h"
#include "dosbox/session/session_files.h"
#include "dosbox/session/session_protocol.h"
#include "process/termination_signals.h"

namespace dosbox {
namespace fs = std::filesystem;
namespace {

// An emulator asked to end is given this long before it is killed.
constexpr auto kQuitGrace = std::chrono::seconds(2);
// The emulator connects to the console link while it reads its configuration, or never.
constexpr auto kConsoleConnectWait = std::chrono::seconds(5);

std::string_view image(const unsigned char* bytes, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

// This process's environment with the emulator's own settings over it.
std::vector<std::string> emulator_environment(const fs::path& home, const EmulatorSettings& settings) {
  std::vector<std::pair<std::string, std::string>> own = {
      // Its home holds the only DOSBox settings it could read besides ours.
      {"HOME", home.string()},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  if (!settings.window) own.emplace_back("SDL_VIDEODRIVER", "dummy");  // headless even with a display
  if (settings.window && !settings.xauthority.empty()) own.emplace_back("XAUTHORITY", settings.xauthority);
  std::vector<std::string> environment;
  for (std::string& entry : this_process_environment()) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& setting : own) replaced = replaced || name == setting.first;
    if (!replaced) environment.push_back(std::move(entry));
  }
  for (const auto& [name, value] : own) environment.push_back(name + "=" + value);
  return environment;
}

std::vector<std::string> emulator_arguments(const EmulatorSettings& settings, const fs::path& root) {
  std::vector<std::string> argv{*settings.emulator, "-conf", (root / "dosbox.conf").string()};
  if (!settings.user_configuration.empty()) {
    argv.emplace_back("-conf");
    argv.push_back(settings.user_configuration);
  }
  // After the user's own [autoexec]; the batch file ends the emulator, and the last exit
  // does when the batch file could not be reached. Whatever that [autoexec] mounted as
  // C: or Y: in a way the check of the user's configuration did not see (a copy of
  // MOUNT.COM under another name, a variable set under a condition) is unmounted first,
  // so that the drives are the bridge's whatever it did (D: is, in the start batch).
  for (const std::string& command :
       {std::string("mount -u c >NUL"), "mount c " + (root / "c").string(), std::string("mount -u y >NUL"),
        "mount y " + (root / "y").string(), std::string("call y:\\run.bat"), std::string("exit")}) {
    argv.emplace_back("-c");
    argv.push_back(command);
  }
  return argv;
}

}  // namespace

std::unique_ptr<OwnedEmulator> OwnedEmulator::start(const EmulatorSettings& settings, const fs::path& working_directory,
                                                    Clock& clock, std::string& why) {
  const fs::path base = private_folder_base(settings.temporary_folder, working_directory);
  remove_abandoned_folders(base);
  std::unique_ptr<OwnedEmulator> emulator;
  {
    // A SIGTERM or SIGHUP from the folder's making on takes it with this process: held
    // back until the folder is on the termination list.
    const process::TerminationSignalsHeld held;
    auto folder = std::make_unique<PrivateFolder>(base);
    if (folder->path().empty()) {
      why = "no private folder in " + base.string() + ": " + std::strerror(errno);
      return nullptr;
    }
    emulator.reset(new OwnedEmulator(std::move(folder), working_directory, clock));
    emulator->ends_with_this_process_.emplace(0, emulator->folder().string());
  }
  if (!emulator->lay_out(settings, why) || !emulator->launch(settings, why)) return nullptr;
  return emulator;
}

OwnedEmulator::OwnedEmulator(std::unique_ptr<PrivateFolder> folder, const fs::path& working_directory, Clock& clock)
    : Emulator(folder->path(), working_directory), folder_(std::move(folder)), clock_(clock) {}

// The drives (C: the working directory, D: the copies, Y: the mailbox), the emulator's
// home, its configuration and the DOS programs it starts with.
bool OwnedEmulator::lay_out(const EmulatorSettings& settings, std::string& why) {
  const fs::path& root = folder();
  bool laid_out = folder_->link("c", working_directory());
  for (const char* made : {"d", "y", "home"}) {
    std::error_code error;
    if (laid_out) laid_out = fs::create_directory(root / made, error) || !error;
  }
  // In a terminal, the programs' screens and keyboards are the terminal's: the emulator
  // connects its first serial port to a listener of ours on the loopback address, and
  // the console link inside drives it.
  if (!settings.window && standard_streams_are_terminals()) console_ = ConsoleChannel::open_for(settings.user_configuration);
  const std::string serial1 = console_ ? console_serial_line(console_->port()).substr(std::string("serial1=").size()) : "";
  if (console_ && !write_whole_file(root / "y" / session_wire::kConsoleProgram, image(kDosConsoleImage, sizeof kDosConsoleImage)))
    console_.reset();
  const std::vector<Mount> mounts{{'D', (root / "d").string()}};
  if (!laid_out || !write_whole_file(root / "dosbox.conf", configuration((root / "home" / "capture").string(), serial1)) ||
      !write_whole_file(root / "y" / session_wire::kServerProgram, image(kDosSessionImage, sizeof kDosSessionImage)) ||
      !write_whole_file(root / "y" / session_wire::kStartBatch, start_batch(mounts, settings.window, console_.has_value()))) {
    why = "the private folder cannot be written" + disk_state(root);
    return false;
  }
  return true;
}

bool OwnedEmulator::launch(const EmulatorSettings& settings, std::string& why) {
  const fs::path& root = folder();
  const std::vector<std::string> argv = emulator_arguments(settings, root);
  const std::vector<std::string> environment = emulator_environment(root / "home", settings);
  {
    const QuietChildStreams streams(root / "dosbox.log");
    if (!streams.opened()) {
      why = std::string("the private folder cannot be written: ") + std::strerror(streams.error());
      return false;
    }
    process::ChildCommand command;
    command.program = *settings.emulator;
    command.argv = argv;
    command.input_fd = streams.input();
    command.output_fd = streams.messages();
    command.error_fd = streams.messages();
    command.environment = &environment;
    command.dies_with_parent = true;
    // KORVANEL_DOSBOX may be a script that starts the emulator without exec: all it
    // starts is in the group, and ends with it.
    command.own_process_group = true;
    // Whatever the emulator leaves in its own folder (a core dump) stays in the private one.
    command.working_directory = (root / "home").string();
    // A SIGTERM or SIGHUP at any moment from the start on (at a prompt too, or while
    // the emulator connects the console link) takes the emulator and the folder with it:
    // held back until the emulator is on the termination list.
    const process::TerminationSignalsHeld held;
    child_ = process::Child::start(command);
    if (!child_) {
      why = "DOSBox (" + *settings.emulator + ") cannot be started: " + std::strerror(errno);
      return false;
    }
    ends_with_this_process_ = process::EndsWithThisProcess(child_->pid(), root.string(), child_->leads_process_group());
  }
  if (console_ && !console_->accept_or_say(kConsoleConnectWait, child_->pid(), [this] { return child_->has_ended(); }))
    console_.reset();
  // For whoever borrows the session (borrowed_emulator.h).
  write_whole_file(root / "session", std::to_string(child_->pid()) + "\n" + working_directory().string() + "\n");
  return true;
}

OwnedEmulator::~OwnedEmulator() {
  if (runs()) quit();
  ends_with_this_process_.reset();
  console_.reset();
  folder_.reset();
}

// Asked to quit, the server ends the emulator; one that does not is killed.
void OwnedEmulator::quit() {
  Request request;
  request.number = next_request_number();
  request.quit = true;
  if (const auto bytes = request_bytes(request)) mailbox().put(session_wire::kRequestFile, *bytes);
  const auto deadline = clock_.now() + kQuitGrace;
  while (runs() && clock_.now() < deadline) clock_.sleep_for(kRunPoll);
  if (runs()) {
    child_->signal(SIGKILL);
    collect();
  }
}

void OwnedEmulator::kill() {
  if (child_) child_->signal(SIGKILL);
}

bool OwnedEmulator::runs() {
  if (child_ && child_->has_ended()) collect();
  return child_.has_value();
}

int OwnedEmulator::finish() { return child_ ? collect() : -1; }

void OwnedEmulator::end_at_once() {
  if (!child_) return;
  child_->signal(SIGKILL);
  collect();
}

// The emulator, ended, is taken off the termination list before it is collected: its
// number (and its group's) is free for another process once it is, and a SIGTERM then
// must not kill that one. The private folder stays on the list.
int OwnedEmulator::collect() {
  ends_with_this_process_ = process::EndsWithThisProcess(0, folder().string());
  const int status = child_->finish();
  child_.reset();
  return status;
}

}  // namespace dosbox
