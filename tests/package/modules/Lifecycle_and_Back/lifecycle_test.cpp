// Suspend, resume and the back key: the module run as the module start runs
// it, over the real scene router, main menu and file helpers, with a game
// stand-in that counts its calls and reports the game id the test sets.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "package/scenes/menu_host.hpp"

namespace {

// Drives the suspend, resume and back-key handling with simulated device events and checks it
// through its effects: the app state, the running score, the game's call counters, the log and a
// small JSON file. Running the module returns null, so there is no object to question. The fixture
// builds the menu host, loads the events manager and then runs the module; its helpers deliver an
// event and advance the loop before a test looks at the result. Suspending during a game leaves id
// and score in tempScore.txt and resuming consumes that file, so tests also plant or read it
// themselves.
engine::Settings settingsOn(const std::string& platform, std::optional<std::string> backKeyPlatform = {}) {
  nlohmann::json more = {{"device", {{"platformName", platform}}}};
  // With no platform given the whole lifecycle entry stays out of the settings, so the module's
  // own default decides.
  if (backKeyPlatform) more["lifecycle"] = {{"backKeyPlatform", *backKeyPlatform}};
  return menutest::menuSettings(more);
}

struct Lifecycle : menutest::MenuHost {
  menutest::FakeGame& counting = *game;
  std::string scoreAtResume;  // the running score as the game is set up again
  engine::LogCapture log;

  explicit Lifecycle(engine::Settings settings = settingsOn("Android")) : MenuHost("IL", std::move(settings)) {
    // Takes the score at the moment the game is told to resume. The final score alone could not
    // show whether restoring came before or after that call.
    game->onResumed = [this] { scoreAtResume = scoreText(G().userMainScore); };
    G().eventsManager = runModule<game::EventsManagerApi>("eventsManager");  // the game-end screen reads it
    G().LIFECYCLE_and_BACK = G().deploy->runScript(G().ROOT_PATH + "modules/Lifecycle_and_Back.so", G().ROOT_DIR);
  }

  // Delivers a key and gives whether a listener handled it.
  bool key(const std::string& name, const std::string& phase) {
    // Empty until the callback answers, which tells a key that nobody answered from one answered
    // with false. The callback writes to this local by reference, so the answer has to come within
    // the advance below.
    std::optional<bool> handled;
    host->device().deliverKeyEvent({name, phase}, [&](bool h) { handled = h; });
    loop().advance(450);
    EXPECT_TRUE(handled.has_value());
    return handled.value_or(false);
  }
  bool back() { return key("back", "up"); }
  void system(engine::SystemEventType type) {
    host->device().deliverSystemEvent(type);
    loop().advance(1);
  }
  bool savedFileExists() { return host->storage().exists(engine::BaseDir::Temporary, "tempScore.txt"); }
  // A missing file gives a null JSON value, so comparing it with an expected object fails the test
  // instead of throwing.
  nlohmann::json savedFile() {
    auto text = host->storage().read(engine::BaseDir::Temporary, "tempScore.txt");
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
  }
};

struct LifecycleTest : ::testing::Test, Lifecycle {};

}  // namespace

TEST_F(LifecycleTest, RunningItReturnsNothing) { EXPECT_EQ(G().LIFECYCLE_and_BACK, nullptr); }

// --- the back key ---

TEST_F(LifecycleTest, BackDuringAGameQuitsItToTheMainMenu) {
  // All three rounds share one fixture, so the quit counter runs on from 0 to 3 and each round
  // compares with its own starting count.
  for (const char* screen : {"scenes/closedDoors", "scenes/errorScreen", "scenes/gameEndScreen"}) {
    SCOPED_TRACE(screen);
    route("scenes/newMainMenu");
    route(screen, "slideLeft");
    const int quitsBefore = counting.quits;
    // Set after both routes, so no scene change can touch the state before the key arrives.
    G().appState = game::APP_STATE_GAME;
    EXPECT_TRUE(back());
    EXPECT_EQ(G().appState, game::APP_STATE_MENU);
    EXPECT_EQ(counting.quits, quitsBefore + 1);
    EXPECT_EQ(current(), "scenes/newMainMenu");
    EXPECT_FALSE(host->device().exitRequested());
    EXPECT_TRUE(log.contains("Current scene: " + std::string(screen)));
  }
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The error screen again, but without the game state: back still leads to the menu, and the game
// is not told to quit.
TEST_F(LifecycleTest, BackFromAnotherScreenOutsideAGameReturnsToTheMainMenu) {
  route("scenes/newMainMenu");
  route("scenes/errorScreen", "slideLeft");
  EXPECT_TRUE(back());
  EXPECT_EQ(current(), "scenes/newMainMenu");
  EXPECT_EQ(counting.quits, 0);
  EXPECT_FALSE(host->device().exitRequested());
}

TEST_F(LifecycleTest, BackOnTheMainMenuClosesTheAppEvenUnderAnOverlay) {
  route("scenes/newMainMenu");
  engine::SceneOptions o;
  o.isModal = true;
  // An overlay does not replace the current scene, which is still the main menu, so back asks for
  // the exit rather than just closing the overlay.
  G().SceneRouter->showOverlay("scenes/errorScreen", o);
  loop().advance(450);
  EXPECT_TRUE(back());
  EXPECT_TRUE(host->device().exitRequested());
  EXPECT_EQ(counting.quits, 0);
}

// Nothing is routed first, so there is no current scene. The key still counts as handled, though
// neither an exit nor a scene change follows.
TEST_F(LifecycleTest, BackWithNoCurrentScreenIsLoggedAndDoesNothingElse) {
  EXPECT_TRUE(back());
  EXPECT_TRUE(log.contains("Current scene: nil"));
  bool errorLine = false;
  for (const auto& line : log.lines()) errorLine |= line.starts_with("ERROR: Unknown state where");
  EXPECT_TRUE(errorLine);
  EXPECT_FALSE(host->device().exitRequested());
  EXPECT_EQ(current(), std::nullopt);
}

TEST_F(LifecycleTest, OtherKeysAndTheBackKeysPressAreLeftToTheSystem) {
  route("scenes/newMainMenu");
  // Only the release of the back key acts; its press is logged but reported as not handled.
  EXPECT_FALSE(key("back", "down"));
  EXPECT_FALSE(key("a", "up"));
  EXPECT_FALSE(host->device().exitRequested());
  EXPECT_TRUE(log.contains("Key 'back' was pressed down"));
  EXPECT_TRUE(log.contains("Key 'a' was pressed up"));
}

TEST(LifecycleBackKeyPlatform, OnlyThePlatformThatTheSettingNamesHasTheBackKey) {
  struct Case {
    const char* platform;
    std::optional<std::string> setting;
    bool handled;
  };
  // Unset means Android alone. The last case shows that the setting replaces this default rather
  // than adding to it: with "Linux" named, Android loses the key.
  for (const Case& c : {Case{"Android", std::nullopt, true}, Case{"iOS", std::nullopt, false},
                        Case{"Linux", std::nullopt, false}, Case{"Linux", "Linux", true},
                        Case{"Android", "Linux", false}}) {
    SCOPED_TRACE(std::string(c.platform) + " / " + c.setting.value_or("(unset)"));
    Lifecycle h(settingsOn(c.platform, c.setting));
    h.route("scenes/newMainMenu");
    EXPECT_EQ(h.back(), c.handled);
    EXPECT_EQ(h.host->device().exitRequested(), c.handled);
  }
}

// --- suspension and resumption ---

TEST_F(LifecycleTest, ARunningScoreSurvivesSuspensionWithTheSameGameId) {
  G().appState = game::APP_STATE_GAME;
  counting.gameID = 4711;
  G().userMainScore = std::string("1250");
  system(engine::SystemEventType::Suspend);
  EXPECT_EQ(counting.suspends, 1);
  ASSERT_TRUE(savedFileExists());
  // The id is stored as a number and the score as text. A numeric score is turned into text too:
  // 300.0 is saved as "300" in the next test.
  EXPECT_EQ(savedFile(), (nlohmann::json{{"id", 4711}, {"score", "1250"}}));

  // Cleared so that 1250 can only come back from the file.
  G().userMainScore = 0.0;  // whatever happened meanwhile
  system(engine::SystemEventType::Resume);
  EXPECT_EQ(counting.resumes, 1);
  EXPECT_EQ(scoreAtResume, "1250") << "restored before the game is set up again";
  EXPECT_EQ(scoreNumber(G().userMainScore), 1250);
  EXPECT_FALSE(savedFileExists());
}

TEST_F(LifecycleTest, ASavedScoreOfAnotherGameIsNotRestored) {
  G().appState = game::APP_STATE_GAME;
  counting.gameID = 4711;
  G().userMainScore = 300.0;
  system(engine::SystemEventType::Suspend);
  EXPECT_EQ(savedFile(), (nlohmann::json{{"id", 4711}, {"score", "300"}}));
  counting.gameID = 4712;
  system(engine::SystemEventType::Resume);
  // The live score was still 300 before the resume, so 0 shows that a mismatched id resets the
  // score and does not merely skip the restore.
  EXPECT_EQ(scoreNumber(G().userMainScore), 0);
  EXPECT_EQ(counting.resumes, 1);
  EXPECT_FALSE(savedFileExists());
}

TEST_F(LifecycleTest, SuspensionBeforeAnyProgrammeWritesNothingAndRemovesAnOlderFile) {
  // An older file with a score of 90 must not outlive this suspension, or a later resume could
  // take it for the current game's.
  ASSERT_TRUE(host->storage().write(engine::BaseDir::Temporary, "tempScore.txt", R"({"id":1,"score":"90"})"));
  G().appState = game::APP_STATE_GAME;
  G().userMainScore = 90.0;
  system(engine::SystemEventType::Suspend);
  EXPECT_EQ(counting.suspends, 1);
  EXPECT_FALSE(savedFileExists());
  system(engine::SystemEventType::Resume);
  EXPECT_EQ(scoreNumber(G().userMainScore), 0);
  EXPECT_EQ(counting.resumes, 1);
}

TEST_F(LifecycleTest, ADamagedSavedFileRestoresNothingAndIsRemoved) {
  G().appState = game::APP_STATE_GAME;
  counting.gameID = 7;
  // In turn: no JSON, an array instead of an object, no id, an id of the right digits but as text,
  // and no score.
  for (const char* text : {"not json", "[1,2]", R"({"score":"50"})", R"({"id":"7","score":"50"})", R"({"id":7})"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(host->storage().write(engine::BaseDir::Temporary, "tempScore.txt", text));
    // Set anew each round, so the 0 below is this round's reset and not left over from the one
    // before.
    G().userMainScore = 50.0;
    system(engine::SystemEventType::Resume);
    EXPECT_EQ(scoreNumber(G().userMainScore), 0);
    EXPECT_FALSE(savedFileExists());
  }
}

TEST_F(LifecycleTest, InTheMenuSuspensionAndResumptionTouchNothing) {
  ASSERT_TRUE(host->storage().write(engine::BaseDir::Temporary, "tempScore.txt", R"({"id":1,"score":"90"})"));
  // The id matches the planted file, so only being outside a game keeps the 90 from replacing the
  // 40.
  counting.gameID = 1;
  G().userMainScore = 40.0;
  system(engine::SystemEventType::Suspend);
  system(engine::SystemEventType::Resume);
  EXPECT_EQ(scoreNumber(G().userMainScore), 40);
  EXPECT_EQ(counting.suspends + counting.resumes, 0);
  EXPECT_EQ(savedFile(), (nlohmann::json{{"id", 1}, {"score", "90"}}));
  EXPECT_TRUE(log.contains("SUSPEND: score 40, game id 1"));
}

TEST_F(LifecycleTest, StartExitAndOpenDoNothing) {
  // With a game running, only the kind of event can keep the counters at zero.
  G().appState = game::APP_STATE_GAME;
  counting.gameID = 1;
  system(engine::SystemEventType::Open);
  system(engine::SystemEventType::Start);
  EXPECT_EQ(counting.suspends + counting.resumes + counting.quits, 0);
  EXPECT_FALSE(savedFileExists());
}

// The module start runs the module right after the file helpers: once the
// main menu is up, the back key (Escape on the desktop) closes the app.
TEST(LifecycleInTheModuleStart, TheBootstrapRegistersTheBackKey) {
  engine::Settings s;
  // Must equal the platform name below, since by default Linux has no back key.
  s.set("lifecycle.backKeyPlatform", "Linux");
  s.set("device.platformName", "Linux");
  testsupport::HostFixture f(s, APP_RESOURCES_DIR);
  f.host->globals().IS_DEBUG = true;
  f.host->runBootstrap();
  // Lets the main menu become current first; without a current scene the key would only be logged
  // as an error.
  f.host->loop().advance(450);
  ASSERT_EQ(f.host->globals().SceneRouter->getSceneName("current"), "scenes/newMainMenu");
  EXPECT_EQ(f.host->globals().LIFECYCLE_and_BACK, nullptr);
  std::optional<bool> handled;
  f.host->device().deliverKeyEvent({engine::Device::desktopKeyName("Escape"), "up"},
                                   [&](bool h) { handled = h; });
  f.host->loop().advance(1);
  // Also fails if the callback never ran, since an empty optional does not equal true.
  EXPECT_EQ(handled, true);
  EXPECT_TRUE(f.host->device().exitRequested());
}
