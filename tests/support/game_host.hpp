// The launcher's host on virtual time, running the built code package the
// way the debug mode does (scripts from DebugDocs/ of the app's resources),
// with its own documents and temporary folders.
#pragma once

#include "support/host_fixture.hpp"

namespace testsupport {

struct GameHost : HostFixture {
  explicit GameHost(engine::Settings settings = {}) : HostFixture(std::move(settings), APP_RESOURCES_DIR) {
    host->useDebugDocs();
    loadSceneRouter();
  }
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
};

}  // namespace testsupport
