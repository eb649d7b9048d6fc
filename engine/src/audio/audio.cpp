// The SDL_mixer backend of engine::Audio. The device is opened per Audio
// object (SDL and SDL_mixer count the openings), decoded sounds are kept as
// mixer chunks for the object's life.
//
// While nothing plays the device is paused, so that SDL's audio thread only
// writes silence instead of running the mixer: the mixer pauses it itself,
// from its thread, when its last playing channel finishes (that buffer still
// goes out), and a play resumes it under the device's lock, so the sound
// starts with the next buffer, as it would on a running device.
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>

#include "engine/log.hpp"

namespace engine {

struct Audio::Sound {
  BaseDir dir;
  std::string path;
  Mix_Chunk* chunk = nullptr;  // null without a device
};

namespace {
constexpr int kChannels = 16;

// The mixer's device is one for the process, however many Audio objects
// share it.
std::atomic<SDL_AudioDeviceID> mixerDevice{0};
int openings = 0;  // Audio objects with the device open (the loop's thread)

// SDL_mixer opens its device without saying which: the one output device
// that is not stopped once it is open.
SDL_AudioDeviceID findMixerDevice() {
  for (SDL_AudioDeviceID id = 1; id < 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  return 0;
}

// On SDL's audio thread, inside the mixer (the device's lock is held and
// may be taken again there).
void channelFinished(int) {
  SDL_AudioDeviceID id = mixerDevice.load();
  if (id != 0 && Mix_Playing(-1) == 0) SDL_PauseAudioDevice(id, 1);
}
}  // namespace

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
  if (openings++ == 0) {
    mixerDevice = findMixerDevice();
    Mix_ChannelFinished(channelFinished);
  }
  if (SDL_AudioDeviceID id = mixerDevice.load(); id != 0 && Mix_Playing(-1) == 0) SDL_PauseAudioDevice(id, 1);
}

Audio::~Audio() {
  for (auto& [handle, sound] : sounds_)
    if (sound->chunk) Mix_FreeChunk(sound->chunk);  // halts the channels that play it
  sounds_.clear();
  if (deviceOpen_) {
    if (--openings == 0) {
      Mix_ChannelFinished(nullptr);
      mixerDevice = 0;
    }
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
    SDL_AudioDeviceID id = mixerDevice.load();
    if (id != 0) SDL_LockAudioDevice(id);  // the mixer cannot pause in between
    audible = Mix_PlayChannel(-1, sound.chunk, 0) >= 0;
    if (id != 0 && audible) SDL_PauseAudioDevice(id, 0);
    if (id != 0) SDL_UnlockAudioDevice(id);
    if (!audible) engine::log("Audio: no free channel for " + sound.path);
  }
  plays_.push_back({handle, sound.dir, sound.path, loop_.nowMs(), audible});
  return true;
}

}  // namespace engine
