#include "interp/dosbox_bridge.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "interp/dos_loader_image.h"
#include "interp/dos_names.h"
#include "interp/dos_text.h"
#include "interp/process.h"

extern char** environ;

namespace kcmd {
namespace fs = std::filesystem;

namespace dosbox {

std::optional<std::string> find_emulator(const char* configured, std::string_view path_variable) {
  const std::string name = configured && *configured ? configured : "dosbox";
  if (name.find('/') != std::string::npos) {
    if (is_executable_file(name)) return name;
    return std::nullopt;
  }
  std::size_t pos = 0;
  while (pos <= path_variable.size()) {
    std::size_t colon = path_variable.find(':', pos);
    if (colon == std::string_view::npos) colon = path_variable.size();
    const std::string_view folder = path_variable.substr(pos, colon - pos);
    const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    pos = colon + 1;
  }
  return std::nullopt;
}

std::optional<std::string> loader_program(bool headless, std::string_view tail,
                                          std::string_view program_path) {
  // DOS keeps the tail in 128 bytes: its length, at most 126 characters, and CR.
  if (tail.size() > 126 || program_path.size() > 127) return std::nullopt;
  std::string image(reinterpret_cast<const char*>(kDosLoaderImage), sizeof kDosLoaderImage);
  image += static_cast<char>(headless ? 1 : 0);
  std::string tail_block(128, '\0');
  tail_block[0] = static_cast<char>(tail.size());
  tail_block.replace(1, tail.size(), tail);
  tail_block[1 + tail.size()] = '\r';
  image += tail_block;
  image += program_path;
  image += '\0';
  return image;
}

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

std::string start_batch(const std::optional<fs::path>& program_folder) {
  std::string batch = "@echo off\r\n";
  if (program_folder) batch += "mount d " + program_folder->string() + "\r\n";
  batch += "c:\r\n"
           "y:\\run.com\r\n"
           "exit\r\n";
  return batch;
}

std::string console_text(std::string_view dos_output) {
  std::string text;
  text.reserve(dos_output.size());
  for (std::size_t i = 0; i < dos_output.size(); ++i) {
    if (dos_output[i] == '\r' && i + 1 < dos_output.size() && dos_output[i + 1] == '\n') continue;
    text += dos_output[i];
  }
  return text;
}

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

std::string emulator_failed(std::string_view command_word, int status) {
  return "Cannot execute " + std::string(command_word) + ": DOSBox failed with status " +
         std::to_string(status) + "; its messages follow\n";
}

}  // namespace dosbox

namespace {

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
    const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                       (*c >= '0' && *c <= '9') || std::strchr("/._-+", *c);
    if (!plain) return "/tmp";
  }
  std::error_code error;
  const fs::path base = fs::weakly_canonical(tmpdir, error);
  if (error) return "/tmp";
  const std::string inside = working_directory.string() + "/";
  if ((base.string() + "/").starts_with(inside)) return "/tmp";
  return base;
}

// The private folder, removed with everything in it at the end.
class PrivateFolder {
 public:
  explicit PrivateFolder(const fs::path& base) {
    std::string name = (base / "korvanel-dos-XXXXXX").string();
    if (::mkdtemp(name.data())) path_ = name;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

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

}  // namespace

int run_dos_program(const fs::path& program, std::string_view command_word, std::string_view tail,
                    const Console& console) {
  const char* configured = std::getenv("KORVANEL_DOSBOX");
  const char* path_variable = std::getenv("PATH");
  const std::optional<std::string> emulator =
      dosbox::find_emulator(configured, path_variable ? path_variable : "");
  if (!emulator) return fail(console, dosbox::no_emulator(command_word, configured));

  const char* user_configuration = std::getenv("KORVANEL_DOSBOX_CONF");
  if (user_configuration && *user_configuration && !std::ifstream(user_configuration))
    return fail(console, dosbox::cannot_load(command_word, "KORVANEL_DOSBOX_CONF (" +
                                                               std::string(user_configuration) +
                                                               ") cannot be read"));

  std::error_code error;
  const fs::path working_directory = fs::current_path(error);
  const fs::path program_file = fs::absolute(program, error);
  const std::string name = program_file.filename().string();
  if (!is_dos_name(name))
    return fail(console, dosbox::cannot_load(command_word, "DOS cannot name " + name));
  const fs::path program_folder = program_file.parent_path();
  const bool on_drive_c = fs::equivalent(program_folder, working_directory, error);
  const bool headless = !is_set("KORVANEL_DOSBOX_WINDOW");
  const std::optional<std::string> loader =
      dosbox::loader_program(headless, tail, std::string(on_drive_c ? "C:\\" : "D:\\") + upper(name));
  if (!loader) return fail(console, dosbox::cannot_load(command_word, "the command tail is too long"));

  // The emulator reaches the working directory and the program's folder through links
  // in the private folder, whose name its mount command always takes as it stands.
  const PrivateFolder folder(temporary_base(working_directory));
  if (folder.path().empty())
    return fail(console, dosbox::cannot_load(command_word, std::string("no private folder: ") +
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
    return fail(console, dosbox::cannot_load(command_word, "the private folder cannot be written"));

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
    return fail(console, dosbox::cannot_load(command_word, "the private folder cannot be written"));
  }
  const int status = spawn_and_wait(*emulator, argv, ChildSetup{no_input, messages, messages, &environment});
  const int start_error = errno;
  std::fclose(no_input);
  std::fclose(messages);
  if (status == -1)
    return fail(console, dosbox::cannot_load(command_word, "DOSBox (" + *emulator +
                                                               ") cannot be started: " +
                                                               std::strerror(start_error)));

  const std::string output = read_file(drive_y / "OUT.TXT");
  write_out(console.out, console.out_is_file ? output : dosbox::console_text(output));
  write_out(console.err, dosbox::console_text(read_file(drive_y / "ERR.TXT")));

  int load_error = 0;
  const std::optional<int> code = dosbox::exit_code(read_file(drive_y / "STATUS.BIN"), &load_error);
  if (code) return *code;
  if (load_error)
    return fail(console, dosbox::cannot_load(command_word, "DOS cannot load it (error " +
                                                               std::to_string(load_error) + ")"));
  // Ended before the program did: by a signal (Ctrl-C ends it normally), or failed.
  if (status > 0xFF || status == 0) return status;
  fail(console, dosbox::emulator_failed(command_word, status));
  write_out(console.err, read_file(folder.path() / "dosbox.log"));
  return status;
}

}  // namespace kcmd
