// Sound effects: a sound file is loaded once and played as often as wanted,
// each play on a free channel, several at once. Playing never blocks and
// never fails the caller: without an audio device (SDL_AUDIODRIVER=dummy
// counts as one that plays into nothing; a machine with none at all) plays
// are still accepted. Nothing is kept of a play: an observer, when one is
// set, is told of each as it is made (tests record them there).
//
// Backend: SDL_mixer. Call from the loop's thread.
//
// Layer: core services. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop.hpp"
#include "engine/storage.hpp"

namespace engine {

using SoundHandle = std::uint64_t;  // 0: no sound
inline constexpr SoundHandle kNoSound = 0;

struct SoundPlay {
  SoundHandle sound = kNoSound;
  BaseDir dir = BaseDir::Resource;
  std::string path;         // as loaded
  std::int64_t atMs = 0;    // the loop's clock
  bool audible = false;     // a device took it (false: accepted only)
};

class Audio {
 public:
  // Opens the audio device when there is one; otherwise plays are accepted only.
  Audio(Loop& loop, Storage& storage);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Loads a sound once: loading the same file again gives the same handle.
  // kNoSound (and a log line) when the file is missing or cannot be decoded.
  SoundHandle loadSound(BaseDir dir, const std::string& path);
  // Plays a loaded sound once; false for an unknown handle. A play that finds
  // no free channel is reported as not audible.
  bool play(SoundHandle sound);

  bool hasDevice() const { return deviceOpen_; }
  // One observer at a time; an empty function removes it.
  using PlayObserver = std::function<void(const SoundPlay&)>;
  void setPlayObserver(PlayObserver observer) { observer_ = std::move(observer); }

 private:
  struct Sound;
  Loop& loop_;
  Storage& storage_;
  bool deviceOpen_ = false;
  std::map<SoundHandle, std::unique_ptr<Sound>> sounds_;
  std::map<std::pair<BaseDir, std::string>, SoundHandle> byFile_;
  SoundHandle next_ = 1;
  PlayObserver observer_;
};

}  // namespace engine
