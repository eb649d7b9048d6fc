// Records every play an Audio object makes, for tests: the engine keeps
// nothing of a play, so what played is kept here, from the recorder's
// making to its end.
#pragma once

#include <vector>

#include "engine/audio.hpp"

namespace testsupport {

class PlayRecorder {
 public:
  explicit PlayRecorder(engine::Audio& audio) : audio_(audio) {
    audio_.setPlayObserver([this](const engine::SoundPlay& p) { plays.push_back(p); });
  }
  ~PlayRecorder() { audio_.setPlayObserver(nullptr); }
  PlayRecorder(const PlayRecorder&) = delete;
  PlayRecorder& operator=(const PlayRecorder&) = delete;

  std::vector<engine::SoundPlay> plays;

 private:
  engine::Audio& audio_;
};

}  // namespace testsupport
