// The launcher's host on virtual time, running the built code package the
// way the debug mode does (scripts from DebugDocs/ of the app's resources),
// with its own documents and temporary folders, the string table and the
// modules that screens use loaded; `screens` records what the screens are
// given.
#pragma once

#include "support/host_fixture.hpp"
#include "support/screen_recorder.hpp"

namespace testsupport {

struct GameHost : HostFixture {
  explicit GameHost(engine::Settings settings = {}, engine::HttpBackend http = engine::HttpBackend::Curl)
      : HostFixture(std::move(settings), APP_RESOURCES_DIR, http) {
    host->useDebugDocs();
    loadSceneRouter();
    loadScreenModules();
  }
  ScreenRecorder screens{host->scenes(), host->loop(), &host->globals()};
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
};

}  // namespace testsupport
