#include "plugin/scramble.hpp"

#include <gtest/gtest.h>

using game::ScrambleKey;

namespace {
char fixedRandom() { return 'Z'; }
}  // namespace

TEST(Scramble, PositionCycledShiftsOverThePrintableCodes) {
  ScrambleKey key{{1, 2, 3, 4}, 3};
  // Characters 1, 5, ... take the second shift; 4, 8, ... the first.
  EXPECT_EQ(game::scramble("AAAAAAAA", key, fixedRandom), "CDEBCDEBZZZ");
  // Wraps inside 32..126.
  EXPECT_EQ(game::scramble("~", ScrambleKey{{0, 1, 0, 0}, 0}, fixedRandom), " ");
  // A negative shift still gives a code in range.
  EXPECT_EQ(game::scramble(" ", ScrambleKey{{0, -1, 0, 0}, 0}, fixedRandom), "~");
}

TEST(Scramble, ZeroShiftsKeepPrintableTextAndAddExactlyP) {
  ScrambleKey key{{0, 0, 0, 0}, 5};
  std::string text = "print('hello world') -- 123";
  std::string s = game::scramble(text, key, fixedRandom);
  EXPECT_EQ(s.size(), text.size() + 5);
  EXPECT_EQ(s.substr(0, text.size()), text);
}

TEST(Scramble, UnscrambleDropsThePCharactersThenShiftsBack) {
  ScrambleKey key{{7, -3, 94, 12}, 4};
  std::string text = "local x = {a = 1, b = 'two'}";
  std::string s = game::scramble(text, key, fixedRandom);
  ASSERT_EQ(s.size(), text.size() + 4);
  // The unscrambler drops the final character of its result.
  EXPECT_EQ(game::unscramble(s, key), text.substr(0, text.size() - 1));
}

TEST(Scramble, LineBreaksWithTabsComeBackAsLineBreaks) {
  ScrambleKey key{{3, 1, 4, 1}, 2};
  std::string text = "a\n\t\t\tb\n\t\tc.";
  std::string round = game::unscramble(game::scramble(text, key, fixedRandom), key);
  EXPECT_EQ(round, "a\nb\nc");
  // A lone line break does not survive: it comes back as the character 'i'.
  EXPECT_EQ(game::unscramble(game::scramble("x\ny.", key, fixedRandom), key), "xiy");
}

TEST(Scramble, TextShorterThanPUnscramblesToNothing) {
  EXPECT_EQ(game::unscramble("ab", ScrambleKey{{0, 0, 0, 0}, 5}), "");
}
