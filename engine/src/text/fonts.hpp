// The font library behind engine::text: the alias table, the installed font
// files, one HarfBuzz font per file (shaping and coverage, in font units) and
// one FreeType face per file (drawing), made when first needed and kept for
// the process. Every call takes the library's lock through a Session.
#pragma once

#include <hb.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::text::detail {

struct FontFile {
  std::string path;
  bool bold = false;
  hb_font_t* hb = nullptr;  // scale = units per em; null until opened (or when unreadable)
  bool tried = false;
  unsigned upem = 1000;
  double ascender = 0, descender = 0, lineGap = 0;  // font units; descender < 0
  FT_Face ft = nullptr;
  bool ftTried = false;
};

class FontLibrary {
 public:
  static FontLibrary& instance();
  ~FontLibrary();

  std::mutex& mutex() { return mutex_; }

  // --- the calls below need the lock held ---
  // The index of the font a Style names (alias, file, or the default font).
  int primary(const std::string& name);
  // The font to draw a cluster of code points with: the preferred font when it
  // has them all, else the first of the fallback chain that does, else the
  // first that has the base, else the preferred font (its .notdef).
  int fontFor(int preferred, const char32_t* cps, std::size_t n);
  bool covers(int font, char32_t cp);
  FontFile& file(int index) { return files_[static_cast<std::size_t>(index)]; }
  // Opened HarfBuzz font, or null when the file cannot be read.
  hb_font_t* hb(int index);
  // Opened FreeType face, or null.
  FT_Face ft(int index);

  std::vector<std::pair<std::string, std::string>> aliases();
  std::string resolve(const std::string& name);

 private:
  FontLibrary();
  int indexOf(const std::string& path);
  const std::vector<int>& chainFor(bool bold);

  std::mutex mutex_;
  std::vector<FontFile> files_;
  std::map<std::string, int> byPath_;
  std::vector<int> chainRegular_, chainBold_;
  std::map<std::string, int> primaryCache_;
  std::map<std::pair<bool, char32_t>, int> fallbackCache_;
  FT_Library ftLib_ = nullptr;
};

}  // namespace engine::text::detail
