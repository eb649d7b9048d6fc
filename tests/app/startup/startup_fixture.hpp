// The release start-up against the in-process local stack on virtual time:
// the build's packages published once per run (signed with a key made for
// the tests) and copied into each test's bucket, the launcher's host with
// settings that point at the stack, and helpers to run the start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/crypto.hpp"
#include "engine/log.hpp"
#include "engine/signature.hpp"
#include "engine/ui.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/startup.hpp"
#include "launcher.hpp"
#include "publish.hpp"
#include "support/bucket_server.hpp"
#include "support/host_fixture.hpp"

namespace startup_test {

namespace fs = std::filesystem;

using testsupport::readFile;
inline void spit(const fs::path& p, const std::string& bytes) { testsupport::writeFile(p, bytes); }
inline std::string slurp(const fs::path& p) { return readFile(p); }

// The build's objects, published once for the whole run.
struct Published {
  testsupport::TempDir dir;
  std::string publicKey;
  engine::Secret privateKey;
  std::string fingerprint;
  std::vector<publish::Artifact> artifacts;  // objects and signatures
  std::uint64_t publication = 100;

  static Published& get() {
    static Published p;
    return p;
  }
  // Signs `file` as object `key` of a publication, as the publisher does.
  std::string sign(const std::string& key, const fs::path& file, std::uint64_t pub) const {
    return *engine::signStatement({key, *engine::sha256FileHex(file), pub}, privateKey);
  }

 private:
  Published() {
    std::string error;
    auto manifest = publish::Manifest::load(PUBLISH_MANIFEST, &error);
    EXPECT_TRUE(manifest) << error;
    fingerprint = *publish::readFingerprint(manifest->fingerprintFile, &error);
    auto keys = engine::generateSigningKey();
    publicKey = keys->publicKeyHex;
    privateKey = keys->privateKeyHex;
    auto built = publish::buildArtifacts(*manifest, fingerprint, dir / "work", &error);
    EXPECT_TRUE(built) << error;
    artifacts = *publish::signArtifacts(*built, publication, privateKey, &error);
  }
};

struct StartupFixture : ::testing::Test {
  testsupport::TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  std::unique_ptr<devserver::DevServer> server;
  std::unique_ptr<testsupport::HostFixture> app;
  engine::LogCapture logs;
  const std::string accessKey = "AKIDSTARTUPTEST00001";
  const std::string secretKey = "startup-test-secret-made-by-the-test-0123";
  fs::path bucket() const { return dir / "bucket"; }
  fs::path docs() const { return app->dir / "docs"; }

  void SetUp() override {
    server = testsupport::startBucketServer(bucket(), "show-bucket", accessKey, secretKey, time);
    restoreBucket();
  }
  // The published objects as they were, no fault switched on.
  void restoreBucket() {
    for (const auto& a : Published::get().artifacts)
      fs::copy_file(a.file, bucket() / a.key, fs::copy_options::overwrite_existing);
    server->clearBucketFaults();
  }
  // A fresh app whose start meets the bucket as `tamper` left it.
  void startTampered(const std::function<void()>& tamper) {
    restoreBucket();
    app.reset();
    makeApp();
    tamper();
    logs.clear();
    start();
  }

  nlohmann::json settingsJson() const {
    const std::string local = "http://localhost:" + std::to_string(server->port());
    nlohmann::json regions;
    for (const char* r : {"IL", "AR", "BR"}) regions[r]["hostName"] = server->baseUrl();
    return {{"storage",
             {{"endpoint", local},
              {"globalEndpoint", local},
              {"bucket", "show-bucket"},
              {"accessKeyId", accessKey},
              {"secretAccessKey", secretKey}}},
            {"geo", {{"url", server->baseUrl()}}},
            {"publisher", {{"publicKey", Published::get().publicKey}}},
            {"regions", regions},
            {"device", {{"localeCountry", ""}}}};
  }
  engine::Settings settings() const { return engine::Settings(settingsJson()); }

  // A new app process over the same documents folder (a restart).
  void makeApp(engine::Settings s) {
    fs::path keep;
    if (app) {
      keep = dir / "kept-docs";
      fs::remove_all(keep);
      fs::rename(docs(), keep);
      app.reset();
    }
    app = std::make_unique<testsupport::HostFixture>(std::move(s), APP_RESOURCES_DIR);
    app->host->loop().setDeviceClockOffsetMs(0);
    if (!keep.empty()) {
      fs::remove_all(docs());
      fs::rename(keep, docs());
    }
  }
  void makeApp() { makeApp(settings()); }

  Globals& G() { return app->host->globals(); }
  engine::Loop& loop() { return app->host->loop(); }
  engine::NativeUi& ui() { return app->host->ui(); }

  bool menuShown() {
    return G().SceneRouter && G().SceneRouter->getSceneName("current") == "scenes/newMainMenu";
  }
  bool alertUp() { return !ui().alerts().empty(); }
  // Starts the launcher and runs until the menu or an alert.
  void start() {
    app->host->runBootstrap();
    runToMenuOrAlert();
  }
  // The app started again over the same documents folder, with fresh logs.
  void restart() {
    logs.clear();
    makeApp();
    start();
  }
  void runToMenuOrAlert() { loop().runUntil([&] { return menuShown() || alertUp(); }, 120'000); }

  int count(const std::string& line) const {
    auto all = logs.lines();
    return static_cast<int>(std::count(all.begin(), all.end(), line));
  }
  void expectUpdateFailedAlert() {
    auto alerts = ui().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, game::kUpdateFailedTitle);
    EXPECT_EQ(alerts[0].message, game::kUpdateFailedText);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{game::kUpdateFailedRetry, game::kUpdateFailedExit}));
  }
};

}  // namespace startup_test
