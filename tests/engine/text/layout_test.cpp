// Text layout: bidi order of runs, paragraph direction, decomposed accents,
// trailing blanks, wrapping, fallback for glyphs the font lacks, font aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/log.hpp"
#include "engine/text.hpp"

using namespace engine::text;

namespace {

const Style kHeavy{"HelveticaNeueLTStd-Hv.otf", 55};

// The line's runs merged into segments of one bidi level, left to right, each
// segment's text in logical order: what a reader sees as the visual order.
std::vector<std::string> segments(const Line& line) {
  std::vector<std::string> out;
  std::vector<const Run*> group;
  auto flush = [&] {
    if (group.empty()) return;
    std::string text;
    if (group.front()->level % 2)
      for (auto it = group.rbegin(); it != group.rend(); ++it) text += (*it)->text;
    else
      for (const Run* r : group) text += r->text;
    out.push_back(text);
    group.clear();
  };
  for (const auto& r : line.runs) {
    if (!group.empty() && group.front()->level != r.level) flush();
    group.push_back(&r);
  }
  flush();
  return out;
}

// All run texts of a layout in logical order give back the source's bytes.
std::string logicalText(const Layout& l, const std::string& source) {
  std::string out;
  for (const auto& line : l.lines) {
    std::vector<const Run*> runs;
    for (const auto& r : line.runs) runs.push_back(&r);
    std::sort(runs.begin(), runs.end(), [](const Run* a, const Run* b) { return a->start < b->start; });
    for (const Run* r : runs) {
      EXPECT_EQ(source.substr(r->start, r->length), r->text);
      out += r->text;
    }
  }
  return out;
}

}  // namespace

TEST(TextLayout, MixedLinesShowTheirRunsInVisualOrder) {
  struct Case {
    std::string text;
    Direction direction;
    std::vector<std::string> visual;
  };
  const std::vector<Case> cases = {
      // A Hebrew sentence with a time and a Latin word: read right to left,
      // the number and the word keep their own order.
      {"המשחק הבא ב 20:05 עם Zelvo", Direction::RightToLeft, {"Zelvo", " עם ", "20:05", "המשחק הבא ב "}},
      // The score prefix with the digits appended.
      {"נקודות: 150", Direction::RightToLeft, {"150", "נקודות: "}},
      // A Hebrew line with a Latin word glued to a Hebrew prefix.
      {"צפו בZelvo והתעדכנו", Direction::RightToLeft, {" והתעדכנו", "Zelvo", "צפו ב"}},
      // A left-to-right paragraph that starts in Latin and holds Hebrew.
      {"Hello שלום עולם world", Direction::LeftToRight, {"Hello ", "שלום עולם", " world"}},
      {"Zelvo Quaverly", Direction::LeftToRight, {"Zelvo Quaverly"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Layout l = layout(c.text, kHeavy);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.direction, c.direction);
    EXPECT_EQ(l.lines[0].direction, c.direction);
    EXPECT_EQ(segments(l.lines[0]), c.visual);
    EXPECT_EQ(logicalText(l, c.text), c.text);
    // Runs follow each other from the left edge without gaps.
    double x = 0;
    for (const auto& r : l.lines[0].runs) {
      EXPECT_NEAR(r.x, x, 1e-9);
      EXPECT_EQ(r.direction == Direction::RightToLeft, r.level % 2 == 1);
      x += r.width;
    }
    EXPECT_NEAR(l.lines[0].width, x, 1e-9);
  }
}

TEST(TextLayout, ParagraphDirectionComesFromTheFirstStrongCharacter) {
  struct Case {
    std::string text;
    Direction expected;
  };
  const std::vector<Case> cases = {
      {"123 שלום abc", Direction::RightToLeft},  // digits are weak
      {"20:05 ", Direction::LeftToRight},         // nothing strong at all
      {"", Direction::LeftToRight},
      {"(Zelvo) שלום", Direction::LeftToRight},
      {"!?שלום Zelvo", Direction::RightToLeft},
      {"abc\nשלום", Direction::LeftToRight},  // only the first paragraph counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(paragraphDirection(c.text), c.expected);
    EXPECT_EQ(layout(c.text, kHeavy).direction, c.expected);
  }
  // Each paragraph of a text has its own direction.
  Layout two = layout("abc\nשלום", kHeavy);
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[0].direction, Direction::LeftToRight);
  EXPECT_EQ(two.lines[1].direction, Direction::RightToLeft);
}

TEST(TextLayout, DecomposedAccentsMeasureAsTheirPrecomposedLetterAndStayDecomposed) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Tele\xCC\x81" "fono...", "Tel\xC3\xA9" "fono..."},
      {"Pro\xCC\x81ximo programa", "Pr\xC3\xB3ximo programa"},
      {"Man\xCC\x83" "ana a las", "Ma\xC3\xB1" "ana a las"},
  };
  for (const auto& [decomposed, precomposed] : pairs) {
    SCOPED_TRACE(precomposed);
    ASSERT_NE(decomposed, precomposed);
    for (const char* font : {"HelveticaNeueLTStd-Hv.otf", "native.systemFont", "TradeGothicLTStd-BdCn20.otf"}) {
      Style s{font, 55};
      Layout d = layout(decomposed, s), p = layout(precomposed, s);
      EXPECT_NEAR(d.width, p.width, 0.5) << font;
      EXPECT_EQ(logicalText(d, decomposed), decomposed);  // never normalised
      // The same glyphs: the pictures are the same.
      Bitmap bd = render(decomposed, s, 0x000000FF, 1), bp = render(precomposed, s, 0x000000FF, 1);
      EXPECT_EQ(bd.w, bp.w);
      EXPECT_EQ(bd.rgba, bp.rgba) << font;
    }
  }
}

TEST(TextLayout, TrailingBlanksCountInTheWidth) {
  for (const std::string text : {"שלום", "Tu puntaje:", "נקודות:", "Sua pontua\xC3\xA7\xC3\xA3o:"}) {
    SCOPED_TRACE(text);
    double bare = layout(text, kHeavy).width;
    double one = layout(text + " ", kHeavy).width;
    double two = layout(text + "  ", kHeavy).width;
    EXPECT_GT(one, bare + 5);
    EXPECT_NEAR(two - one, one - bare, 0.5);
  }
  EXPECT_GT(layout(" ", kHeavy).width, 5);
  // In a right-to-left line the trailing blank stays with the Hebrew (paragraph level).
  Layout l = layout("שלום ", kHeavy);
  EXPECT_EQ(segments(l.lines[0]), std::vector<std::string>{"שלום "});
}

TEST(TextLayout, WrapsAtBlanksWithinTheWidth) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  Style s{"", 40, "left", 300};
  Layout l = layout(text, s);
  ASSERT_GT(l.lines.size(), 2u);
  EXPECT_DOUBLE_EQ(l.width, 300);
  std::string joined;
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const Line& line = l.lines[i];
    EXPECT_LE(line.width, 300 + 1e-9);
    EXPECT_NEAR(line.y, static_cast<double>(i) * line.height, 1e-9);
    std::string t = text.substr(line.start, line.length);
    EXPECT_NE(t.front(), ' ');
    EXPECT_NE(t.back(), ' ');
    joined += (i ? " " : "") + t;
    // Greedy: the next word would not have fitted.
    if (i + 1 < l.lines.size()) {
      const Line& next = l.lines[i + 1];
      std::string nextWord = text.substr(next.start, text.find(' ', next.start) - next.start);
      EXPECT_GT(layout(t + " " + nextWord, Style{"", 40}).width, 300);
    }
  }
  EXPECT_EQ(joined, text);
  EXPECT_NEAR(l.height, static_cast<double>(l.lines.size()) * l.lines[0].height, 1e-9);

  // Without a width a paragraph is one line; line breaks always break.
  EXPECT_EQ(layout(text, Style{"", 40}).lines.size(), 1u);
  EXPECT_EQ(layout("one\ntwo\n", Style{"", 40}).lines.size(), 3u);
}

TEST(TextLayout, WrapsHebrewLinesEachInVisualOrder) {
  const std::string text = "אם תרשמו עם פייסבוק, תוכלו לזכות בפרסים ולהתחרות עם חברים.";
  Layout l = layout(text, Style{"", 40, "right", 400});
  ASSERT_GT(l.lines.size(), 1u);
  for (const auto& line : l.lines) {
    EXPECT_EQ(line.direction, Direction::RightToLeft);
    EXPECT_LE(line.width, 400 + 1e-9);
    EXPECT_NEAR(line.x + line.width, 400, 1e-9);  // right-aligned
  }
}

TEST(TextLayout, CutsAWordTooWideBetweenClustersNeverBeforeAMark) {
  std::string word;
  for (int i = 0; i < 12; ++i) word += "e\xCC\x81";
  Style s{"", 40, "left", 60};
  Layout l = layout(word, s);
  ASSERT_GT(l.lines.size(), 2u);
  std::string joined;
  for (const auto& line : l.lines) {
    std::string t = word.substr(line.start, line.length);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t.front(), 'e');
    EXPECT_EQ(t.substr(t.size() - 2), "\xCC\x81");
    joined += t;
  }
  EXPECT_EQ(joined, word);
}

TEST(TextLayout, LongTextsWrapGreedilyLineByLine) {
  // An unbroken word far longer than a line, and words of mixed lengths
  // around it: every line fits, and one more cluster or word would not.
  std::string word(700, 'm');
  std::string mixed;
  for (int i = 0; i < 120; ++i) mixed += std::string(1 + (i * 7) % 11, static_cast<char>('a' + i % 26)) + " ";
  mixed += word + " tail end";
  const double width = 500;
  const std::string spaced = "alpha" + std::string(300, ' ') + "beta gamma";  // blanks at a line's end count not
  for (const std::string& text : {word, mixed, spaced}) {
    Layout l = layout(text, Style{"", 40, "left", width});
    ASSERT_GT(l.lines.size(), 1u);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
      const Line& line = l.lines[i];
      SCOPED_TRACE(testing::Message() << "line " << i << ": " << text.substr(line.start, line.length));
      EXPECT_LE(line.width, width + 1e-9);
      EXPECT_GE(line.start, covered);
      EXPECT_EQ(text.find_first_not_of(' ', covered), line.start) << "nothing skipped";
      covered = line.start + line.length;
      if (i + 1 == l.lines.size()) continue;
      std::size_t next = l.lines[i + 1].start;
      std::size_t nextEnd = text.find(' ', next);
      bool cutInWord = covered == next;  // no blank between: the line was cut within a word
      std::size_t longer = cutInWord ? covered + 1 : (nextEnd == std::string::npos ? text.size() : nextEnd);
      EXPECT_GT(layout(text.substr(line.start, longer - line.start), Style{"", 40}).width, width);
    }
    EXPECT_EQ(covered, text.size());
  }
}

TEST(TextLayout, AlignsLinesInTheBox) {
  Style s{"", 40, "center", 500};
  Layout c = layout("abc", s);
  EXPECT_NEAR(c.lines[0].x, (500 - c.lines[0].width) / 2, 1e-9);
  s.align = "right";
  Layout r = layout("abc", s);
  EXPECT_NEAR(r.lines[0].x + r.lines[0].width, 500, 1e-9);
  s.align = "left";
  EXPECT_EQ(layout("abc", s).lines[0].x, 0);
  // A box height replaces the lines' height.
  s.height = 300;
  EXPECT_EQ(layout("abc", s).height, 300);
}

TEST(TextLayout, GlyphsNoFontHasAndBrokenBytesNeverCrash) {
  const std::vector<std::string> texts = {
      "\xF0\x9F\x98\x80",                                  // emoji
      "Zelvo \xF0\x9F\x8E\x89 שלום \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",  // emoji with a skin tone
      "\xF4\x8F\xBF\xBD",                                  // private use, no font has it
      "王小明",                                             // a name in a script that may be missing
      "\xFF\xFE" "abc\xC3",                                // not UTF-8
      "\xCC\x81" "a",                                      // a mark with no base
      "\xE2\x80\x8D\xE2\x80\x8F",                          // joiners and marks only
      "Ольга Ἀθηνᾶ محمد",                                   // Cyrillic, Greek, Arabic
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    Layout l = layout(t, kHeavy);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(logicalText(l, t), t);
    Bitmap b = render(t, kHeavy, 0x000000FF, 1);
    EXPECT_EQ(b.rgba.size(), static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) * 4);
  }
  // A glyph the named font lacks comes from another font.
  Layout heb = layout("שלום", kHeavy);
  EXPECT_NE(heb.lines[0].runs[0].fontFile, resolveFont("HelveticaNeueLTStd-Hv.otf"));
  EXPECT_TRUE(std::filesystem::exists(heb.lines[0].runs[0].fontFile));
}

TEST(TextFonts, EveryNamedFontMapsToAnInstalledFreeFont) {
  auto aliases = fontAliases();
  ASSERT_FALSE(aliases.empty());
  for (const auto& a : aliases) {
    SCOPED_TRACE(a.name);
    EXPECT_TRUE(std::filesystem::is_regular_file(a.file));
    EXPECT_EQ(resolveFont(a.name), a.file);
  }
  for (const std::string name : {"HelveticaNeueLTStd-Hv.otf", "TradeGothicLTStd-BdCn20.otf", "native.systemFont",
                                 "native.systemFontBold", "HelveticaNeueLTStd-Hv", ""}) {
    SCOPED_TRACE(name);
    std::string file = resolveFont(name);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(file.find("Helvetica"), std::string::npos);
    EXPECT_EQ(file.find("TradeGothic"), std::string::npos);
  }
  EXPECT_EQ(resolveFont(""), resolveFont("native.systemFont"));
  EXPECT_NE(resolveFont("HelveticaNeueLTStd-Hv.otf"), resolveFont("native.systemFont"));

  engine::LogCapture log;
  EXPECT_EQ(resolveFont("NoSuchFont.otf"), resolveFont("native.systemFont"));
  EXPECT_TRUE(log.contains("NoSuchFont.otf"));
}

TEST(TextLayout, BadSizesGiveAnEmptyLayout) {
  for (double size : {0.0, -3.0, std::nan("")}) {
    Layout l = layout("abc", Style{"", size});
    EXPECT_TRUE(l.lines.empty());
    EXPECT_EQ(l.width, 0);
    EXPECT_EQ(render("abc", Style{"", size}, 0xFFFFFFFF, 1).w, 0);
  }
  Layout empty = layout("", kHeavy);
  ASSERT_EQ(empty.lines.size(), 1u);  // an empty text is one empty line
  EXPECT_EQ(empty.width, 0);
  EXPECT_GT(empty.height, 0);
}
