// Text layout and drawing. A text is UTF-8 and is never changed: decomposed
// accents stay decomposed and are combined by shaping (HarfBuzz), blanks at
// the end count in the width; glyphs are drawn by FreeType. Lines are
// bidirectional (fribidi): the paragraph's direction comes from its first
// strong character, each line is cut into runs of one direction, script and
// font, and the runs are given in visual order, left to right. A glyph that
// the named font lacks is drawn with the first font of a fallback chain over
// the installed Noto and DejaVu files that has it; a glyph that no font has
// is the font's .notdef.
//
// Units: design-canvas units. fontSize is the em size in canvas units; when
// rendering, scale is pixels per canvas unit.
//
// Font names: the names the screens use ("HelveticaNeueLTStd-Hv.otf", ...)
// are aliases onto free fonts (fontAliases()). The empty name and
// "native.systemFont" are the default font. A name that is neither an alias
// nor a readable font file falls back to the default font (logged once).
//
// Thread-safe (one internal lock); normally called from the loop's thread.
//
// Layer: display support. Knows nothing of scenes or the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::text {

enum class Direction { LeftToRight, RightToLeft };

struct Style {
  std::string font;       // alias, font file path, or "" for the default font
  double fontSize = 0;    // canvas units (em size)
  std::string align = "left";  // "left", "center", "right" (anything else: left)
  double width = 0;       // 0: one line per paragraph; else the wrap width
  double height = 0;      // 0: as high as the lines; else the box height (lines beyond are cut)
};

// A piece of one line drawn in one direction, script and font.
struct Run {
  std::size_t start = 0;   // byte offset in the source text
  std::size_t length = 0;  // bytes
  std::string text;        // those bytes, unchanged, in logical order
  Direction direction = Direction::LeftToRight;
  int level = 0;           // bidi embedding level
  std::string script;      // ISO 15924 tag ("Latn", "Hebr", "Zyyy" for common)
  std::string fontFile;    // the file whose glyphs draw it
  double x = 0;            // left edge, from the layout box's left edge
  double width = 0;        // advance width
};

struct Line {
  std::size_t start = 0;   // bytes of the source this line shows
  std::size_t length = 0;  // (a wrap's blank and a line break are not part of it)
  Direction direction = Direction::LeftToRight;  // its paragraph's direction
  std::vector<Run> runs;   // visual order, left to right
  double x = 0;            // left edge of the first run (alignment applied)
  double y = 0;            // top of the line, from the box's top
  double width = 0;        // advance width, trailing blanks included
  double height = 0;       // line advance (the font's line skip)
  double ascent = 0;       // baseline = y + ascent
};

struct Layout {
  double width = 0;   // the wrap width when set, else the widest line
  double height = 0;  // the box height when set, else the lines' total height
  Direction direction = Direction::LeftToRight;  // the first paragraph's
  std::vector<Line> lines;

  // The runs' texts joined in visual order, lines joined by '\n' (for tests
  // and logs: each run stays in logical order inside).
  std::string visualRuns(const std::string& separator = "|") const;
};

Layout layout(const std::string& utf8, const Style& style);

// Straight (not premultiplied) RGBA, 4 bytes a pixel in the order R, G, B, A,
// rows top to bottom; w = ceil(layout width * scale), h likewise.
struct Bitmap {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
};

// color is 0xRRGGBBAA.
Bitmap render(const std::string& utf8, const Style& style, std::uint32_t rgba, double scale);

// The paragraph direction of a text: that of its first strong character,
// left to right when it has none.
Direction paragraphDirection(const std::string& utf8);

struct FontAlias {
  std::string name;  // as the screens name it
  std::string file;  // absolute path of the free font that stands in
};
// Every alias with the file it resolves to on this machine.
std::vector<FontAlias> fontAliases();
// The font file a Style's font name resolves to.
std::string resolveFont(const std::string& name);

}  // namespace engine::text
