// What a quiet second costs: a still screen in a window with the audio
// device open, against the same with no audio device (the baseline), and
// against the device kept running as it was before it was paused and then
// closed while nothing plays. The three run at once in child processes (the
// machine may be shared, so their figures are neighbours), each for
// --seconds=N (60), after a sound has played and the quiet spell before the
// device closes has passed; each measures its own CPU with getrusage. Then
// how long the Audio object takes to go (what exit waits for).
#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio.hpp"
#include "engine/display.hpp"
#include "engine/render.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"

using namespace engine;

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// 0.1 s of a quiet tone, 16-bit mono.
std::string toneWav() {
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const int samples = 2205;
  std::string data;
  for (int i = 0; i < samples; ++i) data += le(static_cast<std::uint16_t>(i % 50 < 25 ? 800 : -800), 2);
  return "RIFF" + le(36 + data.size(), 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) +
         le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

SDL_AudioDeviceID openOutputDevice() {
  for (SDL_AudioDeviceID id = 1; id < 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
  return 0;
}

enum class Mode { NoDevice, Paused, Running };

struct Figures {
  double cpuPercent = 0, closeMs = 0;
};

// In a child: the still screen with its audio, measured.
Figures quietScreen(Mode mode, int seconds, const std::filesystem::path& dir) {
  setenv("SDL_AUDIODRIVER", mode == Mode::NoDevice ? "no-such-driver" : "dummy", 1);
  if (mode == Mode::Running) setenv("ENGINE_AUDIO_QUIET_CLOSE_MS", "1000000000", 1);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("SDL_VIDEODRIVER", "dummy", 0);
  Loop loop;
  Storage storage{{dir, dir, dir}};
  Transitions transitions{loop};
  Display d{loop, storage};
  NativeUi ui{loop, d, transitions};
  auto renderer = makeRenderer(RendererKind::Window, loop, d, &ui, RendererOptions{});
  if (!renderer) return {-1, -1};
  auto back = newRect(d.stage().get(), 540, 960, 1080, 1920);
  back->fill = {0.1, 0.2, 0.5, 1};
  newText(d.stage().get(), "Next question soon", 540, 960, "HelveticaNeueLTStd-Hv.otf", 70);
  auto audio = std::make_unique<Audio>(loop, storage);
  audio->play(audio->loadSound(BaseDir::Resource, "tone.wav"));
  loop.after(6000, [&loop] { loop.quit(); });  // the quiet spell before the device closes, and a second
  loop.run();
  if (mode == Mode::Running)
    if (SDL_AudioDeviceID id = openOutputDevice()) SDL_PauseAudioDevice(id, 0);  // as it was: never paused
  loop.after(seconds * 1000, [&loop] { loop.quit(); });
  auto wall0 = std::chrono::steady_clock::now();
  double cpu0 = cpuSeconds();
  loop.run();
  Figures f;
  f.cpuPercent = 100 * (cpuSeconds() - cpu0) /
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  auto close0 = std::chrono::steady_clock::now();
  audio.reset();
  f.closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - close0).count();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::max(1, std::atoi(argv[i] + 10));
  auto dir = std::filesystem::temp_directory_path() / ("bench_quiet." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "tone.wav", std::ios::binary) << toneWav();
  const Mode modes[] = {Mode::NoDevice, Mode::Paused, Mode::Running};
  const char* names[] = {"no audio device (baseline)", "audio open, paused then closed", "audio open, never paused (as before)"};
  int fds[3][2];
  pid_t pids[3];
  for (int i = 0; i < 3; ++i) {
    if (pipe(fds[i]) != 0) return 1;
    pids[i] = fork();
    if (pids[i] == 0) {
      close(fds[i][0]);
      Figures f = quietScreen(modes[i], seconds, dir);
      [[maybe_unused]] auto n = write(fds[i][1], &f, sizeof f);
      _exit(0);
    }
    close(fds[i][1]);
  }
  Figures got[3];
  for (int i = 0; i < 3; ++i) {
    if (read(fds[i][0], &got[i], sizeof got[i]) != static_cast<ssize_t>(sizeof got[i])) got[i] = {-1, -1};
    close(fds[i][0]);
    waitpid(pids[i], nullptr, 0);
  }
  std::filesystem::remove_all(dir);
  std::printf("quiet seconds, still screen in a window, %d s each, run side by side:\n", seconds);
  for (int i = 0; i < 3; ++i) {
    std::printf("  %-38s CPU %.3f%% of one core", names[i], got[i].cpuPercent);
    if (i > 0 && got[0].cpuPercent > 0) std::printf(" = %.2f x baseline", got[i].cpuPercent / got[0].cpuPercent);
    std::printf(", the audio goes in %.1f ms\n", got[i].closeMs);
  }
  std::printf("goal: audio open costs no more than the baseline: %s\n",
              got[1].cpuPercent <= got[0].cpuPercent * 1.1 ? "met" : "NOT met");
  return 0;
}
