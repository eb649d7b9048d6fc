// A whole show on the virtual clock: the launcher's host with the real scene
// router, programme module, game-server client, game module and the
// screens, playing against the local game server in-process. The server's
// clock follows the virtual clock (the true time; the device clock may be
// set off it), so a show of minutes runs in a second or two.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/devserver.hpp"
#include "game/EventRecord.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"
#include "minimal/MinimalScreen.hpp"
#include "support/game_host.hpp"

namespace e2e {

inline const std::vector<std::string> kScreenPaths = {
    "scenes/closedDoors",      "scenes/waitingScreen", "scenes/questionScreen", "scenes/resultsScreen",
    "scenes/pleaseWaitScreen", "scenes/gameEndScreen",  "scenes/errorScreen",    "textScreen",
    "pictureScreen",           "videoScreen",           "surveyResultScreen"};

struct Shown {
  std::string path;
  testsupport::ScreenRecorder::Visit visit;
  game::EventPtr record(const std::string& key) const {
    const auto* p = engine::param<game::EventPtr>(visit.params, key);
    return p ? *p : nullptr;
  }
};

struct ShowRun : testsupport::GameHost {
  devserver::DevServer server;
  std::int64_t showStart = 0;  // server epoch seconds

  // The show file from tools/devserver/shows, starting `leadSeconds` after
  // the virtual clock's start.
  ShowRun(const std::string& showFile, std::int64_t leadSeconds, engine::Settings settings = {})
      : GameHost(std::move(settings)) {
    auto t = time;
    server.setClock([t] { return t->epochMs() / 1000; });
    std::string error;
    EXPECT_TRUE(server.start(&error)) << error;
    std::ifstream in(std::string(SOURCE_DIR) + "/tools/devserver/shows/" + showFile);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << showFile;
    // Addresses in the show name the server itself.
    std::string show = std::regex_replace(text.str(), std::regex(R"(\{\{HOST\}\})"), server.baseUrl());
    showStart = time->epochMs() / 1000 + leadSeconds;
    server.setShow(show, showStart);
    G().hostName = server.baseUrl();
    loadScreenModules();
    loadGameModules();
  }

  // As the launcher does: the main menu, then Play.
  void play(std::int64_t startAfterMs = 1000) {
    engine::SceneOptions first;
    first.effect = "fromBottom";
    first.time = 400;
    G().SceneRouter->gotoScene("scenes/newMainMenu", first);
    loop().advance(startAfterMs);
    G().gameManager->init();
  }

  // Runs until that second of the server's clock.
  void runUntilServerSecond(std::int64_t s) {
    const std::int64_t target = s * 1000 - time->epochMs();
    if (target > 0) loop().advance(target);
  }

  // Every routing of a game screen, in order.
  std::vector<Shown> shown() {
    std::vector<Shown> out;
    for (const auto& v : screens.visits)
      if (std::find(kScreenPaths.begin(), kScreenPaths.end(), v.path) != kScreenPaths.end())
        out.push_back({v.path, v});
    return out;
  }
  // The device clock when the loop's time was ms, in epoch ms.
  std::int64_t deviceMsAt(std::int64_t loopMs) const {
    return loopMs + (time->epochMs() - time->monotonicMs()) + host->loop().deviceClockOffsetMs();
  }
};

}  // namespace e2e
