// The interchange files: every file name the driver uses, the existence test, the
// conditional delete, the clean-up groups in their order and the package marker file.
#pragma once

#include <array>
#include <string_view>

#include "driver/driver.h"

namespace korvanel {

namespace file_names {
inline constexpr std::string_view kIllus0Lst = "ILLUS0.LST";
inline constexpr std::string_view kRecenice = "RECENICE.AUX";
inline constexpr std::string_view kPackage = "PACKAGE.AUX";
inline constexpr std::string_view kCrtez = "CRTEZ.AUX";
inline constexpr std::string_view kDopun2 = "DOPUN2.AUX";
inline constexpr std::string_view kLose = "LOSE.AUX";
inline constexpr std::string_view kDomain = "DOMAIN.AUX";
inline constexpr std::string_view kIzvor = "IZVOR.AUX";
inline constexpr std::string_view kSloj = "SLOJ.AUX";
inline constexpr std::string_view kProdat = "PRODAT.AUX";
inline constexpr std::string_view kTopogh = "TOPOGH.AUX";
inline constexpr std::string_view kAirflux = "AIRFLUX.AUX";
inline constexpr std::string_view kTezine = "TEZINE.AUX";
inline constexpr std::string_view kRezul0 = "REZUL0.AUX";
inline constexpr std::string_view kRezul1 = "REZUL1.AUX";
inline constexpr std::string_view kInform5 = "INFORM5.AUX";
inline constexpr std::string_view kInputBau = "INPUT.BAU";
inline constexpr std::string_view kRezul = "REZUL.AUX";
inline constexpr std::string_view kTocke = "TOCKE.AUX";
inline constexpr std::string_view kLegend = "LEGEND.AUX";
inline constexpr std::string_view kCrtezb = "CRTEZB.AUX";
inline constexpr std::string_view kGeomet = "GEOMET.AUX";
inline constexpr std::string_view kUserm = "USERM.AUX";
inline constexpr std::string_view kMeasur = "MEASUR.AUX";
inline constexpr std::string_view kPomoc = "POMOC.AUX";
inline constexpr std::string_view kOpboun = "OPBOUN.AUX";
inline constexpr std::string_view kGranica = "GRANICA.AUX";
inline constexpr std::string_view kOtok = "OTOK.AUX";
inline constexpr std::string_view kSada = "SADA.AUX";  // receives the listing of DOC\*.BAY
inline constexpr std::string_view kVideoxxx = "VIDEOXXX.AUX";
inline constexpr std::string_view kPolupo = "POLUPO.AUX";
inline constexpr std::string_view kMosaic = "MOSAIC.AUX";
inline constexpr std::string_view kTracon = "TRACON.AUX";
}  // namespace file_names

// Clean-up groups, one conditional delete per file, in this order.
namespace cleanup_groups {
using namespace file_names;
// Route 3, after "  MELDOR.EXE 04 ".
inline constexpr std::array kRerun = {kTopogh, kAirflux, kTezine,  kRezul,  kTocke,  kLegend,
                                      kCrtezb, kInputBau, kRezul0, kRezul1, kInform5};
// The partial domain files, before the wipe that ends a failed preparation.
inline constexpr std::array kFailureCleanup = {kGeomet, kUserm, kMeasur,  kProdat, kSloj,
                                               kIzvor,  kPomoc, kOpboun, kGranica, kOtok};
// After VERNO2.EXE showed CRTEZ.AUX when the computation cycle starts.
inline constexpr std::array kCycleEntryDisplay = {kTocke, kLegend, kCrtez};
// The results of a failed pass and its marker, before the cycle runs again.
inline constexpr std::array kCycleRepeat = {kTocke, kRezul, kTopogh, kProdat, kLose};
// Before CAVEND.EXE.
inline constexpr std::array kFinishing = {kPolupo, kMosaic};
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
