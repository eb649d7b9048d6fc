// Every picture and sound that the app loads is where its package has it: in
// each region's resources (and the debug copy), in the app's own resources,
// among the sounds. Each is a file of the format its name says, and a
// picture has the same size in every region, so that layouts do not move
// with the language.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

struct Named {
  std::string package, path;
};

std::vector<Named> namedAssets() {
  std::ifstream in(fs::path(SOURCE_DIR) / "tests/package/pics/named_assets.txt");
  std::vector<Named> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto blank = line.find(' ');
    out.push_back({line.substr(0, blank), line.substr(blank + 1)});  // paths may hold blanks
  }
  return out;
}

std::vector<fs::path> placesOf(const Named& a) {
  if (a.package == "app") return {fs::path(APP_RESOURCES_DIR) / a.path};
  if (a.package == "sounds")
    return {fs::path(APP_RESOURCES_DIR) / a.path, fs::path(DEBUG_DOCS_DIR) / a.path};
  std::vector<fs::path> out;
  for (const char* region : {"IL", "AR", "BR", "MX"}) out.push_back(fs::path(RESOURCES_STAGING_DIR) / region / a.path);
  out.push_back(fs::path(DEBUG_DOCS_DIR) / a.path);
  return out;
}

std::uint32_t be(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Width and height of a PNG or a baseline/progressive JPEG; {0, 0} when the
// bytes are not the format the name says.
std::pair<std::uint32_t, std::uint32_t> pictureSize(const std::string& b, const std::string& ext) {
  if (ext == ".png") {
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    return {be(b, 16, 4), be(b, 20, 4)};
  }
  if (b.size() < 4 || be(b, 0, 3) != 0xFFD8FF) return {0, 0};
  for (std::size_t i = 2; i + 9 < b.size();) {
    if (static_cast<unsigned char>(b[i]) != 0xFF) return {0, 0};
    unsigned marker = static_cast<unsigned char>(b[i + 1]);
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) return {be(b, i + 7, 2), be(b, i + 5, 2)};
    i += 2 + be(b, i + 2, 2);
  }
  return {0, 0};
}

bool isMp3(const std::string& b) {
  if (b.size() < 4) return false;
  if (b.compare(0, 3, "ID3") == 0) return true;
  return static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0;
}

}  // namespace

TEST(PackagedAssets, EveryNamedPictureAndSoundIsInItsPackageInItsFormat) {
  auto named = namedAssets();
  ASSERT_GT(named.size(), 80u);
  for (const auto& a : named) {
    std::string ext = fs::path(a.path).extension().string();
    std::pair<std::uint32_t, std::uint32_t> first{0, 0};
    for (const auto& place : placesOf(a)) {
      SCOPED_TRACE(place.string());
      ASSERT_TRUE(fs::is_regular_file(place));
      std::string bytes = testsupport::readFile(place);
      if (ext == ".mp3") {
        EXPECT_TRUE(isMp3(bytes));
        continue;
      }
      ASSERT_TRUE(ext == ".png" || ext == ".jpg") << ext;
      auto size = pictureSize(bytes, ext);
      EXPECT_GT(size.first, 0u) << "not a " << ext;
      if (first.first == 0) first = size;
      EXPECT_EQ(size, first) << "differs in size from " << placesOf(a).front();
    }
    if (a.package == "sounds") {
      EXPECT_FALSE(fs::exists(fs::path(CODE_STAGING_DIR) / a.path)) << a.path << " is in the code package";
      for (const char* region : {"IL", "AR", "BR", "MX"})
        EXPECT_FALSE(fs::exists(fs::path(RESOURCES_STAGING_DIR) / region / a.path)) << a.path << " in " << region;
    }
  }
}
