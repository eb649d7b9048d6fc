// A display with native UI on a virtual clock and its own folders, for the
// display, touch, widget and renderer tests. Fixture pictures come from
// tests/fixtures/images.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "support/temp_dir.hpp"

namespace testsupport {

struct DisplayFixture {
  TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  engine::Transitions transitions{loop};
  engine::Display display{loop, storage};
  engine::NativeUi ui{loop, display, transitions};

  engine::Group& stage() { return *display.stage(); }

  // Copies a fixture picture to a path of a base folder.
  void addPicture(const std::string& fixture, engine::BaseDir base, const std::string& relative) {
    auto root = base == engine::BaseDir::Resource    ? dir / "res"
                : base == engine::BaseDir::Documents ? dir / "docs"
                                                     : dir / "tmp";
    auto to = root / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::filesystem::path(SOURCE_DIR) / "tests/fixtures/images" / fixture, to,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // A whole touch at one point: press, then release.
  void tapAt(double x, double y, int id = 0) {
    display.touch(engine::TouchPhase::Began, x, y, id);
    display.touch(engine::TouchPhase::Ended, x, y, id);
  }
  void tapOn(const engine::DisplayObject& o) {
    auto c = engine::Display::centerOf(o);
    tapAt(c.x, c.y);
  }
};

}  // namespace testsupport
