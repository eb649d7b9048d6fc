// The sound-effects module (`SOUNDS`): the app's effects by name, loaded
// once from the app's own resources when the module is loaded.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/audio.hpp"
#include "engine/object.hpp"

namespace game {

class SoundsApi : public engine::Object {
 public:
  // Plays the named sound once, on a free channel, and returns at once. A
  // name that the library lacks, no name (std::nullopt) or a sound that did
  // not load logs "ERROR: Cannot play sound: " and the name ("nil" for none)
  // and plays nothing.
  virtual void PlaySound(const std::optional<std::string>& name) = 0;
  // Sound name -> loaded sound (engine::kNoSound where loading failed).
  virtual const std::map<std::string, engine::SoundHandle>& SOUNDS_Library() const = 0;
};

}  // namespace game
