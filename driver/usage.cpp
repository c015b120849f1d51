#include "driver/usage.h"

namespace korvanel {
namespace {

// KORVANEL_VERSION comes from the build: the project's version in CMakeLists.txt.
constexpr std::string_view kVersion = "korvanel " KORVANEL_VERSION "\n";

constexpr std::string_view kUsage =
    "Usage: korvanel [MEASUREMENT-FILE]\n"
    "       korvanel --help | -h | --version\n"
    "\n"
    "The driver of the modelling package. Start it in the package's working directory:\n"
    "every file it names is in the current folder. It deletes what an earlier run left\n"
    "(ILLUS0.LST, RECENICE.AUX, CRTEZ.AUX, DOPUN2.AUX), writes PACKAGE.AUX, runs\n"
    "TIVOR.EXE 10 and MELDOR.EXE 01, then asks for a route:\n"
    "\n"
    "  1       a new model domain, then the computation cycle and the result displays\n"
    "  2       a new model domain, then the measured points as tracers (TRACON.AUX)\n"
    "  3       the computation again on the model domain already in the folder\n"
    "  0       stop at once (so does a negative number)\n"
    "\n"
    "Each route is a fixed chain of sibling programs and commands, steered by which\n"
    "interchange files they leave. A route ends by deleting every *.AUX file of the\n"
    "folder, but for two early stops: route 3 without its domain files, and route 2\n"
    "without its measurement file.\n"
    "\n"
    "MEASUREMENT-FILE  the measurement file of route 2, read only when DOMAIN.AUX\n"
    "                  names none.\n"
    "\n"
    "Environment:\n"
    "  COMSPEC                the command interpreter, started as COMSPEC /c TEXT for\n"
    "                         every command; without it, command.com in the folder or\n"
    "                         along PATH, else the built-in interpreter (as kcmd)\n"
    "  KORVANEL_COMSPEC       on Windows, where COMSPEC names cmd.exe and is not used:\n"
    "                         another interpreter, started the same way\n"
    "  PATH                   where sibling programs and command.com are looked for,\n"
    "                         after the folder\n"
    "  KORVANEL_DOSBOX        the emulator for sibling programs that are DOS\n"
    "                         executables (default: dosbox along PATH)\n"
    "  KORVANEL_DOSBOX_WINDOW 1: each DOS program in the emulator's window\n"
    "  KORVANEL_DOSBOX_CONF   a DOSBox configuration file of yours, added to the driver's\n"
    "  KORVANEL_TRACE         a file for the run trace: a line per step (each command\n"
    "                         with its status and time, each existence test, prompts\n"
    "                         and answers, why the run ended); nothing else changes\n"
    "\n"
    "Exit status: 0 after every ending of a run, 1 after a run-time error report\n"
    "(KORVANEL(n) : run-time error Fnnnn: ...) on standard error, 2 after a first\n"
    "argument that begins with - and is neither an option above nor a file here.\n"
    "See korvanel(1).\n";

bool is_informational(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

}  // namespace

std::string_view version_text() { return kVersion.substr(0, kVersion.size() - 1); }

std::optional<std::string_view> informational_text(std::optional<std::string_view> first_argument) {
  if (first_argument == "--help" || first_argument == "-h") return kUsage;
  if (first_argument == "--version") return kVersion;
  return std::nullopt;
}

std::optional<std::string> usage_error(std::optional<std::string_view> first_argument,
                                       const std::function<bool(std::string_view)>& file_exists) {
  if (!first_argument || !first_argument->starts_with('-') || is_informational(*first_argument))
    return std::nullopt;
  // The measurement file is opened by its name without surrounding blanks.
  std::string_view name = *first_argument;
  name.remove_suffix(name.size() - (name.find_last_not_of(' ') + 1));
  if (file_exists(name)) return std::nullopt;
  return "korvanel: unknown option " + std::string(*first_argument) +
         " (and no measurement file of that name here); see korvanel --help\n";
}

}  // namespace korvanel
