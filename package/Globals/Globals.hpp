// What the bootstrap fixes that is not a setting: the country lists of the
// regions, the text of the alert for a country that no region serves, the
// package versions it expects and what each package holds. The publisher
// reads the packages from here too, so what it publishes is what the
// bootstrap asks for and accepts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/archive.hpp"

namespace game {

// The code package's version, and the resources package's default version,
// which IL's is "IL_" followed by.
inline constexpr const char* kCodeVersion = "v0.2";
inline constexpr const char* kDefaultResourcesVersion = "v0.2";

inline const std::vector<std::string>& regionCodes() {
  static const std::vector<std::string> codes = {"IL", "AR", "BR", "MX"};
  return codes;
}

// The resources package version a served region expects.
inline std::string resourcesVersionOf(const std::string& region) {
  if (region == "AR") return "AR_v2.9";
  if (region == "BR") return "BR_v0.8";
  if (region == "MX") return "MX_v0.8";
  return "IL_" + std::string(kDefaultResourcesVersion);
}

// What each package holds at the top of the documents folder.
inline engine::PackageLayout resourcesLayout() { return {{"pics"}, {}}; }
inline engine::PackageLayout codeLayout() {
  // The screens of text, picture, video and poll-results events lie at the
  // package's root, under their screen paths.
  return {{"modules", "scenes"}, {"textScreen.so", "pictureScreen.so", "videoScreen.so", "surveyResultScreen.so"}};
}

// The four country lists, in their order; each list's first code is its region's.
inline std::vector<std::vector<std::string>> regionCountryLists() {
  return {
      {"BR", "US"},
      {"AR", "UY", "PY", "CL", "VE", "CR"},
      {"MX", "CO", "BO", "EC", "SV", "GT", "HN", "NI", "PA", "PE", "TT", "AG", "AW", "BS", "BB", "CU",
       "DM", "GD", "GP", "HT", "KY", "TC", "VI", "JM", "MQ", "PR", "DO", "BL", "KN", "VC", "LC"},
      {"IL"},
  };
}

// The region of the first list that holds the code, compared exactly.
inline std::optional<std::string> regionOfCountry(const std::string& countryCode) {
  for (const auto& list : regionCountryLists())
    for (const auto& code : list)
      if (code == countryCode) return list.front();
  return std::nullopt;
}

inline std::string unavailableCountryText(const std::string& countryCode) {
  return "TONAVOX no está disponible en tu país. Estamos sumando constantemente nuevos países. Por favor vuelve "
         "pronto y revisa si tu país ha sido agregado.\n        O TONAVOX não está disponível no seu país. Estamos "
         "constantemente adicionando novos países. Volte em breve e verifique se seu país foi adicionado. " +
         countryCode;
}

}  // namespace game
