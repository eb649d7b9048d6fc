// The high-scores screen: a visit refreshes the friends, fetches the small
// pictures, asks for the selected period's scores and lists the reply's
// records, then everyone it left out with 0; it removes itself when left,
// and what comes back after that is dropped.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/fake_http.hpp"
#include "engine/widget.hpp"
#include "menus/MenuScreens.hpp"
#include "menu_host.hpp"
#include "support/game_fakes.hpp"

namespace {

using menutest::MenuHost;

// A real picture, as the graph would send one.
std::string aPicture() {
  std::ifstream in(std::string(APP_RESOURCES_DIR) + "/DebugDocs/pics/HighScoresScreen/profile_image_mask.png",
                   std::ios::binary);
  // The stream buffer iterators copy the bytes unformatted, so whitespace and zero bytes survive.
  // A file that cannot be opened gives an empty text.
  return std::string(std::istreambuf_iterator<char>(in), {});
}
const std::string kPng = aPicture();

// Nothing is answered by itself here: the friends refresh, the picture downloads and the score
// requests each wait in a fake until the test replies. This lets a test stop between any two steps
// of a visit.
struct HighScores : ::testing::Test {
  MenuHost fx;
  engine::LogCapture log;
  std::shared_ptr<gametest::FakeJson> json = std::make_shared<gametest::FakeJson>();
  std::shared_ptr<engine::Scene> screen;

  HighScores() { fx.route("scenes/newMainMenu"); }

  // Routes to the screen and gives it the test's game-server client.
  void open() {
    engine::SceneOptions o;
    o.effect = "fromBottom";
    o.time = 400;
    // The router is called directly because the client must be put in after the scene exists and
    // before the loop moves on; the 450 ms that follow then cover the 400 ms slide.
    fx.G().SceneRouter->gotoScene("scenes/HighScoresScreen", o);
    screen = fx.G().SceneRouter->getScene("scenes/HighScoresScreen");
    ASSERT_TRUE(screen);
    auto hook = std::dynamic_pointer_cast<menus::ScoreClientHook>(screen);
    ASSERT_TRUE(hook);
    auto j = json;
    // The hook holds its own reference to the fake and not to the fixture, and hands out the same
    // object at each call, so all requests land in one queue.
    hook->scoreClient = [j] { return j; };
    fx.loop().advance(450);
  }
  // The friends come, every picture download is answered.
  void friendsAndPictures(const std::string& bytes = kPng) {
    // The refresh must already be waiting. Its success starts the downloads during the first
    // settle; the score request follows in the second, once the pictures are answered.
    auto refresh = fx.user->take("Refresh_Friends");
    ASSERT_TRUE(refresh);
    refresh->onSuccess();
    fx.loop().settle();
    // Exchanges of earlier visits stay in the list, so those already answered or cancelled are
    // passed over.
    for (const auto& ex : fx.host->fakeHttp()->exchanges())
      if (ex.waiting()) fx.host->fakeHttp()->reply(ex.id, 200, bytes);
    fx.loop().settle();
  }
  void reply(const std::string& text) {
    ASSERT_FALSE(json->highScores.empty());
    // The call is copied and taken off the queue before its callback runs, so the queue is already
    // clean if the callback leads to a new request.
    auto call = json->highScores.front();
    json->highScores.pop_front();
    call.success(text);
    fx.loop().settle();
  }
  std::shared_ptr<engine::TableView> table() {
    if (!screen) return nullptr;
    for (const auto& c : screen->view->children())
      if (c->name == "TABLEVIEW") return std::dynamic_pointer_cast<engine::TableView>(c);
    return nullptr;
  }
  // Every row's rank, name and score, as drawn.
  std::vector<std::vector<std::string>> rows() {
    std::vector<std::vector<std::string>> out;
    auto t = table();
    if (!t) return out;
    // Rows are drawn on refresh and counted from 1. One that is not drawn gets a placeholder,
    // which keeps the row count right and makes the comparison fail visibly.
    t->refresh();
    for (int i = 1; i <= t->getNumRows(); ++i) {
      auto row = t->getRowAtIndex(i);
      if (!row) {
        out.push_back({"(not drawn)"});
        continue;
      }
      auto texts = MenuHost::texts(*row);
      std::vector<std::string> r;
      // The texts are told apart by drawing order alone: rank first, score last but one, name
      // last. A new text in the row that changes this order needs a change here too.
      r.push_back(texts.at(0)->text);              // rank
      r.push_back(texts.back()->text);             // name (drawn last)
      r.push_back(texts.at(texts.size() - 2)->text);  // score
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> downloadUrls() {
    std::vector<std::string> out;
    for (const auto& ex : fx.host->fakeHttp()->exchanges())
      if (ex.isDownload) out.push_back(ex.request.url + " -> " + ex.fileName);
    return out;
  }
};

TEST_F(HighScores, AUserWithoutFriendsGetsOnePictureOneIdAndOneRow) {
  fx.user->signIn("1234567", "Dana");
  open();
  EXPECT_TRUE(log.contains("HIGHSCORES START"));
  EXPECT_FALSE(fx.ui().activityIndicator());  // none while the friends are refreshed
  friendsAndPictures();
  // The download goes to a name ending in .download, and the finished picture is then found under
  // the plain name.
  EXPECT_EQ(downloadUrls(), std::vector<std::string>{"http://graph.test/1234567/picture?type=small -> 1234567_Small.jpg.download"});
  EXPECT_EQ(fx.host->storage().read(engine::BaseDir::Temporary, "1234567_Small.jpg"), kPng);
  ASSERT_EQ(json->highScores.size(), 1u);
  EXPECT_EQ(json->highScores[0].scoreType, 1);  // every visit starts on the daily tab
  EXPECT_EQ(json->highScores[0].ids, std::vector<std::string>{"1234567"});
  // The indicator belongs to the score request: it is absent during the friends refresh, on while
  // the scores are awaited and off after the reply.
  EXPECT_TRUE(fx.ui().activityIndicator());
  reply(R"({"body":[]})");
  EXPECT_FALSE(fx.ui().activityIndicator());
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1.", "Dana", "0"}}));
}

TEST_F(HighScores, TheReplysRecordsComeFirstThenTheOthersWith0AndTheUserIsNeverListedTwice) {
  // 17-digit ids, Hebrew names; the reply gives one id as a number, one as text.
  fx.user->signIn("10000000000000001", "דנה", {{"10000000000000002", "יוסי לוי"},
                                               {"10000000000000003", "רות"},
                                               {"10000000000000004", "Ana María"}});
  open();
  friendsAndPictures();
  ASSERT_EQ(json->highScores.size(), 1u);
  EXPECT_EQ(json->highScores[0].ids, (std::vector<std::string>{"10000000000000001", "10000000000000002",
                                                               "10000000000000003", "10000000000000004"}));
  // 10000000000000003 is above 2^53, where a double holds only even numbers; read as one it would
  // become 10000000000000004 and give Ana María the 950. The ids must therefore be read as whole
  // numbers. The scores come once as text and once as a number, and both must show.
  reply(R"({"body":[{"facebook_id":10000000000000003,"full_name":"רות","total_score":"950"},
                    {"facebook_id":"10000000000000001","full_name":"דנה","total_score":400}]})");
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1.", "רות", "950"},
                                                           {"2.", "דנה", "400"},
                                                           {"3.", "יוסי לוי", "0"},
                                                           {"4.", "Ana María", "0"}}));
  // A picture beside the rows whose file exists.
  auto row = table()->getRowAtIndex(1);
  ASSERT_TRUE(row);
  // Each image in the row overwrites the flag, so the test passes only if the friend's picture is
  // the last image drawn.
  bool picture = false;
  for (const auto& c : row->children())
    if (auto img = std::dynamic_pointer_cast<engine::Image>(c)) picture = img->path == "10000000000000003_Small.jpg";
  EXPECT_TRUE(picture);
}

TEST_F(HighScores, AReplyListingNobodyGivesTheFriendsThenTheUserWith0) {
  fx.user->signIn("11", "Me", {{"22", "Friend B"}, {"33", "Friend C"}});
  open();
  friendsAndPictures();
  reply(R"({"body":[]})");
  // The user's id is sent first in the request, but someone missing from the reply is added in
  // another order: the friends as given, then the user.
  EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1.", "Friend B", "0"}, {"2.", "Friend C", "0"}, {"3.", "Me", "0"}}));
}

TEST_F(HighScores, AnIdThatIsNotAPlainTokenGetsNoFileAndStillCounts) {
  // One id has dots and slashes, one is 65 characters long, and both are refused as file names;
  // letters, digits, underscore and hyphen pass. The refused ids get no download but are still
  // sent with the score request.
  fx.user->signIn("11", "Me", {{"../../docs/x", "Odd"}, {std::string(65, '9'), "Long"}, {"a_b-C9", "Fine"}});
  open();
  // The answer is HTML with status 200, so success of the transfer is not enough for a file to be
  // kept; the bytes must be a picture.
  friendsAndPictures("<html>not found</html>");
  EXPECT_EQ(downloadUrls(), (std::vector<std::string>{"http://graph.test/11/picture?type=small -> 11_Small.jpg.download",
                                                      "http://graph.test/a_b-C9/picture?type=small -> a_b-C9_Small.jpg.download"}));
  EXPECT_TRUE(log.contains("High scores: a picture is skipped: its id cannot name a file"));
  EXPECT_FALSE(fx.host->storage().exists(engine::BaseDir::Temporary, "11_Small.jpg"));  // not a picture: not kept
  ASSERT_EQ(json->highScores.size(), 1u);  // every download counted, the skipped ones too
  EXPECT_EQ(json->highScores[0].ids.size(), 4u);
}

TEST_F(HighScores, AnotherTabAsksForItsPeriodAndTheSelectedOneAsksNothing) {
  fx.user->signIn("11", "Me");
  open();
  friendsAndPictures();
  reply(R"({"body":[]})");
  auto weekly = MenuHost::tagged(*screen->view, "weekly");
  auto daily = MenuHost::tagged(*screen->view, "daily");
  // The daily tab is already selected after opening, so this tap must leave the queue empty.
  // Weekly then asks with score type 2 and monthly with 3.
  fx.tap(*daily);
  EXPECT_TRUE(json->highScores.empty());
  fx.tap(*weekly);
  ASSERT_EQ(json->highScores.size(), 1u);
  EXPECT_EQ(json->highScores[0].scoreType, 2);
  EXPECT_EQ(table()->getNumRows(), 0);  // the rows go while the request runs
  // A failed request switches off the indicator but leaves weekly selected, so tapping it again
  // counts as the selected tab and sends nothing. Going to another tab is what asks again.
  json->highScores.front().failure();
  json->highScores.pop_front();
  fx.loop().settle();
  EXPECT_FALSE(fx.ui().activityIndicator());
  fx.tap(*weekly);  // the same tab again does not retry
  EXPECT_TRUE(json->highScores.empty());
  fx.tap(*MenuHost::tagged(*screen->view, "monthly"));
  ASSERT_EQ(json->highScores.size(), 1u);
  EXPECT_EQ(json->highScores[0].scoreType, 3);
}

TEST_F(HighScores, AFailedFriendsRefreshAlertsAndListsNothing) {
  fx.user->signIn("11", "Me");
  open();
  // The chain stops at its first step: with no friends there is neither a picture download nor a
  // score request, just one alert.
  fx.user->take("Refresh_Friends")->onFailure();
  fx.loop().settle();
  ASSERT_EQ(fx.ui().alerts().size(), 1u);
  EXPECT_EQ(fx.ui().alerts()[0].title, "title");
  EXPECT_EQ(fx.ui().alerts()[0].message, "FAILED");
  EXPECT_EQ(fx.ui().alerts()[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(json->highScores.empty());
  EXPECT_TRUE(fx.host->fakeHttp()->exchanges().empty());
}

TEST_F(HighScores, RepliesThatComeAfterTheScreenIsGoneAreDropped) {
  fx.user->signIn("11", "Me", {{"22", "B"}});
  open();
  auto back = MenuHost::tagged(*screen->view, "back");
  fx.tap(*back);
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
  EXPECT_EQ(fx.G().appState, game::APP_STATE_MENU);
  // After the test drops its own reference, the weak pointer expires only if nobody else holds the
  // scene. The refresh is still waiting at this point, so its callbacks must not keep the screen
  // alive.
  std::weak_ptr<engine::Scene> gone = screen;
  screen.reset();
  EXPECT_TRUE(gone.expired());  // removed with everything it built
  // The late success arrives with the screen already destroyed and must start no downloads.
  fx.user->take("Refresh_Friends")->onSuccess();
  fx.loop().settle();
  EXPECT_TRUE(fx.host->fakeHttp()->exchanges().empty());
  EXPECT_FALSE(fx.ui().activityIndicator());

  // Left while the pictures and then the scores were on their way.
  open();
  fx.user->take("Refresh_Friends")->onSuccess();
  fx.loop().settle();
  fx.tap(*MenuHost::tagged(*screen->view, "back"));  // the indicator blocks touches: leave by the router
  fx.route("scenes/newMainMenu", "slideDown");
  screen.reset();
  for (const auto& ex : fx.host->fakeHttp()->exchanges()) EXPECT_FALSE(ex.waiting()) << ex.request.url;  // cancelled
  EXPECT_TRUE(json->highScores.empty());
  EXPECT_FALSE(fx.ui().activityIndicator());

  // The third round leaves one step later, with the score request still open. The fake keeps that
  // request, so its reply can be delivered to a screen that no longer exists.
  open();
  friendsAndPictures();
  ASSERT_EQ(json->highScores.size(), 1u);
  fx.route("scenes/newMainMenu", "slideDown");
  screen.reset();
  reply(R"({"body":[]})");  // nothing left to fill
  EXPECT_FALSE(fx.ui().activityIndicator());
  EXPECT_TRUE(fx.errors.empty());
}

TEST_F(HighScores, FiftyVisitsInOneRunEachBuildAFreshScreen) {
  fx.user->signIn("11", "Me", {{"22", "B"}});
  // The address is kept just for comparison and must not be dereferenced, as the scene it points
  // to is gone by the next visit.
  const engine::Scene* last = nullptr;
  for (int i = 0; i < 50; ++i) {
    open();
    ASSERT_NE(screen.get(), last) << "visit " << i;
    last = screen.get();
    friendsAndPictures();
    ASSERT_EQ(json->highScores.size(), 1u) << "visit " << i;
    EXPECT_EQ(json->highScores[0].scoreType, 1);
    reply(R"({"body":[{"facebook_id":"22","full_name":"B","total_score":"5"}]})");
    ASSERT_EQ(rows(), (std::vector<std::vector<std::string>>{{"1.", "B", "5"}, {"2.", "Me", "0"}})) << "visit " << i;
    if (i % 2) {  // left on another tab: the next visit still starts on the daily one
      fx.tap(*MenuHost::tagged(*screen->view, "weekly"));
      ASSERT_EQ(json->highScores.size(), 1u);
      EXPECT_EQ(json->highScores[0].scoreType, 2);
      // The fake does not drop the unanswered weekly request when the screen goes, so it is
      // cleared here; left in the queue, it would make two requests on the next visit and fail its
      // count of one.
      json->highScores.clear();
    }
    fx.route("scenes/newMainMenu", "slideDown");
    // The fixture's reference must go as well, or the old scene would outlive its removal by the
    // router.
    screen.reset();
  }
  EXPECT_TRUE(fx.errors.empty());
}

}  // namespace
