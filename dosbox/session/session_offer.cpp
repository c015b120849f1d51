/*
 * Rewrites a copy of this process's environment so that the offer's variable stands in it at most
 * once.
 */
#include "dosbox/session/session_offer.h"

#include "dosbox/session/session_files.h"

namespace dosbox {

std::vector<std::string> environment_with(const SessionOffer& offer) {
  std::vector<std::string> environment = this_process_environment();
  const std::string prefix = offer.variable + "=";
  // An empty folder counts as already put, so the loop erases every match and nothing is appended.
  bool put = offer.folder.empty();
  for (auto entry = environment.begin(); entry != environment.end();) {
    if (!entry->starts_with(prefix)) {
      ++entry;
    } else if (!put) {
      *entry++ = prefix + offer.folder;  // where it stood, as setenv leaves it
      put = true;
    } else {
      // Also drops duplicates after the first, which could carry an older folder.
      entry = environment.erase(entry);
    }
  }
  if (!put) environment.push_back(prefix + offer.folder);
  return environment;
}

}  // namespace dosbox
