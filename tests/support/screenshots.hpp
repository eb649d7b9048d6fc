// Screenshots compared with committed reference pictures: what the
// renderer draws now against tests/fixtures/screens/<name>.png, pixel by
// pixel. A pixel differs when one of its channels is off by more than
// `channel`; the comparison fails when more than `share` of the pixels
// differ, or the sizes differ. A failing comparison keeps the new picture
// in the temporary folder and names it. With SCREENSHOTS_UPDATE=1 in the
// environment the references are rewritten instead (look at them before
// committing).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/display.hpp"
#include "engine/render.hpp"
#include "engine/storage.hpp"
#include "host.hpp"

namespace testsupport {

struct ScreenTolerance {
  int channel = 24;       // 0..255
  double share = 0.002;   // of all pixels
};

// Whether this run rewrites the references (SCREENSHOTS_UPDATE=1).
inline bool updatingReferenceScreens() {
  const char* update = std::getenv("SCREENSHOTS_UPDATE");
  return update && std::string(update) == "1";
}

inline std::filesystem::path referenceScreen(const std::string& name) {
  return std::filesystem::path(SOURCE_DIR) / "tests/fixtures/screens" / (name + ".png");
}

inline ::testing::AssertionResult matchesReferenceScreen(app::Host& host, const std::string& name,
                                                         ScreenTolerance tolerance = {}) {
  namespace fs = std::filesystem;
  const std::string shot = "screens/" + name + ".png", reference = "screens/" + name + "-reference.png";
  const fs::path shotFile = *host.storage().pathFor(engine::BaseDir::Temporary, shot);
  if (!host.renderer().saveScreenshot(shotFile))
    return ::testing::AssertionFailure() << "no screenshot of " << name;
  const fs::path want = referenceScreen(name);
  if (updatingReferenceScreens()) {
    fs::create_directories(want.parent_path());
    fs::copy_file(shotFile, want, fs::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "rewrote " << want;
  }
  // Kept where a person can look at it.
  const fs::path kept = fs::temp_directory_path() / "showgame-screens" / (name + ".png");
  auto keep = [&] {
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    fs::copy_file(shotFile, kept, fs::copy_options::overwrite_existing, ec);
    return kept.string();
  };
  if (!fs::exists(want))
    return ::testing::AssertionFailure() << "no reference " << want << " (SCREENSHOTS_UPDATE=1 writes it); the shot is "
                                         << keep();
  fs::copy_file(want, *host.storage().pathFor(engine::BaseDir::Temporary, reference), fs::copy_options::overwrite_existing);
  auto got = host.display().loadPixmap(shot, engine::BaseDir::Temporary);
  auto ref = host.display().loadPixmap(reference, engine::BaseDir::Temporary);
  if (!got || !ref) return ::testing::AssertionFailure() << "cannot read the pictures of " << name;
  if (got->w != ref->w || got->h != ref->h)
    return ::testing::AssertionFailure() << name << ": " << got->w << "x" << got->h << " against the reference's "
                                         << ref->w << "x" << ref->h << "; the shot is " << keep();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < got->rgba.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c)
      if (std::abs(int(got->rgba[i + c]) - int(ref->rgba[i + c])) > tolerance.channel) {
        ++differing;
        break;
      }
  const double share = double(differing) / (double(got->w) * got->h);
  if (share > tolerance.share)
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels (" << share * 100
                                         << "%) differ from the reference; the shot is " << keep();
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
