// Sounds load once and every play is told to the observer, with a device
// that plays into nothing (the dummy driver) and with no device at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/audio.hpp"
#include "engine/log.hpp"
#include "support/play_recorder.hpp"
#include "support/temp_dir.hpp"

namespace {

// A short silent 16-bit mono WAV file.
std::string silentWav(int samples = 800) {
  // Writes a number as the given count of bytes, lowest byte first, as WAV requires: le(8000, 4)
  // gives 40 1F 00 00 in hex.
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Two bytes for each 16-bit sample: 800 samples make 1600 bytes, and the RIFF size becomes 36 +
  // 1600 = 1636. At 8000 samples a second that is a tenth of a second of sound.
  std::uint32_t data = static_cast<std::uint32_t>(samples) * 2;
  return "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
         le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// The loop runs on virtual time, so the times given to the observer change only through advance().
// SDL's audio thread does not follow that clock.
struct AudioTest : ::testing::Test {
  testsupport::TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};

  void SetUp() override {
    testsupport::writeFile(dir / "res/sounds/click.wav", silentWav());
    testsupport::writeFile(dir / "res/sounds/broken.wav", "not a sound at all");
  }
  // SDL reads this variable when its audio starts up, so a test has to call this before it makes
  // its first Audio.
  void useDriver(const char* name) { ::setenv("SDL_AUDIODRIVER", name, 1); }
};

}  // namespace

TEST_F(AudioTest, PlaysOfALoadedSoundAreObservedWithTheLoopTime) {
  useDriver("dummy");
  engine::Audio audio(loop, storage);
  testsupport::PlayRecorder recorder(audio);
  ASSERT_TRUE(audio.hasDevice());
  engine::SoundHandle click = audio.loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  ASSERT_NE(click, engine::kNoSound);
  EXPECT_EQ(audio.loadSound(engine::BaseDir::Resource, "sounds/click.wav"), click);  // loaded once

  EXPECT_TRUE(audio.play(click));
  // Moves the loop's clock without waiting, so the second play must be stamped with exactly 250.
  loop.advance(250);
  EXPECT_TRUE(audio.play(click));  // overlapping plays are fine
  ASSERT_EQ(recorder.plays.size(), 2u);
  EXPECT_EQ(recorder.plays[0].path, "sounds/click.wav");
  EXPECT_EQ(recorder.plays[0].dir, engine::BaseDir::Resource);
  EXPECT_EQ(recorder.plays[0].atMs, 0);
  EXPECT_EQ(recorder.plays[1].atMs, 250);
  EXPECT_TRUE(recorder.plays[0].audible);
  // Takes the recorder off. The play after it still succeeds, and the recorder's count stays at 2.
  audio.setPlayObserver(nullptr);
  EXPECT_TRUE(audio.play(click)) << "plays go on without an observer";
  EXPECT_EQ(recorder.plays.size(), 2u);
}

TEST_F(AudioTest, MissingOrUndecodableSoundsGiveNoHandleAndNoPlay) {
  useDriver("dummy");
  engine::Audio audio(loop, storage);
  testsupport::PlayRecorder recorder(audio);
  engine::LogCapture log;
  EXPECT_EQ(audio.loadSound(engine::BaseDir::Resource, "sounds/none.wav"), engine::kNoSound);
  EXPECT_TRUE(log.contains("sounds/none.wav"));
  EXPECT_EQ(audio.loadSound(engine::BaseDir::Resource, "sounds/broken.wav"), engine::kNoSound);
  EXPECT_TRUE(log.contains("sounds/broken.wav"));
  EXPECT_EQ(audio.loadSound(engine::BaseDir::Resource, "../outside.wav"), engine::kNoSound);
  EXPECT_FALSE(audio.play(engine::kNoSound));
  // A number that no loadSound() call returned is refused just as kNoSound is, and the observer
  // hears of neither.
  EXPECT_FALSE(audio.play(12345));
  EXPECT_TRUE(recorder.plays.empty());
}

TEST_F(AudioTest, WithoutADevicePlaysAreAcceptedButNotAudible) {
  useDriver("no-such-driver");
  // Made before the Audio so that what its constructor logs is captured too.
  engine::LogCapture log;
  engine::Audio audio(loop, storage);
  testsupport::PlayRecorder recorder(audio);
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_TRUE(log.contains("sounds are not heard"));
  engine::SoundHandle click = audio.loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  ASSERT_NE(click, engine::kNoSound);
  EXPECT_TRUE(audio.play(click));
  ASSERT_EQ(recorder.plays.size(), 1u);
  EXPECT_FALSE(recorder.plays[0].audible);
  // Files are still checked when there is no device: a missing sound gets no handle, while a good
  // one can be "played" and is reported as not audible.
  EXPECT_EQ(audio.loadSound(engine::BaseDir::Resource, "sounds/none.wav"), engine::kNoSound);
}

TEST_F(AudioTest, TwoAudioObjectsShareTheDevice) {
  useDriver("dummy");
  // Held by pointer so that it can be destroyed while the second object lives on.
  auto first = std::make_unique<engine::Audio>(loop, storage);
  engine::Audio second(loop, storage);
  testsupport::PlayRecorder recorder(second);
  engine::SoundHandle a = first->loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  engine::SoundHandle b = second.loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  first.reset();  // closing one leaves the other playing
  EXPECT_TRUE(second.play(b));
  EXPECT_TRUE(recorder.plays.back().audible);
  (void)a;
}

namespace {

// Finds the mixer's device by trying the ids, since the tests have no id to ask for. SDL reports
// an id that is not open as stopped, so the result is the status of the lowest open device, or
// stopped when none is open.
SDL_AudioStatus mixerDeviceStatus() {
  for (SDL_AudioDeviceID id = 1; id < 64; ++id)
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return SDL_GetAudioDeviceStatus(id);
  return SDL_AUDIO_STOPPED;
}

// SDL's audio thread runs on its own; the disk driver with no delay runs it
// as fast as it can, so this waits on progress, not on the clock.
bool becomes(SDL_AudioStatus want) {
  // Gives up after 5000 rounds of at least 1 ms each, about five seconds or more. The status is
  // read once more after the loop, so a change during the last delay still counts.
  for (int i = 0; i < 5000 && mixerDeviceStatus() != want; ++i) SDL_Delay(1);
  return mixerDeviceStatus() == want;
}

}  // namespace

TEST_F(AudioTest, TheDeviceIsPausedWhileNothingPlaysAndResumedByAPlay) {
  useDriver("disk");
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir / "tmp/out.raw").c_str(), 1);
  // The disk driver creates its output file when the device opens but not the folder around it, so
  // the folder must exist before the Audio is made.
  std::filesystem::create_directories(dir / "tmp");
  engine::Audio audio(loop, storage);
  testsupport::PlayRecorder recorder(audio);
  ASSERT_TRUE(audio.hasDevice());
  EXPECT_EQ(mixerDeviceStatus(), SDL_AUDIO_PAUSED) << "open, with nothing to play";
  engine::SoundHandle click = audio.loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  ASSERT_TRUE(audio.play(click));
  // Checked at once, without becomes(): play() itself has to resume the device before it returns.
  EXPECT_EQ(mixerDeviceStatus(), SDL_AUDIO_PLAYING);
  EXPECT_TRUE(becomes(SDL_AUDIO_PAUSED)) << "once the sound is over";
  // Two plays overlapping: paused only after the second is over.
  ASSERT_TRUE(audio.play(click));
  ASSERT_TRUE(audio.play(click));
  EXPECT_TRUE(becomes(SDL_AUDIO_PAUSED));
  EXPECT_EQ(recorder.plays.size(), 3u);
  ::unsetenv("SDL_DISKAUDIODELAY");
  ::unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(AudioTest, AfterAQuietSpellTheDeviceIsClosedAndTheNextPlayOpensIt) {
  useDriver("disk");
  ::setenv("SDL_DISKAUDIODELAY", "0", 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir / "tmp/out.raw").c_str(), 1);
  ::setenv("ENGINE_AUDIO_QUIET_CLOSE_MS", "20", 1);
  std::filesystem::create_directories(dir / "tmp");
  // Both objects are made after the variables are set, with a quiet spell of only 20 ms so that
  // the test need not wait long.
  auto first = std::make_unique<engine::Audio>(loop, storage);
  engine::Audio second(loop, storage);
  testsupport::PlayRecorder recorder(second);
  engine::SoundHandle click = second.loadSound(engine::BaseDir::Resource, "sounds/click.wav");
  ASSERT_TRUE(second.play(click));
  // The loop is never advanced in this test, so the closing cannot depend on its virtual clock.
  EXPECT_TRUE(becomes(SDL_AUDIO_STOPPED)) << "closed after the quiet spell";
  // Both objects still have a device; a play opens it again and is heard.
  EXPECT_TRUE(first->hasDevice());
  ASSERT_TRUE(second.play(click));
  EXPECT_TRUE(recorder.plays.back().audible);
  // Tested as "not stopped" rather than "playing", because the short sound may already be over and
  // the device paused again.
  EXPECT_NE(mixerDeviceStatus(), SDL_AUDIO_STOPPED);
  // A sound loaded while closed loads (the device opens for it).
  EXPECT_TRUE(becomes(SDL_AUDIO_STOPPED));
  EXPECT_NE(first->loadSound(engine::BaseDir::Resource, "sounds/click.wav"), engine::kNoSound);
  first.reset();  // one object goes while the other's device is open or closed
  EXPECT_TRUE(becomes(SDL_AUDIO_STOPPED));
  // The device was closed when the first object had gone, so this play has to open it for the
  // second object alone.
  ASSERT_TRUE(second.play(click));
  EXPECT_TRUE(recorder.plays.back().audible);
  ::unsetenv("SDL_DISKAUDIODELAY");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ::unsetenv("ENGINE_AUDIO_QUIET_CLOSE_MS");
}
