// The runner's optional text scrambling: a position-cycled shift over the 95
// printable character codes, followed by P random printable characters.
// Pure functions; the random source is passed in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/deploy.hpp"

namespace game {

// Returns a character code in 32..126 for each call.
using RandomPrintable = std::function<char()>;

std::string scramble(std::string_view text, const ScrambleKey& key, const RandomPrintable& random);
std::string unscramble(std::string_view text, const ScrambleKey& key);

}  // namespace game
