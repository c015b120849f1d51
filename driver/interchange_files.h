// The interchange files: the existence test, the conditional delete, the clean-up
// groups in their order and the package marker file. Their names: driver/file_names.h.
#pragma once

#include <array>
#include <string_view>

#include "driver/driver.h"
#include "driver/file_names.h"

namespace korvanel {

// Clean-up groups, one conditional delete per file, in this order.
namespace cleanup_groups {
namespace names = file_names;
// Route 3, after "  MELDOR.EXE 04 ".
inline constexpr std::array kRerun = {names::kTopogh, names::kAirflux,  names::kTezine, names::kRezul,
                                      names::kTocke,  names::kLegend,   names::kCrtezb, names::kInputBau,
                                      names::kRezul0, names::kRezul1,   names::kInform5};
// The partial domain files, before the wipe that ends a failed preparation.
inline constexpr std::array kFailureCleanup = {names::kGeomet, names::kUserm,   names::kMeasur,
                                               names::kProdat, names::kSloj,    names::kIzvor,
                                               names::kPomoc,  names::kOpboun,  names::kGranica,
                                               names::kOtok};
// After VERNO2.EXE showed CRTEZ.AUX when the computation cycle starts.
inline constexpr std::array kCycleEntryDisplay = {names::kTocke, names::kLegend, names::kCrtez};
// The results of a failed pass and its marker, before the cycle runs again.
inline constexpr std::array kCycleRepeat = {names::kTocke, names::kRezul, names::kTopogh, names::kProdat,
                                            names::kLose};
// Before CAVEND.EXE.
inline constexpr std::array kFinishing = {names::kPolupo, names::kMosaic};
}  // namespace cleanup_groups

// Yes exactly when the working directory holds a file of that name.
bool file_exists(DriverContext& context, std::string_view name);

// "IF EXIST name DEL name" from the 38-character buffer, the NUL behind it, so the
// trailing blanks never reach the interpreter.
void conditional_delete(DriverContext& context, std::string_view name);

template <std::size_t N>
void conditional_delete_group(DriverContext& context, const std::array<std::string_view, N>& group) {
  for (std::string_view name : group) conditional_delete(context, name);
}

// Where a failure to write the package marker file is reported: at start-up, and
// after the first wipe of the new-domain preparation.
struct PackageMarkerLocations {
  int open;
  int write;
  int close;
};
inline constexpr PackageMarkerLocations kStartupPackageMarker{45, 46, 47};
inline constexpr PackageMarkerLocations kNewDomainPackageMarker{108, 109, 110};

// The 14 bytes "KORVANE", five blanks, CR LF; the file is cut behind them.
inline constexpr std::string_view kPackageMarkerRecord = "KORVANE     \r\n";

void write_package_marker(FileSystem& files, PackageMarkerLocations locations);

}  // namespace korvanel
