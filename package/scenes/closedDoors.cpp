// The closed-doors screen "scenes/closedDoors", shown between shows: a
// picture and three boxed lines that tell when the next show starts (today
// at a time, tomorrow at a time, on a date at a time) or, when no start is
// known, the region's default lines. The start is the `StartTime` of the
// stored programme's Game element; "now" is the server's time of the last
// server-time reply; both are read in the device's local time, moved by
// the region's correction in hours. Built once and reused: the boxes stay
// between visits and are rebuilt only when the lines change.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/timezone.hpp"
#include "engine/xml.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/gameManager.hpp"
#include "game/script.hpp"
#include "menus/MenuScreens.hpp"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kFont = "HelveticaNeueLTStd-Hv.otf";
constexpr double kBoxHeight = 110;
constexpr double kFontSize = 55;

// A whole number of seconds from a text of digits (a decimal point is
// allowed and cut off); nothing for anything else.
std::optional<std::int64_t> epochSeconds(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || std::fabs(v) > 1e15)
    return std::nullopt;
  return static_cast<std::int64_t>(std::floor(v));
}

std::string TWO_DIGITS(int n) { return (n < 10 && n >= 0 ? "0" : "") + std::to_string(n); }

std::string clockText(const engine::CivilTime& t) { return TWO_DIGITS(t.hour) + ":" + TWO_DIGITS(t.minute); }

std::string dateText(const engine::CivilTime& t) {
  return TWO_DIGITS(t.day) + "/" + TWO_DIGITS(t.month) + "/" + TWO_DIGITS(((t.year % 100) + 100) % 100);
}

std::string dateTimeText(const engine::CivilTime& t) {
  return std::to_string(t.year) + "-" + TWO_DIGITS(t.month) + "-" + TWO_DIGITS(t.day) + " " + clockText(t) + ":" +
         TWO_DIGITS(t.second);
}

bool sameDayOfMonth(const engine::CivilTime& a, const engine::CivilTime& b) {
  return a.month == b.month && a.day == b.day;
}

class ClosedDoors final : public engine::Scene {
 public:
  explicit ClosedDoors(Globals& G) : G_(G), files_(menus::loadFileHandler(G)) {}

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    auto handler = [this](engine::TouchEvent& e) { return onTouch(e); };
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_Menu(group);
      G_.VISUAL_HELPER->Add_Top_Small_LOGO_noBar(group, handler);
    }
    picture_ = G_.svc.display->newImage(&group, G_.ROOT_PATH + "pics/closedDoors/closed.png", G_.ROOT_DIR);
    if (picture_) {
      picture_->xScale = picture_->yScale = 1.7;
      picture_->x = G_._CX;
      picture_->y = (G_._Actual_Top + G_._CY) / 2;
    }
  }

  void show(engine::SceneEvent& e) override {
    // Advertising is switched off in this app: no interstitial before the entry.
    if (e.phase != engine::Phase::Did) return;
    game::logAnalyticsEvent(G_, "VORELLO GAME> Got Closed Doors");
    Show_SMART_CLOSD_DOORS();
  }

  // The three lines for now, and whether they are the Default list.
  Lines Run_Smart_Closed_Doors(bool* isDefault) {
    const auto& S = *G_.STRINGS;
    auto list = [&S](const char* name) {
      return Lines{S.line("SMART_CLOSED_DOORS", name, 1), S.line("SMART_CLOSED_DOORS", name, 2),
                   S.line("SMART_CLOSED_DOORS", name, 3)};
    };
    *isDefault = true;
    std::optional<std::int64_t> start = nextShowStart();
    std::optional<std::int64_t> server =
        G_.gameManager ? epochSeconds(G_.gameManager->getServerTime()) : std::nullopt;
    if (!start || !server) return list("Default");

    const std::int64_t C = static_cast<std::int64_t>(std::llround(G_.TIME_ZONE_CORRECTION * 3600));
    const engine::CivilTime now = local(*server + C), next = local(*start + C), tomorrow = local(*server + C + 86400);
    Lines lines;
    if (sameDayOfMonth(now, next) || sameDayOfMonth(tomorrow, next)) {
      lines = list(sameDayOfMonth(now, next) ? "Today" : "Tomorrow");
      lines[2] = clockText(next) + " " + lines[2];
    } else {
      lines = list("Date");
      lines[1] += dateText(next);
      lines[2] += clockText(next);
    }
    *isDefault = false;
    CLOSED_DOORS_INFO_PRINTING(now, next, *start - *server);
    return lines;
  }

  void Show_SMART_CLOSD_DOORS() {
    bool isDefault = false;
    Lines lines = Run_Smart_Closed_Doors(&isDefault);
    if (isDefault && shownDefault_ && boxes_) return;
    if (boxes_) boxes_->removeSelf();
    boxes_ = Create_Smart_Group(lines);
    shown_ = lines;
    shownDefault_ = isDefault;
  }

  // Three boxes of one width (1.1 times the widest text), stacked below the picture.
  std::shared_ptr<engine::Group> Create_Smart_Group(const Lines& lines) {
    auto group = engine::newGroup(view.get());
    group->name = "SMART_CLOSED_DOORS";
    std::vector<std::shared_ptr<engine::Text>> texts;
    double widest = 0;
    for (const auto& line : lines) {
      engine::TextOptions o;
      o.text = line;
      o.font = kFont;
      o.fontSize = kFontSize;
      auto t = engine::newText(nullptr, o);
      t->fill = engine::Color{0, 0, 0, 1};
      widest = std::max(widest, t->width());
      texts.push_back(t);
    }
    const double width = widest * 1.1;
    const double top = (picture_ ? picture_->contentBounds().yMax : G_._CY) + G_.SIZE(60);
    const double lower = G_.svc.device && G_.svc.device->platformName() == "iOS" ? G_.SIZE(2) : 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const double y = top + kBoxHeight * (static_cast<double>(i) + 0.5);
      auto box = engine::newRect(group.get(), G_._CX, y, width, kBoxHeight);
      box->fill = engine::Color{1, 1, 1, 1};
      box->stroke = engine::Color{0, 0, 0, 1};
      box->strokeWidth = G_.SIZE(8);
      texts[i]->x = G_._CX;
      texts[i]->y = y + lower;
      group->insert(texts[i]);
    }
    return group;
  }

 private:
  // The StartTime of the stored programme's one Game element under its root.
  std::optional<std::int64_t> nextShowStart() {
    const std::string& name = G_.EVENTS_FILE_NAME;
    if (!(files_ ? files_->DoesFileExist(name, engine::BaseDir::Documents)
                 : G_.svc.storage->exists(engine::BaseDir::Documents, name)))
      return std::nullopt;
    auto doc = engine::XmlDocument::load(*G_.svc.storage, engine::BaseDir::Documents, name);
    if (!doc) return std::nullopt;
    engine::XmlNode root = doc->child("root");
    engine::XmlNode game = root ? root.child("Game") : engine::XmlNode();
    return game ? epochSeconds(game.attributeView("StartTime")) : std::nullopt;
  }

  engine::CivilTime local(std::int64_t epoch) const {
    return G_.svc.device ? G_.svc.device->localTime(epoch) : engine::civilFromEpoch(epoch, 0);
  }

  void CLOSED_DOORS_INFO_PRINTING(const engine::CivilTime& now, const engine::CivilTime& next, std::int64_t left) {
    engine::log("CLOSED DOORS: now " + dateTimeText(now) + ", next show " + dateTimeText(next) + ", " +
                std::to_string(left) + " s left");
  }

  bool onTouch(engine::TouchEvent& e) {
    if (e.target && e.target->tag != engine::Tag("back")) {
      engine::log("Unknown TAG");
      return true;
    }
    return menus::touchControl(*G_.svc.display, e, menus::backButtonLooks(), [this](engine::DisplayObject&) {
      G_.appState = game::APP_STATE_MENU;
      if (G_.gameManager) G_.gameManager->quit();
      menus::route(G_, "scenes/newMainMenu", "slideRight");
    });
  }

  Globals& G_;
  std::shared_ptr<game::FileHandlerApi> files_;
  std::shared_ptr<engine::Image> picture_;
  std::shared_ptr<engine::Group> boxes_;
  Lines shown_;
  bool shownDefault_ = false;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<ClosedDoors>(G); }
