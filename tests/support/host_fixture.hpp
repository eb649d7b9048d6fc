// A host on virtual time with its own folders, for tests that run scripts.
#pragma once

#include <filesystem>
#include <memory>

#include "host.hpp"
#include "support/temp_dir.hpp"

namespace testsupport {

inline std::filesystem::path fixtureScript(const std::string& name) {
  return std::filesystem::path(FIXTURE_SCRIPTS_DIR) / (name + ".so");
}

struct HostFixture {
  TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  std::unique_ptr<app::Host> host;

  // resources: the app's resources folder (a fresh one when empty).
  explicit HostFixture(engine::Settings settings = {}, std::filesystem::path resources = {},
                       engine::HttpBackend http = engine::HttpBackend::Curl) {
    app::HostOptions o;
    o.roots = {resources.empty() ? dir / "res" : resources, dir / "docs", dir / "tmp"};
    o.settings = std::move(settings);
    o.time = time;
    o.http = http;
    host = std::make_unique<app::Host>(std::move(o));
  }
  // Copies a built script to a package path in the documents folder.
  void install(const std::filesystem::path& from, const std::string& relative) {
    auto to = dir / "docs" / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }
};

}  // namespace testsupport
