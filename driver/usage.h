// The driver's own command-line options. The driver takes no arguments of its own: its
// first argument is the measurement file name of route 2. Only a first argument of
// exactly "--help", "-h" or "--version" is read as a request for information, which is
// answered without touching the working directory.
#pragma once

#include <optional>
#include <string_view>

namespace korvanel {

// The text to print on standard output, instead of a run, for the first argument;
// nullopt for every other first argument, and for none.
std::optional<std::string_view> informational_text(std::optional<std::string_view> first_argument);

// "korvanel 1.0.0".
std::string_view version_text();

}  // namespace korvanel
