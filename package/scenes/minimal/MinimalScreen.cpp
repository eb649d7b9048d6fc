// The stand-in screens' shared behaviour.
#include "MinimalScreen.hpp"

#include "engine/log.hpp"
#include "game/EventRecord.hpp"
#include "game/images.hpp"
#include "game/params.hpp"

namespace game {

namespace {
// Index 3 with type 2 gives "#3 type 2".
std::string eventText(const EventRecord& e) {
  std::string text = "#";
  text += std::to_string(e.index);
  text += " type ";
  text += std::to_string(e.eventType);
  return text;
}
}  // namespace

MinimalScreen::MinimalScreen(Globals& G, std::string path) : G_(G), path_(std::move(path)) {}

void MinimalScreen::create(engine::SceneEvent&) {
  auto* group = view.get();
  // The background is centred on a 1080 by 1920 area and three times its size, so it spans x from
  // -1080 to 2160 and y from -1920 to 3840 and also covers what lies outside that area.
  auto bg = engine::newRect(group, 540, 960, 1080 * 3, 1920 * 3);
  bg->fill = engine::Color::bytes(0x2A, 0x14, 0x3C);
  // Each call adds an empty centred text at the given height; the caller fills it in.
  auto line = [group](double y, double size) {
    engine::TextOptions o;
    o.x = 540;
    o.y = y;
    o.width = 1000;
    o.fontSize = size;
    o.align = "center";
    return engine::newText(group, o);
  };
  line(700, 64)->text = path_;
  detail_ = line(860, 44);
  counter_ = line(1060, 120);
  counter_->fill = engine::Color::bytes(0xFF, 0xC9, 0x3C);
}

void MinimalScreen::show(engine::SceneEvent& e) {
  // Only the Will phase counts, so the texts are set before the screen is fully shown and each
  // showing is logged once.
  if (e.phase != engine::Phase::Will) return;
  std::string what = describe(e.params);
  if (detail_) detail_->text = what;
  // The texts outlive a showing, so the seconds left from an earlier one are cleared here.
  if (counter_) counter_->text.clear();
  engine::log("SCREEN " + path_ + " shown" + what);
}

// The count is passed to noteCounter first, and is noted and logged even if create has not yet
// made the text.
void MinimalScreen::UpdateCounter(int secondsLeft) {
  noteCounter(secondsLeft);
  if (counter_) counter_->text = std::to_string(secondsLeft);
  engine::log("SCREEN " + path_ + " seconds left " + std::to_string(secondsLeft));
}

// Each part starts with its own space, so the result can follow other text directly and is empty
// when no parameter is set. With only errorCode 5 and state 2 it is " errorCode 5 state 2".
std::string MinimalScreen::describe(const engine::Params& params) const {
  std::string out;
  for (const auto* key : {&params::event, &params::result}) {
    const auto* record = key->find(params);
    // Two cases are skipped: the parameter is missing, or it is there but holds no record.
    if (!record || !*record) continue;
    out += std::string(" ") + key->key + " " + eventText(**record);
    if ((*record)->loadedImgsNames)
      for (const auto& [k, name] : *(*record)->loadedImgsNames) {
        auto bytes = G_.svc.storage->read(engine::BaseDir::Temporary, name);
        // The format is judged from the stored bytes, not from the file name; a file that cannot
        // be read is passed on as empty bytes.
        out += " img";
        out += std::to_string(k);
        out += std::string(" ") + imageFormatName(imageFormatOf(bytes ? *bytes : ""));
      }
  }
  if (const int* code = params::errorCode.find(params)) out += " errorCode " + std::to_string(*code);
  if (const int* state = params::state.find(params)) out += " state " + std::to_string(*state);
  return out;
}

std::shared_ptr<engine::Object> makeMinimalScreen(Globals& G, const char* path) {
  return std::make_shared<MinimalScreen>(G, path);
}

}  // namespace game
