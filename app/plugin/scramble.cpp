// Scrambling and unscrambling of script text.
#include "scramble.hpp"

namespace game {

namespace {
int mod95(int v) { return ((v % 95) + 95) % 95; }

// Character number i (from 1) uses shift number (i mod 4) + 1, that is index
// i % 4 of the four shifts.
int shiftFor(const ScrambleKey& key, std::size_t i1) { return key.shifts[i1 % 4]; }

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  std::size_t at = 0;
  while ((at = s.find(from, at)) != std::string::npos) {
    s.replace(at, from.size(), to);
    at += to.size();
  }
}

// What a character outside 32..126 comes back as after a round trip.
char roundTrip(char c) { return static_cast<char>(mod95(static_cast<unsigned char>(c) - 32) + 32); }
}  // namespace

std::string scramble(std::string_view text, const ScrambleKey& key, const RandomPrintable& random) {
  std::string out;
  out.reserve(text.size() + static_cast<std::size_t>(key.P > 0 ? key.P : 0));
  for (std::size_t i = 0; i < text.size(); ++i) {
    int code = static_cast<unsigned char>(text[i]);
    out.push_back(static_cast<char>(mod95(code - 32 + shiftFor(key, i + 1)) + 32));
  }
  for (int n = 0; n < key.P; ++n) out.push_back(random());
  return out;
}

std::string unscramble(std::string_view text, const ScrambleKey& key) {
  std::size_t p = key.P > 0 ? static_cast<std::size_t>(key.P) : 0;
  std::string_view body = text.size() > p ? text.substr(0, text.size() - p) : std::string_view{};
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    int code = static_cast<unsigned char>(body[i]);
    out.push_back(static_cast<char>(mod95(code - 32 - shiftFor(key, i + 1)) + 32));
  }
  const std::string nl(1, roundTrip('\n'));
  const std::string tab(1, roundTrip('\t'));
  replaceAll(out, nl + tab + tab + tab, "\n");
  replaceAll(out, nl + tab + tab, "\n");
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace game
