// The sound-effects module: the three effects of the app, loaded from the
// app's resources (they ship with the app, not with the packages) when the
// module is loaded, and played by name.
#include <memory>
#include <utility>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "game/globals.hpp"
#include "game/modules/Sounds.hpp"
#include "game/script.hpp"

namespace {

// What the module works with; the entry point below fills it from the globals.
struct SoundsDeps {
  engine::Audio& audio;
};

class Sounds final : public game::SoundsApi {
 public:
  explicit Sounds(SoundsDeps deps) : audio_(deps.audio) {
    static constexpr std::pair<const char*, const char*> kFiles[] = {
        {"Click", "sounds/click.mp3"},
        {"Question Start", "sounds/question.mp3"},
        {"Game Over", "sounds/RockEnd.mp3"},
    };
    for (const auto& [name, file] : kFiles)
      library_[name] = audio_.loadSound(engine::BaseDir::Resource, file);
  }

  void PlaySound(const std::optional<std::string>& name) override {
    auto it = name ? library_.find(*name) : library_.end();
    if (it == library_.end() || it->second == engine::kNoSound || !audio_.play(it->second))
      engine::log("ERROR: Cannot play sound: " + name.value_or("nil"));
  }

  const std::map<std::string, engine::SoundHandle>& SOUNDS_Library() const override { return library_; }

 private:
  engine::Audio& audio_;
  std::map<std::string, engine::SoundHandle> library_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<Sounds>(SoundsDeps{.audio = *G.svc.audio}); }
