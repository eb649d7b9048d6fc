// The sound-effects module run as the start-up runs it, over the app's
// resources holding the built sounds (or missing one of them).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.hpp"
#include "game/modules/Sounds.hpp"
#include "support/host_fixture.hpp"
#include "support/play_recorder.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the sound module from the documents folder and checks which files it asks the engine to
// play, as caught by a recorder on the host's audio. Loading first copies the chosen MP3 files
// into the fixture's resources and only then installs and runs the module, so a file left out is
// already absent when the module starts. The tests then play sounds by name and compare the
// recorded paths and the logged errors.
struct SoundsFixture : ::testing::Test, testsupport::HostFixture {
  engine::LogCapture log;
  testsupport::PlayRecorder recorder{host->audio()};

  // Takes file names without their extension. Call it once per test: copying onto an existing file
  // throws. The result is null if the script returns something other than a sounds object, hence
  // the assertion in each test.
  std::shared_ptr<game::SoundsApi> load(const std::vector<std::string>& files = {"click", "question", "RockEnd"}) {
    for (const auto& f : files) {
      fs::create_directories(dir / "res/sounds");
      fs::copy_file(fs::path(APP_RESOURCES_DIR) / "sounds" / (f + ".mp3"), dir / "res/sounds" / (f + ".mp3"));
    }
    install(fs::path(DEBUG_DOCS_DIR) / "modules/Sounds.so", "modules/Sounds.so");
    return std::dynamic_pointer_cast<game::SoundsApi>(
        host->globals().deploy->runScript("modules/Sounds.so", engine::BaseDir::Documents));
  }
  std::vector<std::string> played() {
    std::vector<std::string> out;
    for (const auto& p : recorder.plays) out.push_back(p.path);
    return out;
  }
};

}  // namespace

TEST_F(SoundsFixture, EachNamePlaysItsFileOnceFromTheAppResources) {
  auto sounds = load();
  ASSERT_TRUE(sounds);
  EXPECT_EQ(sounds->SOUNDS_Library().size(), 3u);
  sounds->PlaySound("Click");
  sounds->PlaySound("Question Start");
  sounds->PlaySound("Game Over");
  sounds->PlaySound("Click");  // plays may overlap
  EXPECT_EQ(played(), (std::vector<std::string>{"sounds/click.mp3", "sounds/question.mp3", "sounds/RockEnd.mp3",
                                                "sounds/click.mp3"}));
  // The module itself runs from the documents folder, yet its sounds come from the app resources.
  for (const auto& p : recorder.plays) EXPECT_EQ(p.dir, engine::BaseDir::Resource);
  EXPECT_FALSE(log.contains("ERROR: Cannot play sound"));
}

TEST_F(SoundsFixture, UnknownOrMissingNamesPlayNothingAndSaySo) {
  auto sounds = load();
  ASSERT_TRUE(sounds);
  // This is the file's base name; the library knows the sound as "Click".
  sounds->PlaySound("click");  // names compare exactly
  sounds->PlaySound(std::nullopt);
  sounds->PlaySound("");
  EXPECT_TRUE(played().empty());
  auto lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR: Cannot play sound: click"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR: Cannot play sound: nil"), 1);
  // The empty name leaves the line ending in a space, which keeps it apart from the missing name,
  // logged as nil.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR: Cannot play sound: "), 1);
}

TEST_F(SoundsFixture, ASoundThatDidNotLoadIsReportedWhenPlayedAndTheOthersStillPlay) {
  // The module must still load with one file absent; the error appears when that sound is played.
  auto sounds = load({"click", "question"});  // no game-over sound in the resources
  ASSERT_TRUE(sounds);
  sounds->PlaySound("Game Over");
  sounds->PlaySound("Click");
  EXPECT_EQ(played(), (std::vector<std::string>{"sounds/click.mp3"}));
  EXPECT_TRUE(log.contains("ERROR: Cannot play sound: Game Over"));
}
