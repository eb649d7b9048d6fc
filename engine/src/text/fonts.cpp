// The font library: the alias table of the fonts the screens name, the scan of
// the installed Noto and DejaVu files that make the fallback chains, and the
// lazily opened HarfBuzz fonts and FreeType faces.
#include "fonts.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/log.hpp"

namespace engine::text::detail {
namespace {

namespace fs = std::filesystem;

// Finds font files for shaping and drawing text and opens them on demand. The constructor scans
// these folders once and builds a regular and a bold fallback chain, both lists of indexes into
// files_. primary turns a requested name into such an index, fontFor picks an index for each
// cluster, and hb and ft open the file behind an index on first use. Lookups fill caches and may
// add files without locking here, so callers must hold the library's mutex.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/opentype/noto",
};

// The fonts the screens name stand for commercial faces that are not shipped;
// each maps onto free files, the first one installed wins.
struct AliasDef {
  const char* name;
  std::vector<const char*> files;
};
// The table is a function-local static, so the pointers findAlias returns stay valid after the
// call.
const std::vector<AliasDef>& aliasDefs() {
  static const std::vector<AliasDef> defs = {
      {"native.systemFont", {"NotoSans-Regular.ttf", "DejaVuSans.ttf"}},
      {"native.systemFontBold", {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
      // A heavy grotesque: the boldest static Noto Sans.
      {"HelveticaNeueLTStd-Hv.otf", {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
      // A bold condensed gothic.
      {"TradeGothicLTStd-BdCn20.otf", {"DejaVuSansCondensed-Bold.ttf", "NotoSans-Bold.ttf"}},
  };
  return defs;
}
// This name must stay in the table: primary dereferences the result of findAlias for it without a
// null test.
constexpr const char* kDefaultAlias = "native.systemFont";

// Families tried first, in this order, before the rest of the installed ones.
const char* const kPreferredFamilies[] = {
    "NotoSans", "NotoSansHebrew", "DejaVuSans", "NotoSansArabic", "NotoSansSymbols",
    "NotoSansSymbols2", "NotoSansMath", "NotoMusic",
};

std::string findInstalled(const std::string& fileName) {
  // Folder order decides when the same file name is installed twice: the first folder that has it
  // wins.
  for (const char* dir : kFontDirs) {
    fs::path p = fs::path(dir) / fileName;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::string stripFontExtension(const std::string& name) {
  for (const char* ext : {".otf", ".ttf", ".OTF", ".TTF"}) {
    std::string e = ext;
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return name.substr(0, name.size() - e.size());
  }
  return name;
}

// Extensions are ignored on both sides, so "HelveticaNeueLTStd-Hv" and "HelveticaNeueLTStd-Hv.ttf"
// both find the entry ending in .otf.
const AliasDef* findAlias(const std::string& name) {
  std::string bare = stripFontExtension(name);
  for (const auto& d : aliasDefs())
    if (name == d.name || bare == stripFontExtension(d.name)) return &d;
  return nullptr;
}

std::string aliasFile(const AliasDef& d) {
  for (const char* f : d.files) {
    std::string p = findInstalled(f);
    if (!p.empty()) return p;
  }
  return {};
}

// Joiners, direction marks and variation selectors have no visible shape of their own. fontFor
// skips them, so that a font is not rejected merely for lacking one.
bool isIgnorable(char32_t cp) {
  return cp == 0x200C || cp == 0x200D || cp == 0x200E || cp == 0x200F || (cp >= 0x2060 && cp <= 0x2064) ||
         cp == 0xFEFF || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

struct Installed {
  std::string family, style, path;
};

std::vector<Installed> scanInstalled() {
  std::vector<Installed> out;
  for (const char* dir : kFontDirs) {
    std::error_code ec;
    // A folder that does not exist sets ec, and the loop is skipped without an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      std::string ext = p.extension().string();
      if (ext != ".ttf" && ext != ".otf") continue;
      std::string stem = p.stem().string();
      // "NotoSans-Bold" splits into family "NotoSans" and style "Bold"; a stem without a dash is
      // wholly family, with style "Regular".
      auto dash = stem.find('-');
      Installed f;
      f.family = stem.substr(0, dash);
      f.style = dash == std::string::npos ? "Regular" : stem.substr(dash + 1);
      f.path = p.string();
      out.push_back(std::move(f));
    }
  }
  // Directory order is not fixed. Sorting by path makes the choice between duplicates, and so the
  // chains, the same on each run.
  std::sort(out.begin(), out.end(), [](const Installed& a, const Installed& b) { return a.path < b.path; });
  return out;
}

// Sort rank of a family that is not among the preferred ones.
int familyGroup(const std::string& family) {
  // The longer prefixes must be tested before plain "Noto", which would match them too. Lower
  // ranks come first: sans, other Noto, serif, then the rest.
  if (family.rfind("NotoSans", 0) == 0) return 0;
  if (family.rfind("NotoSerif", 0) == 0) return 2;
  if (family.rfind("Noto", 0) == 0) return 1;
  return 3;
}

}  // namespace

FontLibrary& FontLibrary::instance() {
  static FontLibrary lib;
  return lib;
}

FontLibrary::FontLibrary() {
  if (FT_Init_FreeType(&ftLib_) != 0) {
    ftLib_ = nullptr;
    engine::log("ERROR: FreeType could not be initialised; texts are not drawn");
  }
  std::vector<Installed> installed = scanInstalled();
  std::map<std::string, std::map<std::string, std::string>> families;  // family -> style -> path
  // emplace keeps the first entry, so of two files with the same family and style the one with the
  // lower path is used.
  for (const auto& f : installed) families[f.family].emplace(f.style, f.path);

  std::vector<std::string> order;
  for (const char* fam : kPreferredFamilies)
    if (families.count(fam)) order.emplace_back(fam);
  std::vector<std::string> rest;
  for (const auto& [fam, styles] : families)
    if (std::find(order.begin(), order.end(), fam) == order.end()) rest.push_back(fam);
  // rest comes out of a map in alphabetical order, and the stable sort keeps that order within
  // each group.
  std::stable_sort(rest.begin(), rest.end(),
                   [](const std::string& a, const std::string& b) { return familyGroup(a) < familyGroup(b); });
  order.insert(order.end(), rest.begin(), rest.end());

  for (const auto& fam : order) {
    const auto& styles = families[fam];
    // Takes the first style present, or -1 when the family has none of them. Only the chosen files
    // are entered in files_, and none is opened yet.
    auto pick = [&](std::initializer_list<const char*> prefs) -> int {
      for (const char* s : prefs) {
        auto it = styles.find(s);
        if (it != styles.end()) return indexOf(it->second);
      }
      return -1;
    };
    // A family with only a Bold file still joins the regular chain, since a glyph in the wrong
    // weight is better than a missing one.
    int regular = pick({"Regular", "Book", "Bold"});
    int bold = pick({"Bold", "Regular", "Book"});
    if (regular >= 0) chainRegular_.push_back(regular);
    if (bold >= 0) chainBold_.push_back(bold);
  }
}

FontLibrary::~FontLibrary() {
  // Faces must be released before FT_Done_FreeType, which destroys the library they belong to.
  for (auto& f : files_) {
    if (f.hb) hb_font_destroy(f.hb);
    if (f.ft) FT_Done_Face(f.ft);
  }
  if (ftLib_) FT_Done_FreeType(ftLib_);
}

// Returns the existing index for a known path, so a file is opened once however it was reached.
// Adding an entry can move the vector's elements: do not keep a FontFile reference across a call
// that may add one. Indexes stay valid.
int FontLibrary::indexOf(const std::string& path) {
  auto it = byPath_.find(path);
  if (it != byPath_.end()) return it->second;
  FontFile f;
  f.path = path;
  std::string stem = fs::path(path).stem().string();
  f.bold = stem.find("Bold") != std::string::npos || stem.find("Heavy") != std::string::npos ||
           stem.find("Black") != std::string::npos;
  files_.push_back(std::move(f));
  int index = static_cast<int>(files_.size() - 1);
  byPath_.emplace(path, index);
  return index;
}

const std::vector<int>& FontLibrary::chainFor(bool bold) { return bold ? chainBold_ : chainRegular_; }

hb_font_t* FontLibrary::hb(int index) {
  FontFile& f = file(index);
  if (f.tried) return f.hb;
  // Set before the attempt, so an unreadable file is logged once and later calls return null at
  // once.
  f.tried = true;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.path.c_str());
  if (!blob) {
    engine::log("ERROR: Cannot read font file " + f.path);
    return nullptr;
  }
  hb_face_t* face = hb_face_create(blob, 0);
  // The face keeps its own reference to the blob, and the font below keeps one to the face, so
  // f.hb alone holds them all.
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    engine::log("ERROR: Not a usable font file " + f.path);
    return nullptr;
  }
  f.upem = hb_face_get_upem(face);
  f.hb = hb_font_create(face);
  hb_face_destroy(face);
  // With the scale equal to upem, advances come out in font units; layout multiplies by fontSize /
  // upem. With upem 1000, an advance of 600 at size 20 is 12.
  hb_font_set_scale(f.hb, static_cast<int>(f.upem), static_cast<int>(f.upem));
  hb_font_extents_t ext{};
  if (hb_font_get_h_extents(f.hb, &ext)) {
    f.ascender = ext.ascender;
    f.descender = ext.descender;
    f.lineGap = ext.line_gap;
  } else {
    // Without horizontal metrics the line is taken as one em high: for upem 1000, 800 above the
    // baseline and 200 below.
    f.ascender = 0.8 * f.upem;
    f.descender = -0.2 * f.upem;
  }
  return f.hb;
}

FT_Face FontLibrary::ft(int index) {
  FontFile& f = file(index);
  if (f.ftTried) return f.ft;
  f.ftTried = true;
  if (!ftLib_ || FT_New_Face(ftLib_, f.path.c_str(), 0, &f.ft) != 0) {
    // FreeType may have failed or never started; either way the face stays null, which the
    // destructor skips.
    f.ft = nullptr;
    engine::log("ERROR: FreeType cannot open font file " + f.path);
  }
  return f.ft;
}

bool FontLibrary::covers(int font, char32_t cp) {
  hb_font_t* h = hb(font);
  hb_codepoint_t glyph = 0;
  // Glyph 0 is .notdef, the missing-glyph box, so it does not count as coverage.
  return h && hb_font_get_nominal_glyph(h, cp, &glyph) && glyph != 0;
}

// The outcome is cached under the requested name, fallbacks included, so a missing font is
// searched for and logged once per name.
int FontLibrary::primary(const std::string& name) {
  auto cached = primaryCache_.find(name);
  if (cached != primaryCache_.end()) return cached->second;
  std::string path;
  if (name.empty()) {
    path = aliasFile(*findAlias(kDefaultAlias));
  } else if (const AliasDef* alias = findAlias(name)) {
    path = aliasFile(*alias);
  } else {
    // A name outside the alias table is tried as a path first, then by its file name alone in the
    // font folders.
    std::error_code ec;
    if (fs::is_regular_file(name, ec)) path = name;
    else path = findInstalled(fs::path(name).filename().string());
  }
  int index = -1;
  if (!path.empty()) {
    index = indexOf(path);
    // Opening the font here makes a present but unusable file take the fallback below as well.
    if (!hb(index)) index = -1;
  }
  if (index < 0) {
    std::string fallback = aliasFile(*findAlias(kDefaultAlias));
    if (fallback.empty() && !chainRegular_.empty()) fallback = file(chainRegular_.front()).path;
    if (!name.empty()) engine::log("Font \"" + name + "\" not found; using " + fallback);
    index = fallback.empty() ? -1 : indexOf(fallback);
  }
  if (index < 0) {
    // No font at all: a placeholder entry that shapes nothing and draws nothing.
    index = indexOf("");
    // Marking both as tried makes hb and ft return null for the empty path without trying to open
    // it or logging an error.
    file(index).tried = file(index).ftTried = true;
  }
  primaryCache_.emplace(name, index);
  return index;
}

int FontLibrary::fontFor(int preferred, const char32_t* cps, std::size_t n) {
  auto coversAll = [&](int font) {
    for (std::size_t i = 0; i < n; ++i)
      if (!isIgnorable(cps[i]) && !covers(font, cps[i])) return false;
    return true;
  };
  if (n == 0 || coversAll(preferred)) return preferred;
  bool bold = file(preferred).bold;
  bool single = n == 1;
  if (single) {
    auto it = fallbackCache_.find({bold, cps[0]});
    // A stored -1 records that no font in the chain has the character, which saves another walk
    // through it. The preferred font is not part of the key, because it was already ruled out
    // above.
    if (it != fallbackCache_.end()) return it->second < 0 ? preferred : it->second;
  }
  int found = -1;
  for (int f : chainFor(bold))
    if (coversAll(f)) {
      found = f;
      break;
    }
  // No font has the whole cluster, so settle for one that has its first code point: a letter
  // without its accent is still readable.
  if (found < 0 && !single && !isIgnorable(cps[0]))
    for (int f : chainFor(bold))
      if (covers(f, cps[0])) {
        found = f;
        break;
      }
  if (single) fallbackCache_[{bold, cps[0]}] = found;
  return found < 0 ? preferred : found;
}

std::vector<std::pair<std::string, std::string>> FontLibrary::aliases() {
  std::vector<std::pair<std::string, std::string>> out;
  // An alias with none of its files installed is listed with an empty path.
  for (const auto& d : aliasDefs()) out.emplace_back(d.name, aliasFile(d));
  return out;
}

// Gives the path actually used, which may be a fallback's, and an empty string when no font was
// found at all.
std::string FontLibrary::resolve(const std::string& name) { return file(primary(name)).path; }

}  // namespace engine::text::detail
