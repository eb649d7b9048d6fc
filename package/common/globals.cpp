// Helpers for the shared globals.
#include "game/globals.hpp"

#include <cstdlib>

double scoreNumber(const ScoreValue& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  const std::string& s = std::get<std::string>(v);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0 : d;
}
