// The demo's stand-ins for a person: the answer rule's settings text, the
// press of the question screen's answer button through the touch API, and
// the registered demo player.
#include "demo.hpp"

#include <gtest/gtest.h>

#include "devserver/devserver.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "game/events.hpp"
#include "game/params.hpp"
#include "support/game_fakes.hpp"
#include "support/host_fixture.hpp"

namespace {

TEST(DemoAutoAnswer, SettingTextsAndTheirRules) {
  struct Case {
    const char* text;
    bool ok;
    bool right = false;
    int button = 0;
    std::int64_t afterMs = 0;
  };
  for (const Case& c : {Case{"right after 1500 ms", true, true, 1, 1500}, Case{"right after 0 ms", true, true, 1, 0},
                        Case{"always 2", true, false, 2, 1000}, Case{"always 4 after 300 ms", true, false, 4, 300},
                        Case{"always 5", false}, Case{"always 0", false}, Case{"right", false},
                        Case{"always 2 after ms", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto rule = app::parseAutoAnswer(c.text, &error);
    ASSERT_EQ(rule.has_value(), c.ok);
    if (!rule) {
      EXPECT_NE(error.find(c.text), std::string::npos);
      continue;
    }
    EXPECT_EQ(rule->right, c.right);
    if (!c.right) {
      EXPECT_EQ(rule->button, c.button);
    }
    EXPECT_EQ(rule->afterMs, c.afterMs);
  }
}

// A question screen as far as the demo relies on it: four touchable groups
// tagged 1 to 4 somewhere in its view, each taking the press.
class QuestionStandIn final : public engine::Scene {
 public:
  void create(engine::SceneEvent&) override {
    auto grid = engine::newGroup(view.get());
    for (int i = 1; i <= 4; ++i) {
      auto button = engine::newGroup(grid.get());
      engine::newRect(button.get(), 0, 0, 300, 300);
      button->x = i % 2 ? 300 : 700;
      button->y = i <= 2 ? 700 : 1100;
      button->tag = engine::Tag(i);
      button->touchListener = [this, i](engine::TouchEvent& e) {
        presses.push_back(std::to_string(i) + " " + e.phaseName());
        return true;
      };
    }
  }
  std::vector<std::string> presses;
};

struct AutoAnswerFixture : ::testing::Test, testsupport::HostFixture {
  std::shared_ptr<gametest::FakeRouter> router;
  std::shared_ptr<QuestionStandIn> question;
  std::unique_ptr<app::AutoAnswerer> answerer;

  void SetUp() override {
    router = std::make_shared<gametest::FakeRouter>(host->loop());
    host->globals().SceneRouter = router;
    host->scenes().registerScene("q", [this] { return question = std::make_shared<QuestionStandIn>(); });
    host->scenes().registerScene("other", [] { return std::make_shared<engine::Scene>(); });
  }
  void use(const char* rule) {
    answerer = std::make_unique<app::AutoAnswerer>(*host, *app::parseAutoAnswer(rule));
    host->scenes().setShownListener([this](const std::string& s) { answerer->onShown(s); });
    host->scenes().setWillShowObserver(
        [this](engine::Scene&, const engine::SceneEvent& e) { answerer->onWillShow(e); });
  }
  // Routes a screen path onto an engine scene, as the router does.
  void show(const std::string& path, const std::string& scene, game::EventPtr event = nullptr) {
    router->current = path;
    engine::SceneOptions options;
    if (event) game::params::event.set(options.params, event);
    host->scenes().gotoScene(scene, options);
    host->loop().settle();
  }
};

}  // namespace

TEST_F(AutoAnswerFixture, PressesTheChosenButtonOnceAfterTheDelay) {
  use("always 3 after 700 ms");
  show(app::kQuestionScreen, "q");
  host->loop().advance(699);
  EXPECT_TRUE(question->presses.empty());
  host->loop().advance(1);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"3 began", "3 ended"}));
  host->loop().advance(5000);
  EXPECT_EQ(question->presses.size(), 2u);
  EXPECT_EQ(answerer->answered(), 1);
}

TEST_F(AutoAnswerFixture, PressesTheRightAnswerOfTheQuestionOnScreen) {
  use("right after 200 ms");
  auto e = std::make_shared<game::EventRecord>();
  e->eventType = game::EVENT_TYPE_QUESTION;
  e->rightAnswer = 4;
  show(app::kQuestionScreen, "q", e);
  host->loop().advance(200);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"4 began", "4 ended"}));
  // A survey has no right answer: the first button.
  question->presses.clear();
  auto survey = std::make_shared<game::EventRecord>();
  survey->eventType = game::EVENT_TYPE_SURVEY;
  show("scenes/waitingScreen", "other", e);
  show(app::kQuestionScreen, "q", survey);
  host->loop().advance(200);
  EXPECT_EQ(question->presses, (std::vector<std::string>{"1 began", "1 ended"}));
}

TEST_F(AutoAnswerFixture, AScreenLeftOrShownAnewBeforeTheDelayGetsNoEarlyPress) {
  use("always 2 after 1000 ms");
  show(app::kQuestionScreen, "q");
  host->loop().advance(400);
  show("scenes/waitingScreen", "other");  // left: no press
  host->loop().advance(2000);
  EXPECT_TRUE(question->presses.empty());
  show(app::kQuestionScreen, "q");
  host->loop().advance(999);
  EXPECT_TRUE(question->presses.empty());
  host->loop().advance(1);
  EXPECT_EQ(question->presses.size(), 2u);
  // Other screens are never pressed.
  EXPECT_EQ(answerer->answered(), 1);
}

TEST(DemoPlayer, PlaysAsTheConfiguredRegisteredPlayerBoundToThisDevice) {
  devserver::DevServer server;
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  testsupport::HostFixture f(engine::Settings(nlohmann::json{
      {"demo", {{"player", {{"fbID", "100004567890123"}, {"full_name", "Dana"}, {"email", "dana@example.test"}}}}}}));
  f.install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/jsonManager.so", "modules/jsonManager.so");
  auto& G = f.host->globals();
  G.hostName = server.baseUrl();
  engine::LogCapture log;
  ASSERT_TRUE(app::playAsDemoPlayer(G, f.host->settings()));
  f.host->loop().settle();
  EXPECT_FALSE(G.isGuest);
  EXPECT_EQ(G.USER_INFO.fbID, "100004567890123");
  auto sent = server.requests("add_a_new_user_if_doesnt_exists_new_version");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find(R"("facebook_id":"100004567890123","attempt":"2","device_id":")" +
                              f.host->device().deviceId() + "\""),
            std::string::npos);
  EXPECT_TRUE(log.contains("demo: the player is bound to this device"));

  testsupport::HostFixture guest;
  EXPECT_FALSE(app::playAsDemoPlayer(guest.host->globals(), guest.host->settings()));
  EXPECT_TRUE(guest.host->globals().isGuest);
}
