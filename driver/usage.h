// The driver's own command-line options. The driver takes no arguments of its own: its
// first argument is the measurement file name of route 2. Only a first argument of
// exactly "--help", "-h" or "--version" is read as a request for information, which is
// answered without touching the working directory. Any other first argument that begins
// with "-" is taken for a mistyped option, unless a file of that name is there: a run
// started by a typo would delete and write files before anyone saw the mistake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvanel {

// The text to print on standard output, instead of a run, for the first argument;
// nullopt for every other first argument, and for none.
std::optional<std::string_view> informational_text(std::optional<std::string_view> first_argument);

// The one-line usage error for a first argument that begins with "-", is none of the
// options above and names no file, as `file_exists` tells for a name; nullopt for every
// other first argument. `file_exists` is asked only about an argument that begins with
// "-", and about the name the measurement file would have (the argument without its
// trailing blanks).
std::optional<std::string> usage_error(std::optional<std::string_view> first_argument,
                                       const std::function<bool(std::string_view)>& file_exists);

// The exit status after a usage error, the usual one for a wrong command line.
inline constexpr int kUsageErrorStatus = 2;

// "korvanel 1.0.0".
std::string_view version_text();

}  // namespace korvanel
