// Text layout: UTF-8 decoding, paragraphs, bidi levels (fribidi), scripts and
// font choice per cluster, greedy word wrapping, runs per line in visual
// order with their advance widths (HarfBuzz).
#include <fribidi.h>

#include <algorithm>
#include <cmath>

#include "engine/text.hpp"
#include "fonts.hpp"
#include "shape.hpp"

namespace engine::text {
namespace {

using detail::FontLibrary;

struct Cp {
  char32_t cp;
  std::size_t byte;
  std::size_t len;
};

// Invalid bytes become U+FFFD one byte at a time; the text itself is untouched.
std::vector<Cp> decodeUtf8(const std::string& s) {
  std::vector<Cp> out;
  out.reserve(s.size());
  std::size_t i = 0;
  auto cont = [&](std::size_t at) { return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; };
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
      cp = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3F);
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
      char32_t c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3F);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        cp = c;
        len = 3;
      }
    } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      char32_t c = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3F);
      if (c >= 0x10000 && c <= 0x10FFFF) {
        cp = c;
        len = 4;
      }
    }
    out.push_back({cp, i, len});
    i += len;
  }
  return out;
}

bool isBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x205F ||
         c == 0x3000;
}
bool isParagraphBreak(char32_t c) { return c == '\n' || c == 0x2028 || c == 0x2029; }

// Code points that belong to the cluster before them.
bool continuesCluster(char32_t cp, char32_t prev) {
  if (prev == 0x200D) return true;  // joined by ZWJ
  if (cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
      (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F))
    return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

bool isCommonScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

std::string scriptTag(hb_script_t s) {
  char buf[5] = {0};
  hb_tag_to_string(hb_script_to_iso15924_tag(s), buf);
  return buf;
}

struct Paragraph {
  std::size_t begin = 0, end = 0;  // code point indices; end excludes the break
  int level = 0;                   // 0 left to right, 1 right to left
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiLevel> levels;
};

// Everything about a text that does not depend on where its lines break.
struct Analysis {
  const std::string& text;
  FontLibrary& lib;
  std::vector<Cp> cps;
  std::vector<hb_script_t> script;
  std::vector<int> font;
  std::vector<bool> clusterStart;
  std::vector<Paragraph> paragraphs;
  int primary = -1;
  double unit = 0;  // canvas units per font unit of the primary size
  double lineHeight = 0, ascent = 0;

  Analysis(const std::string& t, FontLibrary& l) : text(t), lib(l), cps(decodeUtf8(t)) {}
};

Paragraph analyseBidi(const std::vector<Cp>& cps, std::size_t begin, std::size_t end) {
  Paragraph p;
  p.begin = begin;
  p.end = end;
  std::size_t n = end - begin;
  p.types.resize(n);
  p.levels.assign(n, 0);
  if (n == 0) return p;
  std::vector<FriBidiChar> chars(n);
  for (std::size_t i = 0; i < n; ++i) chars[i] = cps[begin + i].cp;
  auto len = static_cast<FriBidiStrIndex>(n);
  fribidi_get_bidi_types(chars.data(), len, p.types.data());
  std::vector<FriBidiBracketType> brackets(n);
  fribidi_get_bracket_types(chars.data(), len, p.types.data(), brackets.data());
  FriBidiParType dir = FRIBIDI_PAR_ON;
  if (!fribidi_get_par_embedding_levels_ex(p.types.data(), brackets.data(), len, &dir, p.levels.data())) {
    std::fill(p.levels.begin(), p.levels.end(), 0);
    dir = FRIBIDI_PAR_LTR;
  }
  p.level = FRIBIDI_IS_RTL(dir) ? 1 : 0;
  return p;
}

void analyse(Analysis& a) {
  auto& cps = a.cps;
  std::size_t n = cps.size();
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();

  std::size_t begin = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || isParagraphBreak(cps[i].cp)) {
      std::size_t end = i;
      if (i < n && cps[i].cp == '\n' && end > begin && cps[end - 1].cp == '\r') --end;
      a.paragraphs.push_back(analyseBidi(cps, begin, end));
      begin = i + 1;
    }
  }

  // Scripts: common and inherited characters take the script around them.
  std::vector<hb_script_t> raw(n);
  for (std::size_t i = 0; i < n; ++i) raw[i] = hb_unicode_script(uf, cps[i].cp);
  a.script.assign(n, HB_SCRIPT_COMMON);
  for (const auto& p : a.paragraphs) {
    hb_script_t last = HB_SCRIPT_COMMON;
    for (std::size_t i = p.begin; i < p.end; ++i)
      if (!isCommonScript(raw[i])) {
        last = raw[i];
        break;
      }
    for (std::size_t i = p.begin; i < p.end; ++i) {
      if (!isCommonScript(raw[i])) last = raw[i];
      a.script[i] = last;
    }
  }

  // Clusters and their fonts.
  a.clusterStart.assign(n, true);
  a.font.assign(n, a.primary);
  for (const auto& p : a.paragraphs) {
    int prevFont = -1;
    std::size_t i = p.begin;
    while (i < p.end) {
      std::size_t j = i + 1;
      while (j < p.end && continuesCluster(cps[j].cp, cps[j - 1].cp)) a.clusterStart[j++] = false;
      std::vector<char32_t> cluster;
      for (std::size_t k = i; k < j; ++k) cluster.push_back(cps[k].cp);
      // Blanks, punctuation and digits stay in the font before them when it has them.
      int preferred = (isCommonScript(raw[i]) && prevFont >= 0) ? prevFont : a.primary;
      int f = a.lib.fontFor(preferred, cluster.data(), cluster.size());
      for (std::size_t k = i; k < j; ++k) a.font[k] = f;
      prevFont = f;
      i = j;
    }
  }
}

std::size_t byteAt(const Analysis& a, std::size_t cpIndex) {
  return cpIndex < a.cps.size() ? a.cps[cpIndex].byte : a.text.size();
}

// One line of a paragraph from code point a to b: runs, their widths and
// their visual order.
Line buildLine(const Analysis& A, const Paragraph& P, std::size_t a, std::size_t b, double fontSize) {
  Line line;
  line.start = byteAt(A, a);
  line.length = byteAt(A, b) - line.start;
  line.direction = P.level ? Direction::RightToLeft : Direction::LeftToRight;
  line.height = A.lineHeight;
  line.ascent = A.ascent;
  if (a >= b) return line;

  std::vector<int> lv(b - a);
  for (std::size_t i = a; i < b; ++i) lv[i - a] = P.levels[i - P.begin];
  // Rule L1: blanks at the end of the line and before a tab take the paragraph's level.
  bool trailing = true;
  for (std::size_t i = b; i-- > a;) {
    FriBidiCharType t = P.types[i - P.begin];
    if (t == FRIBIDI_TYPE_SS) {
      lv[i - a] = P.level;
      trailing = true;
    } else if (trailing && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(t)) {
      lv[i - a] = P.level;
    } else {
      trailing = false;
    }
  }

  std::vector<Run> runs;
  std::vector<int> runFont;
  std::size_t runStart = a;
  for (std::size_t i = a + 1; i <= b; ++i) {
    if (i < b && lv[i - a] == lv[runStart - a] && A.script[i] == A.script[runStart] && A.font[i] == A.font[runStart])
      continue;
    Run r;
    r.start = byteAt(A, runStart);
    r.length = byteAt(A, i) - r.start;
    r.text = A.text.substr(r.start, r.length);
    r.level = lv[runStart - a];
    r.direction = (r.level % 2) ? Direction::RightToLeft : Direction::LeftToRight;
    r.script = scriptTag(A.script[runStart]);
    int f = A.font[runStart];
    r.fontFile = A.lib.file(f).path;
    double upem = A.lib.hb(f) ? A.lib.file(f).upem : 1000.0;
    auto glyphs = detail::shape(A.lib, f, A.text, r.start, r.length, r.level % 2 != 0, A.script[runStart]);
    r.width = detail::advanceOf(glyphs) * fontSize / upem;
    runs.push_back(std::move(r));
    runStart = i;
  }

  // Rule L2: from the highest level down to the lowest odd one, reverse every
  // sequence of runs at that level or higher.
  int maxLevel = 0, minOdd = 1 << 30;
  for (const auto& r : runs) {
    maxLevel = std::max(maxLevel, r.level);
    if (r.level % 2) minOdd = std::min(minOdd, r.level);
  }
  for (int level = maxLevel; level >= minOdd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  double x = 0;
  for (auto& r : runs) {
    r.x = x;
    x += r.width;
  }
  line.width = x;
  line.runs = std::move(runs);
  return line;
}

// Greedy wrapping at blanks; a word wider than the width is cut between clusters.
//
// A line's width grows with its length, so each line is found by measuring
// spans from its start that double in length until one is too wide; what
// is known to fit or not is kept, and no line looks further ahead than about
// twice its own length. The work per line is bounded by the line, not by the
// rest of the paragraph.
void wrapParagraph(const Analysis& A, const Paragraph& P, double fontSize, double maxWidth, std::vector<Line>& out) {
  const auto& cps = A.cps;
  if (maxWidth <= 0 || P.begin == P.end) {
    out.push_back(buildLine(A, P, P.begin, P.end, fontSize));
    return;
  }
  auto trimEnd = [&](std::size_t from, std::size_t to) {
    while (to > from && isBlank(cps[to - 1].cp)) --to;
    return to;
  };
  auto boundaryFrom = [&](std::size_t k) {  // the first cluster start at or after k
    while (k < P.end && !A.clusterStart[k]) ++k;
    return std::min(k, P.end);
  };
  std::size_t a = P.begin;
  while (a < P.end) {
    // Spans from a up to knownFit fit; spans up to knownFail or beyond do not.
    std::size_t knownFit = a, knownFail = P.end + 1;
    auto fits = [&](std::size_t to) {
      for (;;) {
        if (to <= knownFit) return true;
        if (to >= knownFail) return false;
        std::size_t probe = std::max(to, boundaryFrom(a + 2 * (knownFit - a)));
        if (probe >= knownFail) probe = to;
        if (buildLine(A, P, a, probe, fontSize).width <= maxWidth + 1e-9)
          knownFit = probe;
        else
          knownFail = probe;
      }
    };

    std::size_t chosen = 0, firstWordEnd = 0;
    bool found = false;
    std::size_t nextCheck = a + 16;
    for (std::size_t j = a + 1; j <= P.end; ++j) {
      if (j > knownFail && !isBlank(cps[j - 1].cp)) break;  // every later span holds a too-wide one
      bool candidate = j == P.end || (isBlank(cps[j - 1].cp) && !isBlank(cps[j].cp)) || cps[j - 1].cp == 0x200B;
      if (candidate && j < P.end && trimEnd(a, j) <= a) candidate = false;
      if (candidate) {
        if (!firstWordEnd) firstWordEnd = trimEnd(a, j);
        if (!fits(trimEnd(a, j))) break;
        chosen = j;
        found = true;
        continue;
      }
      // Within a long stretch without a break, a span that is already too
      // wide ends the search (blanks at its end count no more than at a
      // line's end).
      if (j >= nextCheck && A.clusterStart[j]) {
        if (!fits(trimEnd(a, j))) break;
        nextCheck = a + 2 * (j - a);
      }
    }
    if (found) {
      std::size_t end = chosen == P.end ? P.end : trimEnd(a, chosen);
      out.push_back(buildLine(A, P, a, end, fontSize));
      a = chosen;
      continue;
    }
    // The first word alone is too wide: take as many whole clusters as fit (at least one).
    std::size_t wordEnd = firstWordEnd ? firstWordEnd : P.end;
    std::vector<std::size_t> cuts;  // cluster ends within the word that may still fit
    for (std::size_t k = a + 1; k <= wordEnd && k < knownFail; ++k)
      if (k == wordEnd || A.clusterStart[k]) cuts.push_back(k);
    std::size_t cut = std::min(boundaryFrom(a + 1), wordEnd);
    std::size_t lo = 0, hi = cuts.size();  // the last cut that fits, by halving
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (fits(cuts[mid])) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) cut = std::max(cut, cuts[lo - 1]);
    out.push_back(buildLine(A, P, a, cut, fontSize));
    a = cut;
  }
}

}  // namespace

std::string Layout::visualRuns(const std::string& separator) const {
  std::string out;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (l) out += '\n';
    for (std::size_t r = 0; r < lines[l].runs.size(); ++r) {
      if (r) out += separator;
      out += lines[l].runs[r].text;
    }
  }
  return out;
}

Layout layout(const std::string& utf8, const Style& style) {
  Layout result;
  if (!(style.fontSize > 0) || !std::isfinite(style.fontSize)) return result;
  double wrap = (style.width > 0 && std::isfinite(style.width)) ? style.width : 0;

  FontLibrary& lib = FontLibrary::instance();
  std::lock_guard<std::mutex> lock(lib.mutex());
  Analysis A(utf8, lib);
  A.primary = lib.primary(style.font);
  if (lib.hb(A.primary)) {
    const auto& f = lib.file(A.primary);
    A.unit = style.fontSize / f.upem;
    A.ascent = f.ascender * A.unit;
    A.lineHeight = (f.ascender - f.descender + f.lineGap) * A.unit;
  } else {
    A.ascent = style.fontSize * 0.8;
    A.lineHeight = style.fontSize * 1.2;
  }
  analyse(A);

  for (const auto& p : A.paragraphs) wrapParagraph(A, p, style.fontSize, wrap, result.lines);
  result.direction = (!A.paragraphs.empty() && A.paragraphs.front().level) ? Direction::RightToLeft
                                                                           : Direction::LeftToRight;
  double widest = 0;
  for (const auto& l : result.lines) widest = std::max(widest, l.width);
  result.width = wrap > 0 ? wrap : widest;
  for (std::size_t i = 0; i < result.lines.size(); ++i) {
    Line& l = result.lines[i];
    l.y = static_cast<double>(i) * A.lineHeight;
    if (style.align == "center") l.x = (result.width - l.width) / 2;
    else if (style.align == "right") l.x = result.width - l.width;
    else l.x = 0;
  }
  result.height = (style.height > 0 && std::isfinite(style.height))
                      ? style.height
                      : static_cast<double>(result.lines.size()) * A.lineHeight;
  return result;
}

Direction paragraphDirection(const std::string& utf8) {
  std::vector<Cp> cps = decodeUtf8(utf8);
  std::vector<FriBidiChar> chars;
  for (const auto& c : cps) {
    if (isParagraphBreak(c.cp)) break;
    chars.push_back(c.cp);
  }
  if (chars.empty()) return Direction::LeftToRight;
  std::vector<FriBidiCharType> types(chars.size());
  fribidi_get_bidi_types(chars.data(), static_cast<FriBidiStrIndex>(chars.size()), types.data());
  FriBidiParType dir = fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size()));
  return dir == FRIBIDI_PAR_RTL ? Direction::RightToLeft : Direction::LeftToRight;
}

std::vector<FontAlias> fontAliases() {
  FontLibrary& lib = FontLibrary::instance();
  std::lock_guard<std::mutex> lock(lib.mutex());
  std::vector<FontAlias> out;
  for (auto& [name, file] : lib.aliases()) out.push_back({name, file});
  return out;
}

std::string resolveFont(const std::string& name) {
  FontLibrary& lib = FontLibrary::instance();
  std::lock_guard<std::mutex> lock(lib.mutex());
  return lib.resolve(name);
}

}  // namespace engine::text
