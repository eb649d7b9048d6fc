// The high-scores screen "scenes/HighScoresScreen": the signed-in user's
// ranking among the friends the social network gives, for one of three
// periods (daily, weekly, monthly tabs). Each visit refreshes the friends
// list, downloads a small picture of the user and of every friend into the
// temporary folder (<id>_Small.jpg), asks the game server for the scores of
// the selected period and lists them in the reply's order, followed by the
// friends and the user that the reply leaves out, with 0.
//
// The screen removes itself when it is left, so every visit builds a new
// one with new state. What it started and what comes back after it is gone
// (the friends reload, downloads, score replies) finds its lifetime ended
// and does nothing. Ids from outside name files only when they are plain
// tokens; any other id gets no picture.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display.hpp"
#include "engine/http.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/json_text.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/gameManager.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/picture_file.hpp"
#include "game/script.hpp"
#include "menus/MenuScreens.hpp"

namespace {

using engine::BaseDir;
using nlohmann::json;

// hide() removes the scene by this path, so it has to stay equal to the path the screen is routed
// under.
constexpr const char* kPath = "scenes/HighScoresScreen";
constexpr const char* kFont = "HelveticaNeueLTStd-Hv.otf";
constexpr double kLeastNameSize = 8;  // a name that cannot fit stops shrinking here

// key serves three purposes: the tag on the tab's group, the key in TABS and the value of
// SelectedTab. label is looked up in the string table's HIGH_SCORES section, and periodCode goes
// to the score client.
struct TabInfo {
  const char* key;
  const char* label;
  int periodCode;
};
// The order is the order on screen, left to right. create() pairs entry i with xs[i] in a loop
// fixed at 3, so a further tab also needs a new width and position there.
constexpr TabInfo kTabs[] = {{"daily", "Daily", 1}, {"weekly", "Weekly", 2}, {"monthly", "Monthly", 3}};

const engine::Color kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1}, kCyan{0, 1, 1, 1};
const engine::Color kPurple = engine::Color::bytes(177, 37, 222);

struct Tab {
  std::shared_ptr<engine::Group> Group;
  std::shared_ptr<engine::Rect> Rect;
  std::shared_ptr<engine::Text> TEXT;
};

// The score stays text and is drawn as it came; only REORDER_LIST_BY_SCORE reads it as a number.
struct ScoreRecord {
  std::string facebook_id, full_name, total_score;
};


// Does not check the id itself: callers test game::isPlainId first.
std::string pictureFile(const std::string& id) { return id + "_Small.jpg"; }

class HighScoresScreen final : public engine::Scene, public menus::ScoreClientHook {
 public:
  explicit HighScoresScreen(Globals& G) : G_(G), files_(menus::loadFileHandler(G)) {
    engine::log("==========================================");
    engine::log("HIGHSCORES START");
    engine::log("==========================================");
    // Asked anew for each request. An empty hook or a null client ends in ERROR_GETTING_RESULTS,
    // like a failed request.
    scoreClient = [&G] { return menus::loadJsonManager(G); };
  }

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_VorelloGame(group);
      G_.VISUAL_HELPER->Add_Top_Small_LOGO_noBar(group, [this](engine::TouchEvent& e) { return onTouch(e); });
      G_.VISUAL_HELPER->Add_Footer(group);
    }
    const double titleWidth = G_.SIZE(970);
    double left = G_._CX - titleWidth / 2, right = G_._CX + titleWidth / 2;
    // Used when the title picture is missing, so that the tabs and the list still get a place.
    double bottom = G_._Actual_Top + G_.SIZE(400);
    auto title = G_.svc.display->newImage(&group, G_.ROOT_PATH + "pics/HighScoresScreen/HIGHSCORE.png", G_.ROOT_DIR);
    if (title && title->width > 0) {
      title->xScale = title->yScale = titleWidth / title->width;
      title->x = G_._CX;
      title->y = G_._Actual_Top + G_.SIZE(400);
      bottom = title->contentBounds().yMax;
    }
    // In units before SIZE(), a tab is 970 / 3 - 7 = 316.3 wide. With 5 kept free at each outer
    // edge, the tabs span 5 to 321.3, 326.8 to 643.2 and 648.7 to 965, leaving gaps of 5.5.
    const double w = G_.SIZE(970.0 / 3 - 7), h = 0.4 * w;
    // Kept for REFRESH_TABLEVIEW_WITH_RESULTS: a list row is as tall as a tab.
    Row_Height = h;
    const double xs[] = {left + G_.SIZE(5) + w / 2, G_._CX, right - G_.SIZE(5) - w / 2};
    for (int i = 0; i < 3; ++i) {
      Tab t;
      t.Group = engine::newGroup(&group);
      t.Group->tag = kTabs[i].key;
      t.Rect = engine::newRect(t.Group.get(), xs[i], bottom + h / 2, w, h);
      t.Rect->stroke = kBlack;
      t.Rect->strokeWidth = G_.SIZE(10);
      engine::TextOptions o;
      o.text = G_.STRINGS ? G_.STRINGS->text("HIGH_SCORES", kTabs[i].label) : std::string();
      o.x = xs[i];
      o.y = bottom + h / 2;
      o.font = kFont;
      o.fontSize = G_.SIZE(50);
      t.TEXT = engine::newText(t.Group.get(), o);
      t.Group->touchListener = [this](engine::TouchEvent& e) { return on_Tab_Select(e); };
      TABS[kTabs[i].key] = t;
    }
    // Nothing is selected yet, so the tabs start white with black text.
    showLooks();
    engine::TableViewOptions list;
    list.left = xs[0] - w / 2;
    list.top = bottom + h + G_.SIZE(5);
    // The list starts at the first tab's left edge, 5 units in, and 5 + 960 = 965 is the last
    // tab's right edge.
    list.width = G_.SIZE(960);
    list.height = G_.SIZE(1100);
    list.hideBackground = true;
    list.noLines = true;
    list.onRowRender = [this](engine::RowRenderEvent& e) { onRowRender(e); };
    TABLEVIEW = G_.svc.ui->newTableView(list);
    TABLEVIEW->name = "TABLEVIEW";
    group.insert(TABLEVIEW);
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Did) Pre_Show();
  }

  // The visit ends before the downloads are cancelled, so a callback that a cancel sets off
  // already finds its token dead and cannot start the next step. The indicator goes off here
  // because the replies that would switch it off are now dropped.
  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) {
      indicator(false);
      visit_.end();  // what comes back from now on is dropped
      for (auto id : downloads_) G_.svc.http->cancel(id);
      downloads_.clear();
      return;
    }
    G_.SceneRouter->removeScene(kPath);
  }

 private:
  engine::LifeToken alive() const { return visit_.token(); }

  void indicator(bool on) {
    if (G_.svc.ui) G_.svc.ui->setActivityIndicator(on);
  }

  // Starts the chain of a visit: friends, then Show, Download_PICS, afterPictures, the score
  // request and PROCESS_RESULTS. Each asynchronous step returns through a Guarded pointer, which
  // has to be tested because the screen may have been left meanwhile.
  void Pre_Show() {
    if (!G_.USER) return friendsFailed();
    engine::Guarded<HighScoresScreen> self(this, alive());
    G_.USER->Refresh_Friends(
        [self] {
          if (auto* me = self.get()) me->Show();
        },
        [self] {
          if (auto* me = self.get()) me->friendsFailed();
        });
  }

  // The chain stops here with idList_ still unset, so a tab tapped afterwards changes its colour
  // but sends no request.
  void friendsFailed() {
    if (G_.svc.ui) G_.svc.ui->showAlert("title", "FAILED", {"OK"});
  }

  void Show() {
    // A copy for the whole visit: the ids sent and the people filled in with 0 come from the same
    // list.
    Friends = G_.USER->USER_INFO.friends;
    indicator(true);
    engine::Guarded<HighScoresScreen> self(this, alive());
    Download_PICS([self] {
      if (auto* me = self.get()) me->afterPictures();
    });
  }

  // One download per person, side by side; `then` runs once, when all have ended.
  void Download_PICS(std::function<void()> then) {
    std::vector<std::string> ids;
    ids.push_back(G_.USER->USER_INFO.fbID.value_or(""));
    for (const auto& f : Friends) ids.push_back(f.id);
    // The user's entry makes this at least 1, so `then` runs even without friends. With two
    // friends it starts at 3 and the third end calls `then`.
    auto left = std::make_shared<std::size_t>(ids.size());
    auto oneDone = [left, then] {
      // The test against 0 comes first because the counter is unsigned and a surplus call would
      // wrap it round.
      if (*left > 0 && --*left == 0) then();
    };
    const std::string graphBase = G_.svc.settings ? G_.svc.settings->getString("social.graphBase") : std::string();
    for (const auto& id : ids) {
      if (!game::isPlainId(id)) {
        engine::log("High scores: a picture is skipped: its id cannot name a file");
        // A skipped id must still be counted, or `then` would not run. Posting it keeps `then`
        // from running inside this loop, while downloads_ is still being filled.
        G_.svc.loop->post(oneDone);
        continue;
      }
      const std::string file = pictureFile(id);
      engine::HttpRequest request;
      request.url = graphBase + id + "/picture?type=small";
      // Taken out of G_ here so that the download callback needs no `this`, which may be gone by
      // then.
      engine::Storage* storage = G_.svc.storage;
      engine::LifeToken token = alive();
      downloads_.push_back(G_.svc.http->download(
          std::move(request), BaseDir::Temporary, game::pictureDownloadName(file),
          [storage, token, file, oneDone](const engine::HttpEvent& ev) {
            // The outcome is not looked at here: whatever ended counts, so one missing picture
            // does not hold back the scores.
            if (ev.phase != engine::HttpEvent::Phase::Ended || !token) return;
            game::keepDownloadedPicture(*storage, BaseDir::Temporary, file, ev);
            oneDone();
          }));
    }
  }

  // The ids must be ready before the request. If Weekly was tapped during the downloads,
  // CALL_SERVER_FOR_RESULTS turned it away for lack of ids; SelectedTab kept "weekly", and the
  // request goes out now with code 2 instead of the daily default.
  void afterPictures() {
    downloads_.clear();
    Prepare_Friends_To_Send();
    if (!SelectedTab) SelectedTab = "daily";
    Show_Selected_Tab_Visually(*SelectedTab);
    Run_Selected_Tab();
  }

  void Prepare_Friends_To_Send() {
    std::vector<std::string> ids{G_.USER->USER_INFO.fbID.value_or("")};
    for (const auto& f : Friends) ids.push_back(f.id);
    std::string line = "Friends to send: ";
    for (const auto& id : ids) line += id + " ";
    engine::log(line);
    idList_ = std::move(ids);
  }

  void Run_Selected_Tab() {
    if (!SelectedTab) return;
    for (const auto& t : kTabs)
      if (*SelectedTab == t.key) return CALL_SERVER_FOR_RESULTS(t.periodCode);
  }

  void CALL_SERVER_FOR_RESULTS(int periodCode) {
    if (!idList_) {
      engine::log("High scores: no request before the friends are known");
      return;
    }
    indicator(true);
    TABLEVIEW->deleteAllRows();
    auto client = scoreClient ? scoreClient() : nullptr;
    // Goes through the error path because the indicator is already on and has to be switched off.
    if (!client) return ERROR_GETTING_RESULTS();
    engine::Guarded<HighScoresScreen> self(this, alive());
    client->getFacebookScore(
        periodCode, *idList_,
        [self](const std::string& reply) {
          if (auto* me = self.get()) me->PROCESS_RESULTS(reply);
        },
        [self] {
          if (auto* me = self.get()) me->ERROR_GETTING_RESULTS();
        });
  }

  // The old rows are already deleted, so the list stays empty. idList_ is kept, and a tap on
  // another tab asks again.
  void ERROR_GETTING_RESULTS() {
    engine::log("High scores: the scores could not be fetched");
    indicator(false);
  }

  // A reply that cannot be used is logged but not treated as an error: Friend_Results stays empty,
  // and the fill-in step then lists every person with 0.
  void PROCESS_RESULTS(const std::string& reply) {
    Friend_Results.clear();
    // With false as the last argument, a syntax error gives a discarded value instead of an
    // exception.
    json decoded = json::parse(reply, nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object()) engine::log("High scores: the reply is not a JSON object");
    auto body = decoded.is_object() ? decoded.find("body") : decoded.end();
    if (decoded.is_object() && body != decoded.end() && body->is_array())
      for (const auto& r : *body) {
        if (!r.is_object()) continue;
        Friend_Results.push_back({game::memberText(r, "facebook_id"), game::memberText(r, "full_name"),
                                  game::memberText(r, "total_score")});
      }
    std::vector<FriendInfo> people = Friends;
    people.push_back({G_.USER->USER_INFO.fbID.value_or(""), G_.USER->USER_INFO.full_name.value_or("")});
    // The search also covers rows added in this loop, so an id that occurs twice among the people
    // gets one row with 0.
    for (const auto& p : people) {
      bool listed = std::any_of(Friend_Results.begin(), Friend_Results.end(),
                                [&p](const ScoreRecord& r) { return r.facebook_id == p.id; });
      if (!listed) Friend_Results.push_back({p.id, p.name, "0"});
    }
    REFRESH_TABLEVIEW_WITH_RESULTS();
  }

  // Highest score first (ties keep their order), then the rows again. The
  // screen itself keeps the reply's order and does not call this.
  void REORDER_LIST_BY_SCORE() {
    // Compared as numbers, 1200 comes before 950, which a comparison of text would reverse. Text
    // that does not start with a number counts as 0.
    auto score = [](const ScoreRecord& r) { return std::strtod(r.total_score.c_str(), nullptr); };
    std::stable_sort(Friend_Results.begin(), Friend_Results.end(),
                     [&score](const ScoreRecord& a, const ScoreRecord& b) { return score(a) > score(b); });
    REFRESH_TABLEVIEW_WITH_RESULTS();
  }

  // Rows carry no data of their own. onRowRender finds the record by the row's index, so after any
  // change to Friend_Results the rows have to be rebuilt here.
  void REFRESH_TABLEVIEW_WITH_RESULTS() {
    TABLEVIEW->deleteAllRows();
    for (std::size_t i = 0; i < Friend_Results.size(); ++i) {
      engine::RowOptions row;
      row.rowHeight = Row_Height;
      row.rowColor.a = 0;
      TABLEVIEW->insertRow(row);
    }
    indicator(false);
  }

  static double sizeForRow(int n) { return n == 1 ? 72 : n == 2 ? 66 : n == 3 ? 58 : 50; }

  void onRowRender(engine::RowRenderEvent& e) {
    auto& row = *e.row;
    const int n = row.index();
    // Row numbers start at 1, so row 1 shows record 0. A row beyond the present results draws
    // nothing.
    if (n < 1 || static_cast<std::size_t>(n) > Friend_Results.size()) return;
    const ScoreRecord& r = Friend_Results[static_cast<std::size_t>(n - 1)];
    const double w = row.rowWidth(), h = row.rowHeight(), size = G_.SIZE(sizeForRow(n));
    auto line = engine::newLine(&row, 0, 0, w, 0);
    line->stroke = kBlack;
    line->strokeWidth = 15;
    auto text = [&](const std::string& s, double x, double anchorX, double fontSize) {
      engine::TextOptions o;
      o.text = s;
      o.font = kFont;
      o.fontSize = fontSize;
      auto t = engine::newText(&row, o);
      t->anchorX = anchorX;
      t->x = x;
      t->y = h / 2;
      t->fill = kBlack;
      return t;
    };
    // Anchored at its right edge, so the dots of "9." and "10." line up at 100, clear of the
    // picture that starts at 120.
    text(std::to_string(n) + ".", 100, 1, size);
    // The id is tested before a file name is made from it. Without a picture the space stays empty
    // and the name keeps its place.
    if (game::isPlainId(r.facebook_id) && files_ &&
        files_->DoesFileExist(pictureFile(r.facebook_id), BaseDir::Temporary)) {
      const double side = h - 4;
      if (auto pic = G_.svc.display->newImageRect(&row, pictureFile(r.facebook_id), BaseDir::Temporary, side, side)) {
        pic->anchorX = 0;
        pic->x = 120;
        pic->y = h / 2 + 5;
        pic->mask = G_.svc.display->newMask(G_.ROOT_PATH + "pics/HighScoresScreen/profile_image_mask.png", G_.ROOT_DIR);
        // The mask is stretched to the picture's size: a picture 120 wide with a mask image 240
        // wide gives a scale of 0.5. The test avoids a missing mask and a division by zero.
        if (pic->mask && pic->mask->image && pic->mask->image->w > 0) {
          pic->maskScaleX = pic->width / pic->mask->image->w;
          pic->maskScaleY = pic->height / pic->mask->image->h;
        }
      }
    }
    // Drawn before the name because its left edge limits the name. Subtracting the row's left edge
    // makes the value relative to the row: 700 - 60 = 640.
    auto score = text(r.total_score, w - 10, 1, size);
    CreateName(row, r.full_name, score->contentBounds().xMin - row.contentBounds().xMin, size, text);
  }

  // The name at the row's size, shrunk by 0.9 while its right edge reaches
  // the guideline (5% of the row's width left of the score).
  template <class MakeText>
  void CreateName(engine::TableRow& row, const std::string& name, double scoreLeft, double size, MakeText& text) {
    // With a score starting at 640 in a row 900 wide, the limit is 640 - 45 = 595.
    const double guideline = scoreLeft - 0.05 * row.rowWidth();
    // The picture's left edge 120, its side of row height - 4, and a gap of 20.
    const double left = 140 + (row.rowHeight() - 4);
    for (;;) {
      engine::log("Running with fontSize = " + HeaderNumber(size));
      auto t = text(name, left, 0, size);
      // The text has to exist to be measured; one that is too wide is removed and made again
      // smaller. At size 8.8 the next step would be 7.92, below the least size, so that text stays
      // even if it is too wide.
      if (left + t->width() < guideline || size * 0.9 < kLeastNameSize) return;
      t->removeSelf();
      size *= 0.9;
    }
  }

  static std::string HeaderNumber(double v) { return game::HeaderValue(v).text(); }

  // A pressed tab is cyan with black text even when it is also the selected one. Pressing does not
  // touch SelectedTab, so a call without an argument restores the earlier look.
  void showLooks(const std::string* pressed = nullptr) {
    for (auto& [key, t] : TABS) {
      const bool selected = SelectedTab && *SelectedTab == key;
      const bool down = pressed && *pressed == key;
      t.Rect->fill = down ? kCyan : selected ? kPurple : kWhite;
      t.TEXT->fill = !down && selected ? kWhite : kBlack;
    }
  }

  // The argument is not used: the look comes from SelectedTab, which must be set before the call.
  void Show_Selected_Tab_Visually(const std::string&) { showLooks(); }

  bool on_Tab_Select(engine::TouchEvent& e) {
    if (!e.target) return true;
    const std::string key = e.target->tag.toString();
    switch (e.phase) {
      case engine::TouchPhase::Began:
        // Directs the rest of this touch to the tab. Both Ended and Cancelled must give the focus
        // back, or later touches would keep going to it.
        G_.svc.display->setFocus(e.target.get());
        showLooks(&key);
        break;
      case engine::TouchPhase::Ended: {
        G_.svc.display->setFocus(nullptr);
        const bool change = !SelectedTab || *SelectedTab != key;
        if (change) SelectedTab = key;
        Show_Selected_Tab_Visually(key);
        // A tap on the tab already selected keeps its rows and sends no request.
        if (change) Run_Selected_Tab();
        break;
      }
      case engine::TouchPhase::Cancelled:
        G_.svc.display->setFocus(nullptr);
        showLooks();
        break;
      case engine::TouchPhase::Moved:
        break;
    }
    return true;
  }

  bool onTouch(engine::TouchEvent& e) {
    // A touch on any target not tagged "back" is logged and consumed.
    if (e.target && e.target->tag != engine::Tag("back")) {
      engine::log("Unknown TAG");
      return true;
    }
    return menus::touchControl(*G_.svc.display, e, menus::backButtonLooks(),
                               [this](engine::DisplayObject&) { Go_Back_to_MainMenu(); });
  }

  void Go_Back_to_MainMenu() {
    G_.appState = game::APP_STATE_MENU;
    if (G_.gameManager) G_.gameManager->quit();
    menus::route(G_, "scenes/newMainMenu", "slideDown");
  }

  Globals& G_;
  std::shared_ptr<game::FileHandlerApi> files_;
  std::map<std::string, Tab> TABS;
  // Unset until the first tap or the end of the downloads, whichever comes first; then a key from
  // kTabs.
  std::optional<std::string> SelectedTab;
  std::vector<FriendInfo> Friends;
  // Unset means the friends are not known yet, which blocks score requests.
  std::optional<std::vector<std::string>> idList_;
  std::vector<ScoreRecord> Friend_Results;
  std::shared_ptr<engine::TableView> TABLEVIEW;
  double Row_Height = 0;
  // The current downloads, kept so that hide() can cancel them.
  std::vector<engine::HttpId> downloads_;
  // Members are destroyed in reverse order of declaration, so one added below this line would be
  // gone before the visit ends.
  engine::Lifetime visit_;  // last: ends before the rest goes
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<HighScoresScreen>(G); }
