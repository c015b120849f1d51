// The names of the interchange files: every file the driver tests for, deletes, opens
// or has a sibling program leave. Only names, so that any part of the program can use
// them without taking in the rest of the driver.
#pragma once

#include <string_view>

namespace korvanel::file_names {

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
inline constexpr std::string_view kVideoxxx = "VIDEOXXX.AUX";
inline constexpr std::string_view kPolupo = "POLUPO.AUX";
inline constexpr std::string_view kMosaic = "MOSAIC.AUX";
inline constexpr std::string_view kTracon = "TRACON.AUX";

}  // namespace korvanel::file_names
