#include "dosbox/dos_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <system_error>
#include <vector>

#include "dosbox/dos_console_image.h"
#include "dosbox/dos_session_image.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"
#include "process/console_signals.h"
#include "process/termination_signals.h"

extern char** environ;

namespace dosbox {
namespace fs = std::filesystem;
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;
// The server ends itself after two minutes without a program; a session close to that
// is not handed a program it might leave untaken, but ended and started anew.
constexpr auto kIdleLimit = std::chrono::seconds(100);
// After a Ctrl-C the emulator is given this long to end by itself.
constexpr auto kInterruptGrace = std::chrono::seconds(3);
// An emulator asked to end is given this long before it is killed.
constexpr auto kQuitGrace = std::chrono::seconds(2);

void sleep_a_millisecond() {
  timespec wait{0, 1000000};
  nanosleep(&wait, nullptr);
}

std::string read_small_file(const fs::path& file, std::size_t limit) {
  std::string bytes;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  char buffer[512];
  ssize_t got;
  while (bytes.size() < limit && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

void write_out(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// A file the server's programs write, copied out as it grows: in pieces, so that a
// program writing without end costs the driver no more memory than one piece, and what
// was copied is given back to the disk.
class GrowingFile {
 public:
  GrowingFile(fs::path file, std::FILE* to, bool as_console) : file_(std::move(file)), to_(to), as_console_(as_console) {}
  ~GrowingFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  // Copies what was added since the last call.
  void copy_new() {
    if (fd_ < 0) {
      fd_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
      if (fd_ < 0) return;
    }
    char buffer[65536];
    bool wrote = false;
    ssize_t got;
    while ((got = ::pread(fd_, buffer, sizeof buffer, offset_)) > 0) {
      const std::string_view piece(buffer, static_cast<std::size_t>(got));
      if (as_console_) {
        text_.convert(piece, converted_);  // one buffer for every piece, not one each
        write_out(to_, converted_);
      } else {
        write_out(to_, piece);
      }
      offset_ += got;
      wrote = true;
    }
    if (wrote) std::fflush(to_);
#ifdef FALLOC_FL_PUNCH_HOLE
    if (offset_ - released_ >= (1 << 20)) {
      ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, offset_);
      released_ = offset_;
    }
#endif
  }
  void finish() {
    copy_new();
    if (as_console_) write_out(to_, text_.finish());
    std::fflush(to_);
  }

 private:
  fs::path file_;
  std::FILE* to_;
  bool as_console_;
  ConsoleText text_;
  std::string converted_;
  int fd_ = -1;
  off_t offset_ = 0;
  off_t released_ = 0;
};

// The program's keyboard, when it is the driver's standard input: each question of the
// server's is answered once the input holds the answer, a byte read at a time, so that
// no more is taken from the input than the program reads (at most the line it asks for).
class HostKeyboard {
 public:
  HostKeyboard(fs::path y, int fd) : y_(std::move(y)), fd_(fd) {}

  // Called between the looks at the emulator: takes a question, answers it when it can.
  void serve() {
    if (!question_) {
      const std::optional<KeyboardQuestion> question =
          parse_keyboard_question(read_small_file(y_ / session_wire::kKeyQuestionFile, 8));
      if (!question) return;
      std::error_code ignored;
      fs::remove(y_ / session_wire::kKeyQuestionFile, ignored);
      question_ = *question;
      answer_.emplace(*question);
    }
    if (question_->kind == KeyboardQuestion::Kind::waiting) {
      if (owed_.empty() && !at_end_ && readable()) {
        KeyboardAnswer character(KeyboardQuestion{KeyboardQuestion::Kind::character, 1});
        char byte;
        if (read_byte(byte)) {
          character.take(byte);
          owed_ = character.bytes();
        }
      }
      // At the end of the input a character is there: DOS's Ctrl-Z, so that a program
      // waiting for a key does not wait for ever.
      if (!owed_.empty()) return reply(std::string("\1") + owed_[0]);
      if (at_end_) return reply("\1\x1A");
      return reply(std::string("\0", 1));
    }
    if (!owed_.empty()) {
      const std::size_t count = std::min(owed_.size(), question_->count);
      const std::string bytes = owed_.substr(0, count);
      owed_.erase(0, count);
      return reply(bytes);
    }
    while (!answer_->complete()) {
      if (at_end_) {
        answer_->end_of_input();
        break;
      }
      if (!readable()) return;
      char byte;
      if (read_byte(byte)) answer_->take(byte);
    }
    owed_ = answer_->left_over();
    reply(answer_->bytes());
  }

 private:
  bool readable() {
    pollfd input{fd_, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
  }
  // One byte; false at the end of the input (or a failed read, taken as its end).
  bool read_byte(char& byte) {
    ssize_t got;
    do {
      got = ::read(fd_, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got == 1) return true;
    at_end_ = true;
    return false;
  }
  void reply(const std::string& bytes) {
    std::error_code ignored;
    if (write_whole_file(y_ / "kans.new", bytes)) fs::rename(y_ / "kans.new", y_ / session_wire::kKeyAnswerFile, ignored);
    question_.reset();
    answer_.reset();
  }

  fs::path y_;
  int fd_;
  std::optional<KeyboardQuestion> question_;
  std::optional<KeyboardAnswer> answer_;
  std::string owed_;  // answered bytes the last answer could not hold
  bool at_end_ = false;
};

bool same_destination(std::FILE* a, std::FILE* b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(fileno(a), &first) == 0 && ::fstat(fileno(b), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino && first.st_rdev == second.st_rdev;
}

// True when `folder` holds a name that DOS would take for `name` besides `name` itself.
bool has_case_twin(const fs::path& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  const std::string wanted = dosfs::upper(name);
  bool twin = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name != name && dosfs::upper(entry->d_name) == wanted) {
      twin = true;
      break;
    }
  }
  ::closedir(dir);
  return twin;
}

Token new_token() {
  static std::random_device source;
  Token token;
  for (unsigned char& byte : token) byte = static_cast<unsigned char>(source());
  return token;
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
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& setting : own) replaced = replaced || name == setting.first;
    if (!replaced) environment.emplace_back(text);
  }
  for (const auto& [name, value] : own) environment.push_back(name + "=" + value);
  return environment;
}

std::string disk_state(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) == 0 && info.f_bavail * info.f_frsize < (1 << 16))
    return " (no room left in " + folder.parent_path().string() + ")";
  return "";
}


constexpr const char* kOfferVariable = "KORVANEL_DOS_SESSION";

// True while process `pid` runs (not ended, nor ended and waiting to be collected).
bool process_runs(pid_t pid) {
  if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat", 256);
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || (stat[paren + 2] != 'Z' && stat[paren + 2] != 'X');
}

}  // namespace

DosSession::DosSession(EmulatorSettings settings, bool offered) : settings_(std::move(settings)), offered_(offered) {
  // A window needs a display: without one SDL would draw the screen as letters into the
  // terminal, and the programs' output would be lost.
  if (settings_.display.empty()) settings_.window = false;
}

DosSession::~DosSession() { end(); }

pid_t DosSession::emulator_pid() const { return emulator_ ? emulator_->pid() : borrowed_emulator_; }

bool DosSession::emulator_ended() {
  return emulator_ ? emulator_->has_ended() : !process_runs(borrowed_emulator_);
}

bool DosSession::alive() {
  if (borrowed_emulator_ != 0) {
    if (process_runs(borrowed_emulator_)) return true;
    borrowed_emulator_ = 0;
    root_.clear();
    return false;
  }
  if (!emulator_) return false;
  if (emulator_->has_ended()) {
    emulator_->finish();
    emulator_.reset();
  }
  return emulator_.has_value();
}

// The request numbers are the session's, whoever makes the request: kept beside it.
unsigned char DosSession::next_number() {
  const std::string kept = read_small_file(root_ / "number", 1);
  if (kept.size() == 1) number_ = static_cast<unsigned char>(kept[0]);
  number_ = static_cast<unsigned char>((number_ + 1) % 0xFF);
  write_whole_file(root_ / "number", std::string(1, static_cast<char>(number_)));
  return number_;
}

// Takes the session the process that started this one offers, when it is there for
// this working directory and its emulator runs.
bool DosSession::borrow() {
  const char* offered = std::getenv(kOfferVariable);
  if (offered_ || !offered || offered[0] != '/') return false;
  const fs::path root = offered;
  const std::string state = read_small_file(root / "session", 8192);
  const std::size_t line_end = state.find('\n');
  if (line_end == std::string::npos) return false;
  pid_t pid = 0;
  for (const char c : state.substr(0, line_end)) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  std::string folder = state.substr(line_end + 1);
  if (!folder.empty() && folder.back() == '\n') folder.pop_back();
  std::error_code error;
  if (!process_runs(pid) || !fs::equivalent(folder, fs::current_path(error), error)) return false;
  borrowed_emulator_ = pid;
  root_ = root;
  working_directory_ = folder;
  return true;
}

bool DosSession::make_ready() {
  if (!settings_.emulator) return false;
  std::error_code error;
  const fs::path here = fs::current_path(error);
  if (alive() && here == working_directory_) return true;
  end();
  working_directory_ = here;
  std::string why;
  if (start(why)) return true;
  end();
  return false;
}

bool DosSession::start(std::string& why) {
  end();
  const fs::path base = private_folder_base(settings_.temporary_folder, working_directory_);
  remove_abandoned_folders(base);
  folder_ = std::make_unique<PrivateFolder>(base);
  const fs::path root = folder_->path();
  root_ = root;
  if (root.empty()) {
    why = "no private folder in " + base.string() + ": " + std::strerror(errno);
    return false;
  }
  std::error_code error;
  fs::create_symlink(working_directory_, root / "c", error);
  if (!error) fs::create_directory(root / "d", error);
  if (!error) fs::create_directory(root / "y", error);
  if (!error) fs::create_directory(root / "home", error);
  const std::vector<Mount> mounts{{'D', (root / "d").string()}};
  // In a terminal, the programs' screens and keyboards are the terminal's: the emulator
  // connects its first serial port to a listener of ours on the loopback address, and
  // the console link inside drives it.
  console_.reset();
  if (!settings_.window && ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) console_ = ConsoleChannel::listen();
  const std::string serial1 = console_ ? console_serial_line(console_->port()).substr(std::string("serial1=").size()) : "";
  if (console_ && !write_whole_file(root / "y" / session_wire::kConsoleProgram,
                                    std::string_view(reinterpret_cast<const char*>(kDosConsoleImage),
                                                     sizeof kDosConsoleImage)))
    console_.reset();
  if (error || !write_whole_file(root / "dosbox.conf", configuration((root / "home" / "capture").string(), serial1)) ||
      !write_whole_file(root / "y" / session_wire::kServerProgram,
                        std::string_view(reinterpret_cast<const char*>(kDosSessionImage), sizeof kDosSessionImage)) ||
      !write_whole_file(root / "y" / session_wire::kStartBatch, start_batch(mounts, settings_.window, console_.has_value()))) {
    why = "the private folder cannot be written" + disk_state(root);
    return false;
  }

  std::vector<std::string> argv{*settings_.emulator, "-conf", (root / "dosbox.conf").string()};
  if (!settings_.user_configuration.empty()) {
    argv.emplace_back("-conf");
    argv.push_back(settings_.user_configuration);
  }
  // After the user's own [autoexec]; the batch file ends the emulator, and the last exit
  // does when the batch file could not be reached.
  for (const std::string& command : {"mount c " + (root / "c").string(), "mount y " + (root / "y").string(),
                                     std::string("call y:\\run.bat"),
                                     std::string("exit")}) {
    argv.emplace_back("-c");
    argv.push_back(command);
  }
  const std::vector<std::string> environment = emulator_environment(root / "home", settings_);
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int messages = ::open((root / "dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (no_input < 0 || messages < 0) {
    why = std::string("the private folder cannot be written: ") + std::strerror(errno);
    if (no_input >= 0) ::close(no_input);
    if (messages >= 0) ::close(messages);
    return false;
  }
  process::ChildCommand command{*settings_.emulator, argv, no_input, messages, messages};
  command.environment = &environment;
  command.dies_with_parent = true;
  // Whatever the emulator leaves in its own folder (a core dump) stays in the private one.
  command.working_directory = (root / "home").string();
  emulator_ = process::Child::start(command);
  const int start_error = errno;
  ::close(no_input);
  ::close(messages);
  if (!emulator_) {
    why = "DOSBox (" + *settings_.emulator + ") cannot be started: " + std::strerror(start_error);
    return false;
  }
  // The emulator connects while it reads its configuration, or never.
  if (console_ && !console_->accept(std::chrono::seconds(5), emulator_->pid())) console_.reset();
  number_ = 0;
  last_used_ = std::chrono::steady_clock::now();
  write_whole_file(root / "session", std::to_string(emulator_->pid()) + "\n" + working_directory_.string() + "\n");
  if (offered_) ::setenv(kOfferVariable, root.c_str(), 1);
  // A SIGTERM or SIGHUP at any moment (at a prompt too) takes the emulator and the
  // folder with it.
  ends_with_this_process_.emplace(emulator_->pid(), root.string());
  return true;
}

void DosSession::end() {
  if (borrowed_emulator_ != 0) {  // the offering process's to end
    borrowed_emulator_ = 0;
    root_.clear();
    return;
  }
  if (alive()) {
    // Asked to quit, the server ends the emulator; one that does not is killed.
    Request quit;
    quit.number = next_number();
    quit.quit = true;
    const fs::path y = root_ / "y";
    std::error_code ignored;
    if (const auto bytes = request_bytes(quit); bytes && write_whole_file(y / "req.new", *bytes))
      fs::rename(y / "req.new", y / session_wire::kRequestFile, ignored);
    const auto deadline = std::chrono::steady_clock::now() + kQuitGrace;
    while (alive() && std::chrono::steady_clock::now() < deadline) sleep_a_millisecond();
    if (alive()) emulator_->kill();
    emulator_.reset();
  }
  if (offered_ && !root_.empty()) ::unsetenv(kOfferVariable);
  ends_with_this_process_.reset();
  console_.reset();
  folder_.reset();
  root_.clear();
}

// Where the program runs from: "C:\NAME.EXE" in the working directory, else a copy on D:.
std::optional<std::string> DosSession::place_program(const fs::path& program, std::string& why) {
  std::error_code error;
  const std::string name = program.filename().string();
  const std::string dos_name = dosfs::upper(name);
  if (fs::equivalent(program.parent_path(), working_directory_, error) &&
      !has_case_twin(program.parent_path(), name))
    return "C:\\" + dos_name;
  const fs::path copy = root_ / "d" / dos_name;
  const fs::file_time_type changed = fs::last_write_time(program, error);
  if (error) {
    why = "it cannot be read: " + error.message();
    return std::nullopt;
  }
  // What each copy is a copy of is kept beside the drive, for whoever shares the
  // session: the copy is made again when another file, or the file changed, is wanted.
  const fs::path record = root_ / "copies" / dos_name;
  const std::string source = program.string() + "\n" + std::to_string(changed.time_since_epoch().count()) + "\n";
  if (read_small_file(record, 8192) != source || !fs::exists(copy, error)) {
    fs::create_directory(root_ / "copies", error);
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
    if (error || !write_whole_file(record, source)) {
      why = "it cannot be copied into the private folder" + (error ? ": " + error.message() : std::string()) +
            disk_state(root_);
      return std::nullopt;
    }
    copied_ = true;
    if (folder_) {
      folder_->note_file("d/" + dos_name);
      folder_->note_file("copies/" + dos_name);
    }
  }
  return "D:\\" + dos_name;
}

int DosSession::run(const fs::path& program, std::string_view command_word, std::string_view tail,
                    const process::CommandStreams& streams, std::string* not_run) {
  const auto refuse = [&](const std::string& message, const std::string& why) {
    if (not_run) *not_run = why;
    return process::fail(streams, message);
  };
  if (!settings_.emulator) return refuse(no_emulator(command_word, settings_.configured_emulator), "no emulator");
  if (!settings_.user_configuration.empty()) {
    const int fd = ::open(settings_.user_configuration.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    const bool readable = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (fd >= 0) ::close(fd);
    if (!readable) {
      const std::string why = "KORVANEL_DOSBOX_CONF (" + settings_.user_configuration + ") cannot be read";
      return refuse(cannot_run(command_word, why), why);
    }
    if (const auto conflict = configuration_conflict(read_small_file(settings_.user_configuration, 1 << 20))) {
      const std::string why = "KORVANEL_DOSBOX_CONF (" + settings_.user_configuration + ") " + *conflict;
      return refuse(cannot_run(command_word, why), why);
    }
  }
  std::error_code error;
  const fs::path program_file = fs::absolute(program, error);
  const std::string name = program_file.filename().string();
  if (!dosfs::is_dos_name(name)) {
    const std::string why = "DOS cannot name " + name;
    return refuse(cannot_run(command_word, why), why);
  }
  {
    struct stat info {};
    const std::string head = read_small_file(program_file, 32);
    if (::stat(program_file.c_str(), &info) != 0) return refuse(cannot_run(command_word, "it is gone"), "it is gone");
    if (const auto problem = load_problem(head, static_cast<std::uint64_t>(info.st_size))) {
      if (not_run) *not_run = *problem;
      return process::fail(streams, *problem + " - " + std::string(command_word) + "\n");
    }
  }

  const fs::path here = fs::current_path(error);
  if (alive() && (here != working_directory_ || std::chrono::steady_clock::now() - last_used_ > kIdleLimit)) end();
  std::string why;
  if (!alive() && !borrow()) {
    working_directory_ = here;
    if (!start(why)) {
      end();
      return refuse(cannot_run(command_word, why), why);
    }
  }
  const std::optional<std::string> program_path = place_program(program_file, why);
  if (!program_path) return refuse(cannot_run(command_word, why), why);

  Request request;
  request.number = next_number();
  // The terminal is the program's screen and keyboard when the command's own streams
  // are the terminal; output into a file, or from a pipe, is captured.
  request.console_link = console_ && !streams.out_is_file && ::isatty(fileno(streams.in)) == 1 &&
                         ::isatty(fileno(streams.out)) == 1;
  // In a window too: output the command sends into a file goes into the file.
  request.captured = (!settings_.window || streams.out_is_file) && !request.console_link;
  request.errors_with_output = request.captured && !streams.out_is_file && same_destination(streams.out, streams.err);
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
  request.program_path = *program_path;
  const std::optional<std::string> bytes = request_bytes(request);
  if (!bytes) return refuse(cannot_run(command_word, "the command tail is too long"), "the command tail is too long");
  const fs::path y = root_ / "y";
  for (const std::string_view file : {session_wire::kAnswerFile, session_wire::kScreenTailFile, session_wire::kOutputFile, session_wire::kErrorsFile,
                                     session_wire::kKeyQuestionFile, session_wire::kKeyAnswerFile})
    fs::remove(y / file, error);
  std::fflush(nullptr);  // what the caller wrote comes first
  bool requested = write_whole_file(y / "req.new", *bytes);
  if (requested) {
    fs::rename(y / "req.new", y / session_wire::kRequestFile, error);
    requested = !error;
  }
  if (!requested) {
    why = "the private folder cannot be written" + disk_state(root_);
    end();
    return refuse(cannot_run(command_word, why), why);
  }

  GrowingFile output(y / session_wire::kOutputFile, streams.out, !streams.out_is_file);
  GrowingFile errors(y / session_wire::kErrorsFile, streams.err, true);
  HostKeyboard keyboard(y, fileno(streams.in));
  std::optional<Answer> answer;
  int emulator_status = 0;
  bool ended = false;
  bool interrupted = false;
  bool answer_lost = false;
  {
    process::CountedConsoleInterrupts counted;
    process::ChildRun run;  // SIGTERM and SIGHUP go on to the emulator
    run.started(emulator_pid());
    if (request.console_link) {
      // The program's screen and keys, until it ends; then its answer, as for any.
      const RelayIo io{fileno(streams.in), true, fileno(streams.out), true, fileno(streams.err), true};
      // The server hands the end of the screen over in a file, written before the answer.
      const auto screen_tail = [&]() -> std::optional<std::string> {
        if (!parse_answer(read_small_file(y / session_wire::kAnswerFile, 64), request)) return std::nullopt;
        return read_small_file(y / session_wire::kScreenTailFile, 16384);
      };
      const RelayEnd relayed = console_->relay(
          io, [&] { return emulator_ended() || run.signal_passed_on() != 0 || counted.count() > 1; }, screen_tail);
      if (relayed.why == RelayEnd::Why::interrupted_twice) ::kill(emulator_pid(), SIGKILL);
      if (relayed.why == RelayEnd::Why::link_lost) ::kill(emulator_pid(), SIGKILL);  // no screen, no session
    }
    std::optional<std::chrono::steady_clock::time_point> interrupted_at;
    std::optional<std::chrono::steady_clock::time_point> short_answer_since;
    while (true) {
      if (request.captured) {
        output.copy_new();
        errors.copy_new();
        keyboard.serve();
      }
      const std::string record = read_small_file(y / session_wire::kAnswerFile, 64);
      answer = parse_answer(record, request);
      if (answer) break;
      // On a full disk the emulator makes the answer's file but cannot fill it, and the
      // server, told nothing of it, goes on waiting: an answer still short a second
      // later, with no room left, is one that will not come.
      if (!record.empty() || fs::exists(y / session_wire::kAnswerFile, error)) {
        const auto now = std::chrono::steady_clock::now();
        if (!short_answer_since) short_answer_since = now;
        if (record.size() < session_wire::kStartedAnswerSize && now - *short_answer_since > std::chrono::seconds(1) &&
            !disk_state(root_).empty()) {
          answer_lost = true;
          break;
        }
      }
      if (emulator_ended()) {
        ended = true;
        break;
      }
      if (counted.count() > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (!interrupted_at) interrupted_at = now;
        if (counted.count() > 1 || now - *interrupted_at > kInterruptGrace) {
          ::kill(emulator_pid(), SIGKILL);
        }
      }
      sleep_a_millisecond();
    }
    interrupted = counted.count() > 0;
    if (const int sig = run.stop_passing_on(); sig != 0) {
      // Ended by SIGTERM or SIGHUP: the emulator and this process end, nothing else runs.
      if (emulator_) emulator_->kill();
      emulator_.reset();
      end();
      process::end_by_signal(sig);
    }
  }
  if (ended) {
    emulator_status = emulator_ ? emulator_->finish() : -1;
    emulator_.reset();
  }
  if (request.captured) {
    output.finish();
    errors.finish();
  }
  last_used_ = std::chrono::steady_clock::now();
  if (answer && answer->started) return answer->exit_code;
  if (answer) {
    const std::string reason = "DOS cannot load it (error " + std::to_string(answer->load_error) + ")";
    return refuse(cannot_run(command_word, reason), reason);
  }
  if (answer_lost) {
    why = "could not write the program's answer" + disk_state(root_) + "; its output may be lost";
    if (not_run) *not_run = "DOSBox " + why;
    process::fail(streams, emulator_failed(command_word, why));
    write_out(streams.err, read_small_file(root_ / "dosbox.log", 4096));
    end();
    return 1;
  }
  // The emulator ended before the program did.
  if (interrupted) {
    if (not_run) *not_run = "ended by Ctrl-C";
    end();
    return 0x100 | SIGINT;
  }
  const std::string log = read_small_file(root_ / "dosbox.log", 4096);
  // Whether the program had started, the emulator cannot say: it ended first.
  why = emulator_status == -1 ? std::string("ended before the program did")
        : emulator_status > 0xFF ? "was ended by signal " + std::to_string(emulator_status & 0xFF)
                                 : "ended with status " + std::to_string(emulator_status) + " before the program did";
  why += disk_state(root_);
  if (not_run) *not_run = "DOSBox " + why;
  process::fail(streams, emulator_failed(command_word, why));
  write_out(streams.err, log);
  end();
  return emulator_status > 0 ? emulator_status : 1;
}

}  // namespace dosbox
