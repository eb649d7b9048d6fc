// The stand-in screens: each runs under the screen path the game routes to,
// is given the parameters and the seconds of UpdateCounter (as the recorder
// sees), and says so in the log; downloaded images are told apart by their
// content.
#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "game/EventRecord.hpp"
#include "game/images.hpp"
#include "game/params.hpp"
#include "game/modules/SceneRouter.hpp"
#include "minimal/MinimalScreen.hpp"
#include "support/game_host.hpp"

namespace {

// Routes to screens through the real scene router and checks what they leave behind in two places:
// the log, captured from construction on, and the recorder's visits and counters. Parameters
// travel in SceneOptions, so a test fills those before gotoScene and reads the results straight
// after it. The last test also calls the image format check directly.
struct Screens : ::testing::Test, testsupport::GameHost {
  engine::LogCapture log;
  std::shared_ptr<game::MinimalScreen> screen(const std::string& path) {
    // Null when the path has no scene or its scene is another type, so callers assert on it first.
    return std::dynamic_pointer_cast<game::MinimalScreen>(G().SceneRouter->getScene(path));
  }
};

}  // namespace

TEST_F(Screens, EveryGameScreenPathRunsAScreenThatRecordsItsParameters) {
  for (const char* path :
       {"textScreen", "pictureScreen", "videoScreen",
        "surveyResultScreen"}) {
    auto record = std::make_shared<game::EventRecord>();
    record->index = 4;
    record->eventType = 5;
    engine::SceneOptions o;
    o.params = {{"event", record}, {"errorCode", 3}, {"state", 2}};
    G().SceneRouter->gotoScene(path, o);
    auto s = screen(path);
    ASSERT_TRUE(s) << path;
    auto visits = screens.visitsOf(path);
    ASSERT_EQ(visits.size(), 1u) << path;
    // Compares the pointers, so the recorded visit must hold the very record passed in, not an
    // equal copy.
    EXPECT_EQ(*engine::param<game::EventPtr>(visits[0].params, "event"), record);
    EXPECT_TRUE(log.contains(std::string("SCREEN ") + path + " shown event #4 type 5 errorCode 3 state 2"))
        << path;
  }
}

TEST_F(Screens, AParameterOfTheWrongTypeIsAnErrorThatNamesIt) {
  engine::SceneOptions o;
  // 3.0 is a double, and the router refuses it although its value is whole; the test above passes
  // the int 3.
  o.params = {{"errorCode", 3.0}};
  try {
    G().SceneRouter->gotoScene("textScreen", o);
    // Reached only when gotoScene returns normally.
    FAIL() << "no error raised";
  } catch (const game::RoutingParamError& e) {
    EXPECT_NE(std::string(e.what()).find("\"errorCode\" is not a whole number"), std::string::npos) << e.what();
  }
}

TEST_F(Screens, UpdateCounterIsRecordedAndLogged) {
  G().SceneRouter->gotoScene("textScreen");
  auto counter = std::dynamic_pointer_cast<game::CounterScreen>(G().SceneRouter->getScene("textScreen"));
  ASSERT_TRUE(counter);
  loop().advance(700);
  counter->UpdateCounter(12);
  auto counters = screens.countersOf("textScreen");
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0].secondsLeft, 12);
  // The clock was moved 700 ms before the call, and the recorder stamps the counter with that
  // time.
  EXPECT_EQ(counters[0].timeMs, 700);
  EXPECT_TRUE(log.contains("SCREEN textScreen seconds left 12"));
}

TEST_F(Screens, DownloadedImagesAreToldByTheirContentNotTheirName) {
  auto& storage = host->storage();
  // The length counts eight signature bytes and the five of " rest". All three files are named
  // .png, so only their content can give png, jpeg and unknown.
  storage.write(engine::BaseDir::Temporary, "event2img1.png", std::string("\x89PNG\r\n\x1a\n rest", 13));
  storage.write(engine::BaseDir::Temporary, "event2img2.png", "\xff\xd8\xff\xe0 rest");
  storage.write(engine::BaseDir::Temporary, "event2img3.png", "<html>not found</html>");
  auto record = std::make_shared<game::EventRecord>();
  record->index = 2;
  record->eventType = 1;
  record->loadedImgsNames = game::TextList{{1, "event2img1.png"}, {2, "event2img2.png"}, {3, "event2img3.png"}};
  engine::SceneOptions o;
  o.params = {{"event", record}};
  G().SceneRouter->gotoScene("pictureScreen", o);
  EXPECT_TRUE(log.contains("event #2 type 1 img1 png img2 jpeg img3 unknown"));
  EXPECT_EQ(game::imageFormatOf(""), game::ImageFormat::Unknown);
  // The first two bytes of the jpeg sample above are too few to name the format.
  EXPECT_EQ(game::imageFormatOf("\xff\xd8"), game::ImageFormat::Unknown);
}
