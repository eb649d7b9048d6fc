// The launcher's start, `main`: the splash, then the bootstrap
// "Globals_" + APP_VERSION + ".so" fetched from the bucket with its signature
// at every start, and run once verified. Each failed request uses up one of
// four attempts and is retried at once while attempts remain; then the
// update-failed alert offers to retry (without restoring the attempts) or to
// quit. "RequestTimeTooSkewed" brings the clock fix and a new request, up to
// the fetch's bound of clock fixes (engine/verified_fetch.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/verified_fetch.hpp"
#include "game/globals.hpp"
#include "game/startup.hpp"

namespace engine {
class NativeUi;
class Device;
}  // namespace engine

namespace app {

inline constexpr int kBootstrapAttempts = 4;

class Launcher {
 public:
  // run: runs the verified bootstrap from the documents folder.
  Launcher(Globals& G, engine::VerifiedFetch& fetch, engine::NativeUi& ui, engine::Device& device,
           std::function<void(const std::string& fileName)> run);

  // The bootstrap's object key and file name.
  std::string bootstrapName() const;
  void start();
  int attemptsLeft() const { return attempts_; }

 private:
  void request();
  void onReport(const engine::FetchReport& report);
  void showUpdateFailed();

  Globals& G_;
  engine::VerifiedFetch& fetch_;
  engine::NativeUi& ui_;
  engine::Device& device_;
  std::function<void(const std::string&)> run_;
  int attempts_ = kBootstrapAttempts;
};

}  // namespace app
