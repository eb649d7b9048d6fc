// The game module and the real programme module on a virtual clock, with
// the stand-ins of game_fakes.hpp around them, wired as their scripts wire
// them (GameManagerDeps, gameClock): the game module's tests and its tick
// benchmark start from here.
#pragma once

#include <memory>

#include "EventsManager.hpp"
#include "GameManager.hpp"
#include "support/game_fakes.hpp"
#include "support/temp_dir.hpp"

namespace gametest {

struct GameWorld {
  testsupport::TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  ImageHttp http{loop, storage};
  engine::Settings settings;
  engine::Device device{loop, storage, settings};
  engine::Transitions transitions{loop};
  Globals G;
  std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>(loop);
  std::shared_ptr<FakeJson> json = std::make_shared<FakeJson>();
  std::shared_ptr<game::EventsManager> events;
  std::shared_ptr<game::GameManager> gm;

  GameWorld() {
    gm = std::make_shared<game::GameManager>(game::GameManagerDeps{
        .loop = loop,
        .storage = storage,
        .http = http,
        .device = device,
        .transitions = transitions,
        .json = json,
        .router = [this]() -> game::SceneRouterApi& { return *router; },
        .events = [this]() -> game::EventsManagerApi& { return *events; },
        .globals = G,
    });
    events = std::make_shared<game::EventsManager>(
        game::ProgrammeSource{&storage, engine::BaseDir::Documents, G.EVENTS_FILE_NAME},
        game::gameClock(loop, [this] { return gm.get(); }));
  }
  GameWorld(const GameWorld&) = delete;
  GameWorld& operator=(const GameWorld&) = delete;
};

}  // namespace gametest
