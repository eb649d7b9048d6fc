// The SDL_mixer backend of engine::Audio. The device is opened per Audio
// object (SDL and SDL_mixer count the openings), decoded sounds are kept as
// mixer chunks for the object's life.
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/log.hpp"

namespace engine {

struct Audio::Sound {
  BaseDir dir;
  std::string path;
  Mix_Chunk* chunk = nullptr;  // null without a device
};

namespace {
constexpr int kChannels = 16;
}

Audio::Audio(Loop& loop, Storage& storage) : loop_(loop), storage_(storage) {
  // SIGINT and SIGTERM keep their usual meaning: SDL would turn them into a
  // quit event that only a window's event pump ever reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::log(std::string("Audio: no audio device (") + SDL_GetError() + "); sounds are recorded only");
    return;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    engine::log(std::string("Audio: cannot open the audio device (") + Mix_GetError() +
                "); sounds are recorded only");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(kChannels);
  deviceOpen_ = true;
}

Audio::~Audio() {
  for (auto& [handle, sound] : sounds_)
    if (sound->chunk) Mix_FreeChunk(sound->chunk);  // halts the channels that play it
  sounds_.clear();
  if (deviceOpen_) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

SoundHandle Audio::loadSound(BaseDir dir, const std::string& path) {
  auto known = byFile_.find({dir, path});
  if (known != byFile_.end()) return known->second;
  auto file = storage_.pathFor(dir, path);
  if (!file || !storage_.exists(dir, path)) {
    engine::log("Audio: cannot load sound " + path + " (no such file in " + baseDirName(dir) + ")");
    return kNoSound;
  }
  auto sound = std::make_unique<Sound>();
  sound->dir = dir;
  sound->path = path;
  if (deviceOpen_) {
    sound->chunk = Mix_LoadWAV(file->c_str());
    if (!sound->chunk) {
      engine::log("Audio: cannot load sound " + path + " (" + Mix_GetError() + ")");
      return kNoSound;
    }
  }
  SoundHandle handle = next_++;
  sounds_.emplace(handle, std::move(sound));
  byFile_.emplace(std::make_pair(dir, path), handle);
  return handle;
}

bool Audio::play(SoundHandle handle) {
  auto it = sounds_.find(handle);
  if (it == sounds_.end()) return false;
  const Sound& sound = *it->second;
  bool audible = false;
  if (sound.chunk) {
    audible = Mix_PlayChannel(-1, sound.chunk, 0) >= 0;
    if (!audible) engine::log("Audio: no free channel for " + sound.path);
  }
  if (observer_) observer_({handle, sound.dir, sound.path, loop_.nowMs(), audible});
  return true;
}

}  // namespace engine
