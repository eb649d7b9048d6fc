// The launcher's host on virtual time, running the built code package the
// way the debug mode does (scripts from DebugDocs/ of the app's resources),
// with its own documents and temporary folders.
#pragma once

#include <memory>

#include "host.hpp"
#include "support/temp_dir.hpp"

namespace testsupport {

struct GameHost {
  TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  std::unique_ptr<app::Host> host;

  explicit GameHost(engine::Settings settings = {}) {
    app::HostOptions o;
    o.roots = {APP_RESOURCES_DIR, dir / "docs", dir / "tmp"};
    o.settings = std::move(settings);
    o.time = time;
    host = std::make_unique<app::Host>(std::move(o));
    host->useDebugDocs();
    host->loadSceneRouter();
  }
  Globals& G() { return host->globals(); }
  engine::Loop& loop() { return host->loop(); }
};

}  // namespace testsupport
