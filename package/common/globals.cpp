// Helpers for the shared globals.
#include "game/globals.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

double scoreNumber(const ScoreValue& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  const std::string& s = std::get<std::string>(v);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? 0 : d;
}

std::string numberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string scoreText(const ScoreValue& v) {
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  return numberText(std::get<double>(v));
}
