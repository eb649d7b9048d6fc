// The launcher's start and the bootstrap's download chain.
#include "launcher.hpp"

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"

namespace app {

Launcher::Launcher(Globals& G, engine::VerifiedFetch& fetch, engine::NativeUi& ui, engine::Device& device,
                   std::function<void(const std::string& fileName)> run)
    : G_(G), fetch_(fetch), ui_(ui), device_(device), run_(std::move(run)) {}

// A QA build has one fixed name; otherwise an APP_VERSION of "1.2" gives "Globals_1.2" plus the
// script extension.
std::string Launcher::bootstrapName() const {
  return (G_.IS_QA ? std::string("Globals_QA") : "Globals_" + G_.APP_VERSION) + SCRIPT_EXT;
}

void Launcher::start() {
  engine::log("FIRST_FILE_URL = " + bootstrapName());
  request();
}

void Launcher::request() {
  fetch_.fetch(bootstrapName(), bootstrapName(), [this](const engine::FetchReport& r) { onReport(r); });
}

void Launcher::onReport(const engine::FetchReport& r) {
  using K = engine::FetchReport::Kind;
  switch (r.kind) {
    case K::Progress: return;
    case K::Skewed:
      // Uses up an attempt like a failure does, but sends no request from here, or two would be
      // under way.
      --attempts_;
      engine::log("RequestTimeTooSkewed");
      return;  // the fetch fixes the clock and asks again
    case K::Failed:
      --attempts_;
      engine::log("event.error");
      engine::log(r.error);
      // Starting from 4, three failures leave 3, 2 and 1 and ask again; the fourth leaves 0 and
      // brings the alert.
      if (attempts_ >= 1) return request();
      return showUpdateFailed();
    case K::Verified:
      engine::log("SUCCESS");
      engine::log("MOVING ON....");
      run_(bootstrapName());
      return;
  }
}

void Launcher::showUpdateFailed() {
  ui_.showAlert(game::kUpdateFailedTitle, game::kUpdateFailedText, {game::kUpdateFailedRetry, game::kUpdateFailedExit},
                [this](const engine::AlertEvent& e) {
                  // Index 1 is the retry button, the first in the list. The attempts stay used up,
                  // so the next failure leads straight back to this alert.
                  if (e.index == 1) request();
                  else device_.requestExit();
                });
}

}  // namespace app
