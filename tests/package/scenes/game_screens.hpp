// What the tests of the game's screens share: the app started over one
// region's resources (support/screen_host.hpp) with a game module that
// records what the screens ask of it (support/screen_fakes.hpp), and the few
// look-ups the tests make on a screen's view.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "game/StringTable.hpp"
#include "engine/transition.hpp"
#include "game/params.hpp"
#include "support/play_recorder.hpp"
#include "support/screen_fakes.hpp"
#include "support/screen_host.hpp"

namespace screentest {

struct GameScreens : ::testing::Test, testsupport::ScreenHost {
  explicit GameScreens(const std::string& region = "IL", engine::Settings settings = {})
      : ScreenHost(region, std::move(settings)) {
    G().gameManager = game;
    G().appState = game::APP_STATE_GAME;
  }
  std::shared_ptr<testsupport::RecordingGame> game = std::make_shared<testsupport::RecordingGame>();
  // How often the screens called the game's init or quit.
  int calls(const std::string& op) const { return static_cast<int>(std::count(game->calls.begin(), game->calls.end(), op)); }
  engine::LogCapture log;
  testsupport::PlayRecorder sounds{host->audio()};

  engine::Group& viewOf(const std::string& path) { return *G().SceneRouter->getScene(path)->view; }
  std::vector<std::shared_ptr<engine::Image>> imagesOf(const std::string& path, const std::string& suffix) {
    return images(viewOf(path), suffix);
  }
  std::optional<std::string> current() { return G().SceneRouter->getSceneName("current"); }
  // Leaves the screen for another one and lets the change finish.
  void leaveFor(const std::string& path = "scenes/errorScreen") { route(path); }
  std::size_t runningTransitions() { return host->transitions().count(); }
  // The score box's text on a screen, "" when it has none.
  std::string scoreText(const std::string& path) {
    std::string found;
    for (const auto& t : texts(viewOf(path)))
      if (t->isVisible && t->font == "HelveticaNeueLTStd-Hv.otf") found = t->text;
    return found;
  }
  int scoreBoxes(const std::string& path) {
    int n = 0;
    for (const auto& t : texts(viewOf(path))) n += t->font == "HelveticaNeueLTStd-Hv.otf";
    return n;
  }
};

}  // namespace screentest
