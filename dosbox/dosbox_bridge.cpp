/*
 * Runs a DOS program by starting a DOSBox process and exchanging files with it through a private
 * folder that the emulator sees as drive Y:. The pure functions at the top build what goes in
 * (loader image, session request, configuration, batch file) and interpret what comes back (output
 * text, exit record). run_dos_program chooses between two ways: while a KeptDosSession lives and
 * no window is asked for, it hands the program to one shared Session; otherwise, or when that
 * session returns nothing, it starts an emulator for this program alone. Both ways read OUT.TXT,
 * ERR.TXT and STATUS.BIN after the program has ended. The shared session and its counter are plain
 * globals without a lock, so calls have to come from one thread at a time.
 */
#include "dosbox/dosbox_bridge.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <system_error>
#include <vector>

#include "process/console_signals.h"
#include "dosbox/dos_loader_image.h"
#include "dosbox/dos_session_image.h"
#include "dosfs/dos_names.h"
#include "dosfs/dos_text.h"
#include "process/process.h"
#include "process/search_path.h"
#include "process/termination_signals.h"

// POSIX leaves it to the program to declare this; emulator_environment copies from it.
extern char** environ;

namespace dosbox {
namespace fs = std::filesystem;


// An empty setting counts as unset, so KORVANEL_DOSBOX="" still searches for "dosbox".
std::optional<std::string> find_emulator(const char* configured, std::string_view path_variable) {
  return process::find_in_path(configured && *configured ? configured : "dosbox", path_variable);
}

// Appends the parameters to the loader's code, at fixed offsets from the image's end: one flag
// byte, the 128-byte tail block, then the program's path with a closing NUL. Nothing is cut short:
// a tail or path that does not fit gives nullopt.
std::optional<std::string> loader_program(bool headless, std::string_view tail,
                                          std::string_view program_path) {
  // DOS keeps the tail in 128 bytes: its length, at most 126 characters, and CR.
  if (tail.size() > 126 || program_path.size() > 127) return std::nullopt;
  std::string image(reinterpret_cast<const char*>(kDosLoaderImage), sizeof kDosLoaderImage);
  image += static_cast<char>(headless ? 1 : 0);
  // For the tail " /V" the block holds 3, the three characters and CR at index 4. With the longest
  // tail, 126 characters, CR lands at index 127, the block's last byte, which is why the limit
  // above cannot be raised.
  std::string tail_block(128, '\0');
  tail_block[0] = static_cast<char>(tail.size());
  tail_block.replace(1, tail.size(), tail);
  tail_block[1 + tail.size()] = '\r';
  image += tail_block;
  image += program_path;
  image += '\0';
  return image;
}

// Builds one request: a head of exactly 160 bytes, then the program's path and a NUL. The head
// holds the number at 0, the flags at 1 (1 headless, 2 quit), the drive count at 2, the drives
// from 3, the tail's length at 32 and the tail from 33. The server reads the same layout, so a
// change here needs one there.
std::optional<std::string> session_request(unsigned char number, bool headless, bool quit,
                                           const std::vector<int>& drives, std::string_view tail,
                                           std::string_view program_path) {
  // These limits keep the fields apart: 29 drives fill bytes 3 to 31, just short of the tail's
  // length at 32, and a tail of 126 characters puts its CR at 159, the last byte of the head.
  if (tail.size() > 126 || program_path.size() > 127 || drives.size() > 29) return std::nullopt;
  std::string request(160, '\0');
  request[0] = static_cast<char>(number);
  request[1] = static_cast<char>((headless ? 1 : 0) | (quit ? 2 : 0));
  request[2] = static_cast<char>(drives.size());
  for (std::size_t i = 0; i < drives.size(); ++i) request[3 + i] = static_cast<char>(drives[i]);
  request[32] = static_cast<char>(tail.size());
  request.replace(33, tail.size(), tail);
  request[33 + tail.size()] = '\r';
  request += program_path;
  request += '\0';
  return request;
}

// The capture folder is passed in so that what the emulator records lands in the private folder
// and is removed with it. A configuration given later on the command line can override these
// values.
std::string configuration(const fs::path& captures) {
  return "[sdl]\n"
         "fullscreen=false\n"
         "[dosbox]\n"
         "captures=" + captures.string() + "\n"
         "[cpu]\n"
         "cycles=max\n"
         "[mixer]\n"
         "nosound=true\n"
         "[midi]\n"
         "mpu401=none\n"
         "mididevice=none\n"
         "[sblaster]\n"
         "sbtype=none\n"
         "[gus]\n"
         "gus=false\n"
         "[speaker]\n"
         "pcspeaker=false\n"
         "tandy=off\n"
         "disney=false\n"
         "[joystick]\n"
         "joysticktype=none\n"
         "[serial]\n"
         "serial1=disabled\n"
         "serial2=disabled\n"
         "serial3=disabled\n"
         "serial4=disabled\n"
         "[ipx]\n"
         "ipx=false\n";
}

// Gives the batch file for a single run. Without a folder the program is in the working directory,
// already mounted as C:, and no D: is mounted; the path built into the loader has to name the same
// drive. The folder goes into the mount command unquoted, so callers pass the link in the private
// folder and not the program's real folder.
std::string start_batch(const std::optional<fs::path>& program_folder) {
  std::string batch = "@echo off\r\n";
  if (program_folder) batch += "mount d " + program_folder->string() + "\r\n";
  batch += "c:\r\n"
           "y:\\run.com\r\n"
           "exit\r\n";
  return batch;
}

// Turns CR LF into LF and keeps every other CR, such as one that rewrites a progress line. Only
// the CR directly before LF goes: CR CR LF becomes CR LF, and a CR at the very end stays.
std::string console_text(std::string_view dos_output) {
  std::string text;
  text.reserve(dos_output.size());
  for (std::size_t i = 0; i < dos_output.size(); ++i) {
    if (dos_output[i] == '\r' && i + 1 < dos_output.size() && dos_output[i + 1] == '\n') continue;
    text += dos_output[i];
  }
  return text;
}

// Tells the two kinds of record apart by length. Two bytes mean the program ran, and the first is
// its exit code. Three bytes starting with 'E' carry a load error, low byte first: 'E', 2, 0 gives
// 2. Anything else, an empty record included, gives nullopt and leaves load_error untouched, so
// callers set it to 0 beforehand to tell "not loaded" from "no record".
std::optional<int> exit_code(std::string_view record, int* load_error) {
  if (record.size() == 2) return static_cast<unsigned char>(record[0]);
  if (record.size() == 3 && record[0] == 'E' && load_error)
    *load_error = static_cast<unsigned char>(record[1]) | static_cast<unsigned char>(record[2]) << 8;
  return std::nullopt;
}

std::string no_emulator(std::string_view command_word, const char* configured) {
  std::string message = "Cannot execute " + std::string(command_word) + ": it is a DOS program and ";
  if (configured && *configured)
    message += "KORVANEL_DOSBOX (" + std::string(configured) + ") names no program";
  else
    message += "no dosbox was found along PATH";
  return message + " (install dosbox, or set KORVANEL_DOSBOX to the emulator)\n";
}

std::string cannot_load(std::string_view command_word, std::string_view why) {
  return "Cannot execute " + std::string(command_word) + " under DOSBox: " + std::string(why) + "\n";
}

// The text ends by announcing the emulator's messages, so the caller has to write dosbox.log right
// after it.
std::string emulator_failed(std::string_view command_word, int status) {
  return "Cannot execute " + std::string(command_word) + ": DOSBox failed with status " +
         std::to_string(status) + "; its messages follow\n";
}


namespace {

// Unset, empty and "0" all count as off.
bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::string_view(value) != "0";
}

// The folder the private folder goes in: TMPDIR, unless the emulator could not take
// its name in a mount command or it lies inside the working directory.
fs::path temporary_base(const fs::path& working_directory) {
  const char* tmpdir = std::getenv("TMPDIR");
  if (!tmpdir || tmpdir[0] != '/') return "/tmp";
  for (const char* c = tmpdir; *c; ++c) {
    // A space or a quote, for instance, would split or change the mount command, which is written
    // without quoting.
    const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                       (*c >= '0' && *c <= '9') || std::strchr("/._-+", *c);
    if (!plain) return "/tmp";
  }
  std::error_code error;
  const fs::path base = fs::weakly_canonical(tmpdir, error);
  if (error) return "/tmp";
  // The slash added to both sides keeps a mere common beginning from matching: with the working
  // directory /home/a, the base /home/ab is not inside it, while /home/a and /home/a/tmp are. A
  // private folder inside the working directory would show up on the program's own drive C:.
  const std::string inside = working_directory.string() + "/";
  if ((base.string() + "/").starts_with(inside)) return "/tmp";
  return base;
}

// The private folder, removed with everything in it at the end.
class PrivateFolder {
 public:
  explicit PrivateFolder(const fs::path& base) {
    // mkdtemp fills in the X's in place and creates the folder for this user alone. On failure
    // path_ stays empty and errno holds the reason, so users of the class test path() before
    // anything else.
    std::string name = (base / "korvanel-dos-XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    // remove_all removes symbolic links themselves and does not follow them. The cleanup depends
    // on that, since the folder holds links to the working directory and to program folders.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Closes the stream before testing it, so that an error that shows only when the buffer is
// flushed, such as a full disk, is reported too.
bool write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// A file that is missing or cannot be opened reads as an empty string. The wait in Session::run
// relies on this while STATUS.BIN does not exist yet, and so do programs that left no output.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_out(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// This process's environment with the emulator's own settings over it.
std::vector<std::string> emulator_environment(const fs::path& home, bool headless) {
  std::vector<std::pair<std::string, std::string>> settings = {
      // Its home holds the only DOSBox settings it could read besides ours.
      {"HOME", home.string()},
      {"SDL_AUDIODRIVER", "dummy"},
  };
  // Headless even where a display is set.
  if (headless) settings.emplace_back("SDL_VIDEODRIVER", "dummy");
  const char* user_home = std::getenv("HOME");
  // The X server's key stays where it was found, now that HOME points elsewhere.
  if (!headless && !std::getenv("XAUTHORITY") && user_home)
    settings.emplace_back("XAUTHORITY", std::string(user_home) + "/.Xauthority");

  // Inherited entries with the same name are dropped before ours are added. With two HOME entries
  // in one environment, which of them counts would depend on how it is read.
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& setting : settings) replaced = replaced || name == setting.first;
    if (!replaced) environment.emplace_back(text);
  }
  for (const auto& [name, value] : settings) environment.push_back(name + "=" + value);
  return environment;
}

void sleep_a_millisecond() {
  timespec wait{0, 1000000};
  nanosleep(&wait, nullptr);
}

// What a session is started for; another set asks for another session.
struct SessionSetting {
  std::string emulator;
  std::string user_configuration;
  fs::path working_directory;
  std::string path_variable;
  bool operator==(const SessionSetting&) const = default;
};

// One emulator running the session server, with its private folder.
class Session {
 public:
  explicit Session(SessionSetting setting) : setting_(std::move(setting)) {}
  ~Session() { end(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const SessionSetting& setting() const { return setting_; }

  // The drive letter a program in `folder` is started from; 0 when none.
  char drive_of(const fs::path& folder) const {
    std::error_code error;
    if (fs::equivalent(folder, setting_.working_directory, error)) return 'C';
    for (std::size_t i = 0; i < folders_.size(); ++i) {
      if (fs::equivalent(folder, folders_[i], error)) return static_cast<char>('D' + i);
    }
    return 0;
  }

  // Runs the program; nullopt when the session cannot be started.
  std::optional<int> run(const fs::path& folder, const std::string& name, std::string_view command_word,
                         std::string_view tail, const process::CommandStreams& streams) {
    // The server ends itself after two minutes without a program; a session close to
    // that is not handed a program it might leave untaken, but ended and started anew.
    if (alive() && std::chrono::steady_clock::now() - last_used_ > std::chrono::seconds(100)) end();
    if (!alive() && !start()) return std::nullopt;
    const char drive = drive_of(folder);
    if (drive == 0) return std::nullopt;
    // Numbers run from 0 to 254 and then start again, so 255 is not used. The answer repeats the
    // number, which ties a STATUS.BIN to this request and not to an earlier one.
    number_ = static_cast<unsigned char>((number_ + 1) % 0xFF);
    const std::optional<std::string> request = dosbox::session_request(
        number_, true, false, drives_, tail, std::string(1, drive) + ":\\" + dosfs::upper(name));
    if (!request) return std::nullopt;
    const fs::path y = folder_->path() / "y";
    std::error_code ignored;
    // What the last program left has to go before the new request appears; otherwise its output
    // could be shown again as this program's.
    for (const char* file : {"STATUS.BIN", "OUT.TXT", "ERR.TXT"}) fs::remove(y / file, ignored);
    std::fflush(nullptr);  // what the caller wrote comes first
    // The request is written under another name and then renamed within the same folder, so
    // REQ.BIN appears with its whole contents at once. Written directly, it could be picked up
    // half finished.
    if (!write_file(y / "req.new", *request)) return std::nullopt;
    fs::rename(y / "req.new", y / "REQ.BIN", ignored);
    if (ignored) return std::nullopt;

    std::string record;
    int emulator_status = 0;
    {
      process::IgnoredConsoleSignals console_signals;  // Ctrl-C goes to the emulator, in this group
      process::ChildRun run;  // SIGTERM and SIGHUP go on to the emulator
      run.started(pid_);
      // Checks the answer file and the emulator in turn, a millisecond apart. It ends with a
      // record carrying our number, or with an empty record once the emulator has gone; there is
      // no time limit, since a program may run for as long as it likes.
      while (true) {
        record = read_file(y / "STATUS.BIN");
        if (record.size() >= 3 && static_cast<unsigned char>(record[0]) == number_) break;
        siginfo_t info{};
        // With WNOHANG and no ended child, waitid also returns 0, so si_pid is what tells the two
        // cases apart. WNOWAIT leaves the child to be collected, so that run.wait() can still
        // fetch its status.
        info.si_pid = 0;
        if (waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
          // Ended by Ctrl-C, a signal passed on (then this process ends too) or a failure.
          const int wait_status = run.wait();
          pid_ = 0;
          // An exit status stays in 0 to 255, and an end by a signal is put above that range:
          // SIGINT (2) gives 0x102, SIGTERM (15) gives 0x20F. The test for a value over 0xFF below
          // depends on this split.
          emulator_status = wait_status == -1         ? -1
                            : WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                                     : (WTERMSIG(wait_status) == SIGINT ? 0x100 : 0x200) |
                                                           WTERMSIG(wait_status);
          record.clear();
          break;
        }
        sleep_a_millisecond();
      }
    }
    last_used_ = std::chrono::steady_clock::now();
    const std::string output = read_file(y / "OUT.TXT");
    write_out(streams.out, streams.out_is_file ? output : dosbox::console_text(output));
    write_out(streams.err, dosbox::console_text(read_file(y / "ERR.TXT")));
    if (record.empty()) {
      // An end by a signal or a normal exit of the emulator is passed on without a message. Only a
      // failure status gets one, together with the emulator's log.
      if (emulator_status > 0xFF || emulator_status == 0) return emulator_status;
      write_out(streams.err, dosbox::emulator_failed(command_word, emulator_status));
      write_out(streams.err, read_file(folder_->path() / "dosbox.log"));
      return emulator_status;
    }
    int load_error = 0;
    // The first byte is the request's number; what follows has the form exit_code expects.
    if (const std::optional<int> code = dosbox::exit_code(record.substr(1), &load_error)) return *code;
    write_out(streams.err, dosbox::cannot_load(command_word, "DOS cannot load it (error " +
                                                         std::to_string(load_error) + ")"));
    return 1;
  }

 private:
  // Also collects an ended emulator and clears pid_, so no later call signals or waits for a
  // process number that may have been given out again. The test for 0 comes first because
  // waitpid(0, ...) would wait for any child in this process group.
  bool alive() {
    if (pid_ == 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) pid_ = 0;  // ended meanwhile (idle, Ctrl-C)
    return pid_ != 0;
  }

  // Mounts every drive up front, since the set is fixed for the emulator's life. Returns false on
  // any failure with pid_ still 0, so that the program falls back to an emulator of its own and
  // the next one tries a session again.
  bool start() {
    folder_.reset();
    folders_.clear();
    drives_ = {2, 24};  // C: and Y:
    for (const fs::path& entry : process::path_folders(setting_.path_variable)) {
      std::error_code error;
      const fs::path folder = fs::canonical(entry == "." ? setting_.working_directory : entry, error);
      // drive_of already knows the folders taken so far, so this skips repeated PATH entries,
      // other names for the same folder and the working directory, which is C:. Entries that do
      // not exist are skipped as well.
      if (error || !fs::is_directory(folder, error) || drive_of(folder) != 0) continue;
      // folders_ and drives_ grow together: the folder at index i has drive number 3 + i, counting
      // from A: as 0. A program in a folder past the twentieth gets no drive here and runs in an
      // emulator of its own.
      if (folders_.size() == 20) break;  // D: to W:
      drives_.push_back(3 + static_cast<int>(folders_.size()));
      folders_.push_back(folder);
    }
    folder_ = std::make_unique<PrivateFolder>(temporary_base(setting_.working_directory));
    const fs::path base = folder_->path();
    if (base.empty()) return false;
    std::error_code error;
    fs::create_symlink(setting_.working_directory, base / "c", error);
    std::string batch = "@echo off\r\n";
    for (std::size_t i = 0; i < folders_.size() && !error; ++i) {
      // The link's name is the drive letter, and only this path stands in the mount command, so a
      // PATH folder with a space in its name can still be mounted.
      const fs::path link = base / std::string(1, static_cast<char>('d' + i));
      fs::create_symlink(folders_[i], link, error);
      batch += "mount " + std::string(1, static_cast<char>('d' + i)) + " " + link.string() + "\r\n";
    }
    batch += "c:\r\ny:\\server.com\r\nexit\r\n";
    // Each step runs only when the one before succeeded, because a later success would clear the
    // error code and hide the failure.
    if (!error) fs::create_directory(base / "y", error);
    if (!error) fs::create_directory(base / "home", error);
    if (error || !write_file(base / "dosbox.conf", dosbox::configuration(base / "home" / "capture")) ||
        !write_file(base / "y" / "SERVER.COM",
                    std::string_view(reinterpret_cast<const char*>(kDosSessionImage), sizeof kDosSessionImage)) ||
        !write_file(base / "y" / "RUN.BAT", batch))
      return false;

    std::vector<std::string> argv{setting_.emulator, "-conf", (base / "dosbox.conf").string()};
    if (!setting_.user_configuration.empty()) {
      argv.emplace_back("-conf");
      argv.push_back(setting_.user_configuration);
    }
    for (const std::string& command : {"mount c " + (base / "c").string(), "mount y " + (base / "y").string(),
                                       std::string("call y:\\run.bat"), std::string("exit")}) {
      argv.emplace_back("-c");
      argv.push_back(command);
    }
    std::vector<char*> arguments;
    // These pointers refer to the strings in argv, so argv must be complete by now and stay
    // unchanged until the emulator has been spawned. The same holds for environment below.
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<std::string> environment = emulator_environment(base / "home", true);
    std::vector<char*> environment_pointers;
    for (const std::string& entry : environment) environment_pointers.push_back(const_cast<char*>(entry.c_str()));
    environment_pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (base / "dosbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Order matters: descriptor 1 has to be the log already when it is copied to 2, so that both
    // streams end up in dosbox.log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    pid_t child = 0;
    int spawn_error = 0;
    {
      process::ChildRun signals;  // only for the dispositions the emulator gets
      sigset_t to_default;
      sigemptyset(&to_default);
      sigaddset(&to_default, SIGINT);
      sigaddset(&to_default, SIGQUIT);
      signals.set_child_signals(attributes, to_default);
      spawn_error = posix_spawn(&child, setting_.emulator.c_str(), &actions, &attributes, arguments.data(),
                                environment_pointers.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawn_error != 0) return false;
    pid_ = child;
    // A new server starts with a new count, so its first request is number 1. Setting the time of
    // last use keeps the next run from taking a fresh session for an idle one.
    number_ = 0;
    last_used_ = std::chrono::steady_clock::now();
    return true;
  }

  // Asks the server to end, and makes sure the emulator is gone.
  void end() {
    if (alive()) {
      const fs::path y = folder_->path() / "y";
      number_ = static_cast<unsigned char>((number_ + 1) % 0xFF);
      std::error_code ignored;
      if (const auto request = dosbox::session_request(number_, true, true, {}, "", "");
          request && write_file(y / "req.new", *request))
        fs::rename(y / "req.new", y / "REQ.BIN", ignored);
      for (int waited = 0; waited < 2000 && alive(); ++waited) sleep_a_millisecond();
      if (alive()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
      }
    }
    folder_.reset();
  }

  SessionSetting setting_;
  std::unique_ptr<PrivateFolder> folder_;
  std::vector<fs::path> folders_;  // D:, E:, ...
  std::vector<int> drives_;        // rescanned before each program
  pid_t pid_ = 0;
  unsigned char number_ = 0;
  std::chrono::steady_clock::time_point last_used_ = std::chrono::steady_clock::now();
};

// Counts owners, so that nested KeptDosSession objects share one emulator and only the last to go
// ends it.
int kept_sessions = 0;            // KeptDosSession objects alive
std::unique_ptr<Session> session;  // the running one

}  // namespace

KeptDosSession::KeptDosSession() { ++kept_sessions; }

// Can take about two seconds, when the emulator does not answer the request to end.
KeptDosSession::~KeptDosSession() {
  if (--kept_sessions == 0) session.reset();
}

// Checks first what can be refused without an emulator: no DOSBox, an unreadable configuration, a
// name DOS cannot hold. The result is the program's exit code, the emulator's own status when that
// ended first, or whatever fail() gives after its message.
int run_dos_program(const fs::path& program, std::string_view command_word, std::string_view tail,
                    const process::CommandStreams& streams) {
  const char* configured = std::getenv("KORVANEL_DOSBOX");
  const char* path_variable = std::getenv("PATH");
  const std::optional<std::string> emulator =
      dosbox::find_emulator(configured, path_variable ? path_variable : "");
  if (!emulator) return fail(streams, dosbox::no_emulator(command_word, configured));

  const char* user_configuration = std::getenv("KORVANEL_DOSBOX_CONF");
  if (user_configuration && *user_configuration && !std::ifstream(user_configuration))
    return fail(streams, dosbox::cannot_load(command_word, "KORVANEL_DOSBOX_CONF (" +
                                                               std::string(user_configuration) +
                                                               ") cannot be read"));

  std::error_code error;
  const fs::path working_directory = fs::current_path(error);
  const fs::path program_file = fs::absolute(program, error);
  const std::string name = program_file.filename().string();
  if (!dosfs::is_dos_name(name))
    return fail(streams, dosbox::cannot_load(command_word, "DOS cannot name " + name));
  const fs::path program_folder = program_file.parent_path();
  // The drive in the loader's path, the link d and the mount in the batch file all follow from
  // this one value and have to agree.
  const bool on_drive_c = fs::equivalent(program_folder, working_directory, error);
  const bool headless = !is_set("KORVANEL_DOSBOX_WINDOW");
  if (headless && kept_sessions > 0) {
    SessionSetting setting{*emulator, user_configuration ? user_configuration : "", working_directory,
                           path_variable ? path_variable : ""};
    // The old session is ended before the new one is made, so two emulators are not kept at once.
    if (!session || !(session->setting() == setting)) {
      session.reset();
      session = std::make_unique<Session>(std::move(setting));
    }
    // Without a value the program has not been started, so it is not run twice by going on below
    // with an emulator of its own.
    if (const std::optional<int> status = session->run(program_folder, name, command_word, tail, streams)) return *status;
  }
  // The path is upper-cased as DOS names are: tivor.exe in another folder becomes D:\TIVOR.EXE.
  // Built before the private folder, so that a tail that is too long leaves nothing to clean up.
  const std::optional<std::string> loader =
      dosbox::loader_program(headless, tail, std::string(on_drive_c ? "C:\\" : "D:\\") + dosfs::upper(name));
  if (!loader) return fail(streams, dosbox::cannot_load(command_word, "the command tail is too long"));

  // The emulator reaches the working directory and the program's folder through links
  // in the private folder, whose name its mount command always takes as it stands.
  const PrivateFolder folder(temporary_base(working_directory));
  if (folder.path().empty())
    return fail(streams, dosbox::cannot_load(command_word, std::string("no private folder: ") +
                                                               std::strerror(errno)));
  const fs::path drive_c = folder.path() / "c";
  const fs::path drive_d = folder.path() / "d";
  const fs::path drive_y = folder.path() / "y";
  const fs::path home = folder.path() / "home";
  const fs::path configuration_file = folder.path() / "dosbox.conf";
  fs::create_symlink(working_directory, drive_c, error);
  if (!error && !on_drive_c) fs::create_symlink(program_folder, drive_d, error);
  if (!error) fs::create_directory(drive_y, error);
  if (!error) fs::create_directory(home, error);
  if (error ||
      !write_file(configuration_file, dosbox::configuration(home / "capture")) ||
      !write_file(drive_y / "RUN.COM", *loader) ||
      !write_file(drive_y / "RUN.BAT",
                  dosbox::start_batch(on_drive_c ? std::nullopt : std::optional<fs::path>(drive_d))))
    return fail(streams, dosbox::cannot_load(command_word, "the private folder cannot be written"));

  std::vector<std::string> argv{*emulator, "-conf", configuration_file.string()};
  if (user_configuration && *user_configuration) {
    argv.emplace_back("-conf");
    argv.emplace_back(user_configuration);
  }
  // The commands after the user's own [autoexec]; the batch file ends the emulator, and
  // the last exit does when the batch file could not be reached.
  for (const std::string& command :
       {"mount c " + drive_c.string(), "mount y " + drive_y.string(), std::string("call y:\\run.bat"),
        std::string("exit")}) {
    argv.emplace_back("-c");
    argv.push_back(command);
  }

  const std::vector<std::string> environment = emulator_environment(home, headless);
  std::FILE* no_input = std::fopen("/dev/null", "rb");
  std::FILE* messages = std::fopen((folder.path() / "dosbox.log").c_str(), "wb");
  if (!no_input || !messages) {
    if (no_input) std::fclose(no_input);
    if (messages) std::fclose(messages);
    return fail(streams, dosbox::cannot_load(command_word, "the private folder cannot be written"));
  }
  const int status = process::spawn_and_wait(*emulator, argv, process::ChildSetup{no_input, messages, messages, &environment});
  // Saved at once, because the fclose calls below may change errno before the message is made.
  const int start_error = errno;
  std::fclose(no_input);
  std::fclose(messages);
  if (status == -1)
    return fail(streams, dosbox::cannot_load(command_word, "DOSBox (" + *emulator +
                                                               ") cannot be started: " +
                                                               std::strerror(start_error)));

  const std::string output = read_file(drive_y / "OUT.TXT");
  write_out(streams.out, streams.out_is_file ? output : dosbox::console_text(output));
  write_out(streams.err, dosbox::console_text(read_file(drive_y / "ERR.TXT")));

  int load_error = 0;
  // In this way of running, the record has no number in front, so the whole file goes to
  // exit_code, unlike in Session::run. A missing file leaves both code and load_error empty, which
  // leads to the emulator's status below.
  const std::optional<int> code = dosbox::exit_code(read_file(drive_y / "STATUS.BIN"), &load_error);
  if (code) return *code;
  if (load_error)
    return fail(streams, dosbox::cannot_load(command_word, "DOS cannot load it (error " +
                                                               std::to_string(load_error) + ")"));
  // Ended before the program did: by a signal (Ctrl-C ends it normally), or failed.
  if (status > 0xFF || status == 0) return status;
  // The result of fail() is dropped on purpose: the caller gets the emulator's status, and the log
  // follows the message that announces it.
  fail(streams, dosbox::emulator_failed(command_word, status));
  write_out(streams.err, read_file(folder.path() / "dosbox.log"));
  return status;
}

}  // namespace dosbox
