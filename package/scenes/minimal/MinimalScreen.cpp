// The stand-in screens' shared behaviour.
#include "MinimalScreen.hpp"

#include "engine/log.hpp"
#include "game/EventRecord.hpp"
#include "game/images.hpp"

namespace game {

namespace {
std::string eventText(const EventRecord& e) {
  std::string text = "#";
  text += std::to_string(e.index);
  text += " type ";
  text += std::to_string(e.eventType);
  return text;
}
}  // namespace

MinimalScreen::MinimalScreen(Globals& G, std::string path) : G_(G), path_(std::move(path)) {}

void MinimalScreen::show(engine::SceneEvent& e) {
  if (e.phase != engine::Phase::Will) return;
  auto& loop = *G_.svc.loop;
  visits.push_back({loop.nowMs(), loop.deviceEpochSeconds(), e.params});
  engine::log("SCREEN " + path_ + " shown" + describe(e.params));
}

void MinimalScreen::UpdateCounter(int secondsLeft) {
  counters.push_back({G_.svc.loop->nowMs(), secondsLeft});
  engine::log("SCREEN " + path_ + " seconds left " + std::to_string(secondsLeft));
}

std::string MinimalScreen::describe(const engine::Params& params) const {
  std::string out;
  for (const char* key : {"event", "result"}) {
    const auto* record = engine::param<EventPtr>(params, key);
    if (!record || !*record) continue;
    out += std::string(" ") + key + " " + eventText(**record);
    if ((*record)->loadedImgsNames)
      for (const auto& [k, name] : *(*record)->loadedImgsNames) {
        auto bytes = G_.svc.storage->read(engine::BaseDir::Temporary, name);
        out += " img";
        out += std::to_string(k);
        out += std::string(" ") + imageFormatName(imageFormatOf(bytes ? *bytes : ""));
      }
  }
  if (const int* code = engine::param<int>(params, "errorCode")) out += " errorCode " + std::to_string(*code);
  if (const int* state = engine::param<int>(params, "state")) out += " state " + std::to_string(*state);
  return out;
}

std::shared_ptr<engine::Object> makeMinimalScreen(Globals& G, const std::string& path) {
  return std::make_shared<MinimalScreen>(G, path);
}

}  // namespace game
