// The closed-doors screen: the three lines it picks from the region's table
// for a next show today, tomorrow, on a later date or unknown, in the
// region's local time; the boxes it keeps or rebuilds; its back button.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/device.hpp"
#include "menu_host.hpp"

namespace {

using Lines = std::vector<std::string>;

// The epoch second at which the device's clock reads that local time.
std::int64_t localEpoch(const engine::Device& device, int y, int m, int d, int hh, int mm) {
  using namespace std::chrono;
  // The wall time is first counted as if it were UTC: 2 March 2018, 10:00 gives 17592 days * 86400
  // + 36000 = 1519984800.
  const std::int64_t utc = sys_days(year(y) / month(unsigned(m)) / day(unsigned(d))).time_since_epoch().count() * 86400LL +
                           hh * 3600 + mm * 60;
  // Taking off the zone's offset turns that into the real instant; at two hours ahead of UTC,
  // 1519984800 becomes 1519977600. The offset is looked up at the uncorrected value, so a test
  // date must not lie within a few hours of a clock change.
  return utc - device.localTime(utc).utcOffsetSeconds;
}

// The code selects the resources the host starts with and also names the test instance; the zone
// must be a name the device accepts, which the fixture's constructor checks.
struct Region {
  const char* code;
  const char* zone;
};
const Region kRegions[] = {{"IL", "Asia/Jerusalem"},
                           {"AR", "America/Argentina/Buenos_Aires"},
                           {"BR", "America/Sao_Paulo"},
                           {"MX", "America/Mexico_City"}};

struct ClosedDoorsIn : ::testing::TestWithParam<Region> {
  menutest::MenuHost fx{GetParam().code};
  engine::LogCapture log;

  // The zone has to be set before at() or local() is called, because localEpoch reads the offset
  // from this device.
  ClosedDoorsIn() { EXPECT_TRUE(fx.host->device().setTimeZone(GetParam().zone)); }

  // Now is 2 March 2018, 10:00 on the device's clock.
  void at(std::optional<std::int64_t> start, const std::string& extra = "") {
    // The screen's "now" comes from the game's server time, a text of epoch seconds, so the
    // machine's own clock plays no part in the result.
    fx.game->serverTime = std::to_string(localEpoch(fx.host->device(), 2018, 3, 2, 10, 0));
    // Without a start nothing is written, and a document from an earlier call would still be
    // there; a caller that wants no programme removes it first.
    if (start)
      fx.host->storage().write(engine::BaseDir::Documents, "events.xml",
                               "<root><Game Id=\"1\" StartTime=\"" + std::to_string(*start) + "\"/>" + extra + "</root>");
  }
  // A missing scene or box group gives an empty list, so the comparison fails with a readable
  // difference instead of a null access.
  Lines shown() {
    auto scene = fx.G().SceneRouter->getScene("scenes/closedDoors");
    auto boxes = scene ? menutest::MenuHost::named(*scene->view, "SMART_CLOSED_DOORS") : nullptr;
    return boxes ? menutest::MenuHost::textsOf(*boxes) : Lines{};
  }
  Lines list(const char* name) {
    return {fx.S().line("SMART_CLOSED_DOORS", name, 1), fx.S().line("SMART_CLOSED_DOORS", name, 2),
            fx.S().line("SMART_CLOSED_DOORS", name, 3)};
  }
  std::int64_t local(int m, int d, int hh, int mm, int y = 2018) { return localEpoch(fx.host->device(), y, m, d, hh, mm); }
  // The detour through the main menu makes the second route a real change of screen, so the three
  // lines are picked again from the current document and server time.
  void visit() {
    fx.route("scenes/newMainMenu");
    fx.route("scenes/closedDoors");
  }
};

TEST_P(ClosedDoorsIn, PicksTodayTomorrowADateOrTheDefaultInTheRegionsLocalTime) {
  // The list names the table entry to expect. line2Tail goes after its second line, line3Head
  // before its third and line3Tail after it, since the Today and Tomorrow lists put the time in
  // front and the Date list puts it behind.
  struct Case {
    const char* what;
    std::optional<std::int64_t> start;
    const char* list;
    std::string line2Tail, line3Head, line3Tail;
  };
  // The pick goes by calendar day, not by hours: 00:01 on 3 March is already Tomorrow, and 07:30
  // today stays Today although it has passed. The case of 2 March 2019 pins that the year does not
  // count, so it expects Today as well.
  const std::vector<Case> cases = {
      {"later today", local(3, 2, 20, 5), "Today", "", "20:05 ", ""},
      {"earlier today", local(3, 2, 7, 30), "Today", "", "07:30 ", ""},
      {"tomorrow", local(3, 3, 9, 0), "Tomorrow", "", "09:00 ", ""},
      {"tomorrow just after midnight", local(3, 3, 0, 1), "Tomorrow", "", "00:01 ", ""},
      {"three days ahead", local(3, 5, 17, 0), "Date", "05/03/18", "", "17:00"},
      {"an earlier day", local(3, 1, 23, 59), "Date", "01/03/18", "", "23:59"},
      {"the same day a year ahead", local(3, 2, 18, 0, 2019), "Today", "", "18:00 ", ""},
      {"no programme", std::nullopt, "Default", "", "", ""},
  };
  for (const auto& c : cases) {
    // The last case writes no document, so the one left by the case before it has to go or that
    // case would show a date.
    fx.host->storage().remove(engine::BaseDir::Documents, "events.xml");
    at(c.start);
    visit();
    Lines want = list(c.list);
    want[1] += c.line2Tail;
    want[2] = c.line3Head + want[2] + c.line3Tail;
    EXPECT_EQ(shown(), want) << c.what;
  }
}

// 1520000000 falls on 2 March 2018 and is a readable time, so in the last two documents the
// unclosed element and the wrong root alone must lead to the default. Two Game elements are
// refused as well, even with readable times.
TEST_P(ClosedDoorsIn, AProgrammeOrAServerTimeThatCannotBeReadGivesTheDefault) {
  const std::vector<std::string> documents = {
      "<root><Game StartTime=\"soon\"/></root>",
      "<root><Game/></root>",
      "<root><Game StartTime=\"1\"/><Game StartTime=\"2\"/></root>",
      "<root><Game StartTime=\"1520000000\">",
      "<other><Game StartTime=\"1520000000\"/></other>",
  };
  for (const auto& doc : documents) {
    at(std::nullopt);
    fx.host->storage().write(engine::BaseDir::Documents, "events.xml", doc);
    visit();
    EXPECT_EQ(shown(), list("Default")) << doc;
  }
  // A good programme for today is put back, so from here the server time is the one thing that can
  // fail. "12x" shows that leading digits are not enough.
  at(local(3, 2, 20, 5));
  for (const char* server : {"", "later", "12x"}) {
    fx.game->serverTime = server;
    visit();
    EXPECT_EQ(shown(), list("Default")) << server;
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, ClosedDoorsIn, ::testing::ValuesIn(kRegions),
                         [](const auto& info) { return std::string(info.param.code); });

TEST(ClosedDoors, TheLinesAreTheTablesBytesWithTheTimeAndDate) {
  for (const char* region : {"IL", "AR"}) {
    menutest::MenuHost fx(region);
    fx.host->device().setTimeZone(region == std::string("IL") ? "Asia/Jerusalem" : "America/Argentina/Buenos_Aires");
    fx.game->serverTime = std::to_string(localEpoch(fx.host->device(), 2018, 3, 2, 10, 0));
    fx.host->storage().write(engine::BaseDir::Documents, "events.xml",
                             "<root><Game StartTime=\"" + std::to_string(localEpoch(fx.host->device(), 2018, 3, 5, 17, 0)) +
                                 "\"/></root>");
    auto scene = fx.route("scenes/closedDoors");
    auto lines = menutest::MenuHost::textsOf(*menutest::MenuHost::named(*scene->view, "SMART_CLOSED_DOORS"));
    // The expected lines are spelled out here instead of being read through line(), so an error in
    // reading the table cannot cancel itself out on both sides.
    if (region == std::string("IL"))
      EXPECT_EQ(lines, (Lines{"המשחק הבא", "בתאריך: 05/03/18", "בשעה: 17:00"}));
    else
      EXPECT_EQ(lines, (Lines{"Pro\xcc\x81ximo programa", "05/03/18", "17:00"}));  // decomposed ó kept
  }
}

// Same boxes means the same group object: the pointer from the first visit is kept and compared
// after the second.
TEST(ClosedDoors, TheDefaultTwiceKeepsItsBoxesAndEveryOtherVisitRebuildsThemOnce) {
  menutest::MenuHost fx;
  engine::LogCapture log;
  fx.game->serverTime = "1520000000";
  auto scene = fx.route("scenes/closedDoors");
  EXPECT_TRUE(log.contains("analytics: VORELLO GAME> Got Closed Doors"));
  auto first = menutest::MenuHost::named(*scene->view, "SMART_CLOSED_DOORS");
  ASSERT_TRUE(first);
  fx.route("scenes/newMainMenu");
  fx.route("scenes/closedDoors");
  EXPECT_EQ(menutest::MenuHost::named(*scene->view, "SMART_CLOSED_DOORS"), first);

  // This start is 900000 s after the server time, ten days and ten hours, so it lands on the Date
  // list in whichever zone the device has.
  fx.host->storage().write(engine::BaseDir::Documents, "events.xml", "<root><Game StartTime=\"1520900000\"/></root>");
  // The first round replaces the default's boxes, the second replaces boxes that already carry a
  // date; a rebuild that forgot the old group would count two.
  for (int i = 0; i < 2; ++i) {
    fx.route("scenes/newMainMenu");
    fx.route("scenes/closedDoors");
    int groups = 0;
    for (const auto& c : scene->view->children())
      if (auto g = std::dynamic_pointer_cast<engine::Group>(c); g && g->name == "SMART_CLOSED_DOORS") ++groups;
    EXPECT_EQ(groups, 1);
    auto boxes = menutest::MenuHost::named(*scene->view, "SMART_CLOSED_DOORS");
    auto lines = menutest::MenuHost::textsOf(*boxes);
    // The date and the time once each.
    EXPECT_EQ(lines[1].size(), fx.S().line("SMART_CLOSED_DOORS", "Date", 2).size() + 8) << lines[1];
    // The tails have fixed lengths, 8 bytes for dd/mm/yy and 5 for hh:mm. If the second round
    // added to text already extended by the first, the lines would be 16 and 10 bytes longer.
    EXPECT_EQ(lines[2].size(), fx.S().line("SMART_CLOSED_DOORS", "Date", 3).size() + 5) << lines[2];
    // Three boxes of one width, 1.1 times the widest text.
    double widest = 0;
    for (const auto& t : menutest::MenuHost::texts(*boxes)) widest = std::max(widest, t->width());
    int rects = 0;
    for (const auto& c : boxes->children())
      if (auto r = std::dynamic_pointer_cast<engine::Rect>(c)) {
        ++rects;
        EXPECT_DOUBLE_EQ(r->width, widest * 1.1);
        EXPECT_EQ(r->height, 110);
      }
    EXPECT_EQ(rects, 3);
  }
}

TEST(ClosedDoors, BackStopsTheGameAndSlidesToTheMainMenuAndACancelledTouchOnlyRestoresTheButton) {
  menutest::MenuHost fx;
  // The state starts as a running game, so the change to the menu state after the tap can be seen.
  fx.G().appState = game::APP_STATE_GAME;
  auto scene = fx.route("scenes/closedDoors");
  auto back = menutest::MenuHost::tagged(*scene->view, "back");
  ASSERT_TRUE(back);
  fx.press(*back);
  EXPECT_EQ(back->xScale, 0.9);
  EXPECT_EQ(back->alpha, 0.5);
  EXPECT_EQ(fx.display().focus(), back.get());
  // The touch is still down from press(), and cancelling it must end the press without acting as a
  // release: the look returns and the screen stays.
  fx.display().cancelTouch();
  EXPECT_EQ(back->xScale, 1);
  EXPECT_EQ(back->alpha, 1);
  EXPECT_EQ(fx.display().focus(), nullptr);
  EXPECT_EQ(fx.current(), "scenes/closedDoors");

  fx.tap(*back);
  EXPECT_EQ(fx.G().appState, game::APP_STATE_MENU);
  EXPECT_EQ(fx.game->quits, 1);
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
}

}  // namespace
