// The SDL_mixer backend of engine::Audio. The device is opened per Audio
// object (SDL and SDL_mixer count the openings), decoded sounds are kept as
// mixer chunks for the object's life.
//
// While nothing plays the device is paused, so that SDL's audio thread only
// writes silence instead of running the mixer: the mixer pauses it itself,
// from its thread, when its last playing channel finishes (that buffer still
// goes out), and a play resumes it under the device's lock, so the sound
// starts with the next buffer, as it would on a running device. A paused
// SDL device still wakes its thread for every buffer, so after a quiet spell
// the device is closed altogether (on SDL's timer thread: closing waits for
// SDL to drain two buffers) and the next load or play opens it again, which
// takes a fraction of a millisecond.
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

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
// share it; gate guards its being open.
std::mutex gate;
std::atomic<SDL_AudioDeviceID> mixerDevice{0};
int openings = 0;     // Audio objects with a device
bool closedForQuiet = false;  // all their openings closed after a quiet spell
std::atomic<std::uint64_t> playCount{0};  // a quiet check made before a later play is void

// How long the device stays paused before it is closed (ms): settable for
// tests through ENGINE_AUDIO_QUIET_CLOSE_MS.
Uint32 quietCloseMs() {
  const char* v = std::getenv("ENGINE_AUDIO_QUIET_CLOSE_MS");
  long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 ? static_cast<Uint32>(n) : Uint32{5000};
}

bool openMixer() { return Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0; }

// SDL_mixer opens its device without saying which: the one output device
// that is not stopped once it is open.
SDL_AudioDeviceID findMixerDevice() {
  for (SDL_AudioDeviceID id = 1; id < 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  return 0;
}

// On SDL's timer thread.
Uint32 closeIfStillQuiet(Uint32, void* playsThen) {
  std::lock_guard lock(gate);
  if (closedForQuiet || openings == 0 || playCount.load() != reinterpret_cast<std::uintptr_t>(playsThen) ||
      Mix_Playing(-1) != 0)
    return 0;
  Mix_ChannelFinished(nullptr);
  mixerDevice = 0;
  for (int i = 0; i < openings; ++i) Mix_CloseAudio();
  closedForQuiet = true;
  return 0;
}

void closeWhenQuiet() {
  SDL_AddTimer(quietCloseMs(), closeIfStillQuiet, reinterpret_cast<void*>(static_cast<std::uintptr_t>(playCount.load())));
}

// On SDL's audio thread, inside the mixer (the device's lock is held and
// may be taken again there).
void channelFinished(int) {
  SDL_AudioDeviceID id = mixerDevice.load();
  if (id != 0 && Mix_Playing(-1) == 0) {
    SDL_PauseAudioDevice(id, 1);
    closeWhenQuiet();
  }
}

// With gate held: the device of the openings so far open again, paused.
bool reopenLocked() {
  if (!closedForQuiet) return true;
  for (int i = 0; i < openings; ++i)
    if (!openMixer()) {
      engine::log(std::string("Audio: cannot open the audio device again (") + Mix_GetError() + ")");
      for (int j = 0; j < i; ++j) Mix_CloseAudio();
      return false;
    }
  Mix_AllocateChannels(kChannels);
  closedForQuiet = false;
  mixerDevice = findMixerDevice();
  Mix_ChannelFinished(channelFinished);
  if (SDL_AudioDeviceID id = mixerDevice.load()) SDL_PauseAudioDevice(id, 1);
  closeWhenQuiet();
  return true;
}
}  // namespace

Audio::Audio(Loop& loop, Storage& storage) : loop_(loop), storage_(storage) {
  // SIGINT and SIGTERM keep their usual meaning: SDL would turn them into a
  // quit event that only a window's event pump ever reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER) != 0) {
    engine::log(std::string("Audio: no audio device (") + SDL_GetError() + "); sounds are not heard");
    return;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  std::unique_lock lock(gate);
  if (!reopenLocked() || !openMixer()) {
    engine::log(std::string("Audio: cannot open the audio device (") + Mix_GetError() +
                "); sounds are not heard");
    lock.unlock();  // the timer thread may be waiting for it
    SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER);
    return;
  }
  Mix_AllocateChannels(kChannels);
  deviceOpen_ = true;
  if (openings++ == 0) {
    mixerDevice = findMixerDevice();
    Mix_ChannelFinished(channelFinished);
  }
  if (SDL_AudioDeviceID id = mixerDevice.load(); id != 0 && Mix_Playing(-1) == 0) {
    SDL_PauseAudioDevice(id, 1);
    closeWhenQuiet();
  }
}

Audio::~Audio() {
  {
    std::lock_guard lock(gate);
    for (auto& [handle, sound] : sounds_)
      if (sound->chunk) Mix_FreeChunk(sound->chunk);  // halts the channels that play it
    sounds_.clear();
    if (!deviceOpen_) return;
    if (--openings == 0 && !closedForQuiet) {
      Mix_ChannelFinished(nullptr);
      mixerDevice = 0;
    }
    if (!closedForQuiet) Mix_CloseAudio();  // else its opening is closed already
    if (openings == 0) closedForQuiet = false;
  }
  // Outside the gate: quitting the timers waits for a check that may be
  // waiting for the gate.
  SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER);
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
    std::lock_guard lock(gate);
    if (reopenLocked()) sound->chunk = Mix_LoadWAV(file->c_str());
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
    std::lock_guard lock(gate);
    ++playCount;
    if (reopenLocked()) {
      SDL_AudioDeviceID id = mixerDevice.load();
      if (id != 0) SDL_LockAudioDevice(id);  // the mixer cannot pause in between
      audible = Mix_PlayChannel(-1, sound.chunk, 0) >= 0;
      if (id != 0 && audible) SDL_PauseAudioDevice(id, 0);
      if (id != 0) SDL_UnlockAudioDevice(id);
      if (!audible) engine::log("Audio: no free channel for " + sound.path);
    }
  }
  if (observer_) observer_({handle, sound.dir, sound.path, loop_.nowMs(), audible});
  return true;
}

}  // namespace engine
