// What the tests of the game's screens share: the app started over one
// region's resources (support/screen_host.hpp) with a game module that
// records what the screens ask of it, and the few looks-ups the tests make
// on a screen's view.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/transition.hpp"
#include "game/modules/gameManager.hpp"
#include "game/params.hpp"
#include "support/play_recorder.hpp"
#include "support/screen_host.hpp"

namespace screentest {

// The game module as the screens see it: counts of init and quit, the
// right-answer count as set; the rest does nothing.
class RecordingGame final : public game::GameManagerApi {
 public:
  explicit RecordingGame(Globals& G) : G_(G) {}
  void init() override {
    ++inits;
    G_.appState = game::APP_STATE_GAME;
  }
  void quit(std::optional<int>) override { ++quits; }
  void pause() override {}
  void unpause() override {}
  void onSuspend() override {}
  void onResume() override {}
  double getServerDelay() override { return 0; }
  void setServerDelay(double) override {}
  std::optional<std::string> getServerTime() override { return std::nullopt; }
  std::optional<double> getGameID() override { return std::nullopt; }
  int getNumCorrectAnswers() override { return correct; }
  void setNumCorrectAnswers(int val) override { correct = val; }
  std::optional<double> getSyncBonus() override { return std::nullopt; }
  void setSyncBonus(std::optional<double>) override {}
  double getEventMinDuration(int) override { return 1; }
  void changeState(int) override {}
  void cancelTimers(bool) override {}

  int inits = 0, quits = 0, correct = 0;

 private:
  Globals& G_;
};

struct GameScreens : ::testing::Test, testsupport::ScreenHost {
  explicit GameScreens(const std::string& region = "IL", engine::Settings settings = {})
      : ScreenHost(region, std::move(settings)) {
    G().gameManager = game;
    G().appState = game::APP_STATE_GAME;
  }
  std::shared_ptr<RecordingGame> game = std::make_shared<RecordingGame>(G());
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
