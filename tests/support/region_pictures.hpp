// Screens drawn offscreen with a region's resources package, for a person to
// look at: a host whose documents folder is laid out as a release lays out
// the packages (the code package from the debug copy, the region's pictures
// from its staging folder), and pictures kept in the build's screenshots
// folder. Tests that use it define RESOURCES_STAGING_DIR and SCREENSHOT_DIR.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/settings.hpp"
#include "support/host_fixture.hpp"
#include "support/screenshots.hpp"

namespace testsupport {

inline engine::Settings offscreenSettings() {
  engine::Settings s;
  s.set("display.renderer", "offscreen");
  return s;
}

inline std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RegionPictures : HostFixture {
  RegionPictures() : HostFixture(offscreenSettings(), APP_RESOURCES_DIR) {}

  // Lays out the packages for the region, runs scripts from there and loads
  // the scene router and the modules the screens use.
  void useRegion(const std::string& name) {
    namespace fs = std::filesystem;
    region = name;
    for (const char* part : {"modules", "scenes", "sounds"})
      fs::copy(fs::path(DEBUG_DOCS_DIR) / part, dir / "docs" / part, fs::copy_options::recursive);
    fs::copy(fs::path(RESOURCES_STAGING_DIR) / region / "pics", dir / "docs/pics", fs::copy_options::recursive);
    Globals& G = host->globals();
    G.ROOT_DIR = engine::BaseDir::Documents;
    G.ROOT_PATH = "";
    G.REGION = region;
    loadSceneRouter();
    loadScreenModules();
  }
  // Draws the display into <screenshots>/<screen>/<region>-<name>.png,
  // checks it against the committed reference <screen>-<name>-<region>
  // (support/screenshots.hpp) unless what it shows is drawn at random, and
  // gives the file's bytes.
  std::string shot(const std::string& screen, const std::string& name, bool againstReference = true) {
    const auto folder = std::filesystem::path(SCREENSHOT_DIR) / screen;
    std::filesystem::create_directories(folder);
    auto file = folder / (region + "-" + name + ".png");
    EXPECT_TRUE(host->renderer().saveScreenshot(file)) << file;
    if (againstReference) {
      EXPECT_TRUE(matchesReferenceScreen(*host, screen + "-" + name + "-" + region));
    }
    return fileBytes(file);
  }

  std::string region;
};

}  // namespace testsupport
