// A session offered to the programs its owner starts: the driver offers its own, so
// that an interpreter it hands a command to (kcmd, installed as command.com) runs its
// DOS programs in the driver's emulator instead of starting one of its own. The offer
// is a variable in the environment those programs are started with, naming the
// private folder; the session in it (owned_emulator.h) says which emulator runs there
// and for which working directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dosbox {

inline constexpr std::string_view kOfferVariable = "KORVANEL_DOS_SESSION";

struct SessionOffer {
  std::string variable = std::string(kOfferVariable);
  // The private folder's path; empty when the session offered before has ended, so that
  // no program finds an offer older than its starter's own.
  std::string folder;
};

// This process's environment with `offer` in it (or the variable taken out, for an
// offer with no folder): the environment of a program started with the offer.
std::vector<std::string> environment_with(const SessionOffer& offer);

}  // namespace dosbox
