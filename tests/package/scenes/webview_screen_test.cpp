// The web page screen: the visit's address or the region's terms page, the
// spinner and the fade-in, the version line, the "Error!" alert against a
// server that fails, the terms page of the local stack, and the back button.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/devserver.hpp"
#include "engine/fake_http.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "game/params.hpp"
#include "menu_host.hpp"
#include "support/raw_http_server.hpp"

namespace {

using menutest::MenuHost;

constexpr const char* kPath = "scenes/webviewScreen";

// Routes to the screen with a 400 ms slide and advances 450 ms, so the transition is over before a
// test looks at anything. The returned scene is the one the router holds for the path, so two
// visits can be compared by pointer.
std::shared_ptr<engine::Scene> visit(MenuHost& fx, std::optional<std::string> url) {
  engine::SceneOptions o;
  o.effect = "fromBottom";
  o.time = 400;
  // Without an address the parameter is left unset, not set to an empty text; the tests rely on
  // this to reach the TERMS_and_CONDITIONS_Link case.
  if (url) game::params::url.set(o.params, *url);
  fx.G().SceneRouter->gotoScene(kPath, o);
  fx.loop().advance(450);
  return fx.G().SceneRouter->getScene(kPath);
}

// Web views are children of the native layer, not of the scene's view, so a search of the scene
// would miss them. An empty result after leaving shows that the visit's view was taken down.
std::vector<std::shared_ptr<engine::WebView>> webViews(MenuHost& fx) {
  std::vector<std::shared_ptr<engine::WebView>> out;
  for (const auto& c : fx.ui().nativeLayer().children())
    if (auto w = std::dynamic_pointer_cast<engine::WebView>(c)) out.push_back(w);
  return out;
}

// Looks at direct children only and gives null when no image path ends in spinner.png, so the
// result also serves as a yes or no.
std::shared_ptr<engine::DisplayObject> spinner(const engine::Scene& s) {
  for (const auto& c : s.view->children())
    if (auto img = std::dynamic_pointer_cast<engine::Image>(c); img && img->path.ends_with("spinner.png")) return img;
  return nullptr;
}

// The newest request's address on the fake backend.
std::string lastRequested(MenuHost& fx) {
  const auto& ex = fx.host->fakeHttp()->exchanges();
  // back() on an empty list is undefined, hence the empty text when nothing has been requested.
  return ex.empty() ? std::string() : ex.back().request.url;
}

TEST(WebviewScreen, AVisitOpensItsAddressAndALaterVisitWithoutOneTheTermsLink) {
  MenuHost fx;
  auto screen = visit(fx, "http://pages.test/about");
  EXPECT_EQ(lastRequested(fx), "http://pages.test/about");
  ASSERT_EQ(webViews(fx).size(), 1u);
  auto web = webViews(fx)[0];
  EXPECT_EQ(web->alpha, 0);  // invisible until loaded
  ASSERT_TRUE(spinner(*screen));

  const auto id = fx.host->fakeHttp()->exchanges().back().id;
  fx.host->fakeHttp()->reply(id, 200, "<p>about us</p>", {{"content-type", "text/html"}});
  // settle() delivers the reply, which starts the fade. 150 ms later alpha must lie strictly
  // between 0 and 1, and at 150 + 200 = 350 ms it must be exactly 1.
  fx.loop().settle();
  fx.loop().advance(150);
  EXPECT_GT(web->alpha, 0);
  EXPECT_LT(web->alpha, 1);
  fx.loop().advance(200);
  EXPECT_EQ(web->alpha, 1);
  EXPECT_EQ(web->pageText(), "about us");
  EXPECT_TRUE(fx.ui().alerts().empty());

  // Leaving removes the visit's web view and spinner.
  fx.route("scenes/newMainMenu");
  EXPECT_TRUE(webViews(fx).empty());
  EXPECT_FALSE(spinner(*screen));

  // The scene object outlives the visit while its web view does not. The second visit passes no
  // address, so the first one's must not linger in the kept scene.
  EXPECT_EQ(visit(fx, std::nullopt), screen);  // built once
  EXPECT_EQ(lastRequested(fx), "http://terms.test/IL");
  EXPECT_EQ(webViews(fx).size(), 1u);
}

TEST(WebviewScreen, TheWebViewFillsTheSpaceBetweenTheBarAndTheFooter) {
  MenuHost fx;
  auto screen = visit(fx, "http://pages.test/");
  auto web = webViews(fx).at(0);
  auto bounds = web->contentBounds();
  // The bar shows half of its 400 units.
  EXPECT_NEAR(bounds.yMin, fx.G()._Actual_Top + 200, 1);
  // Only a range is fixed here: the lower edge ends above the screen's bottom, but by less than
  // 400 units.
  EXPECT_GT(bounds.yMax, fx.G()._Actual_Bottom - 400);
  EXPECT_LT(bounds.yMax, fx.G()._Actual_Bottom);
  EXPECT_NEAR(bounds.width(), fx.G()._Actual_W, 1);
}

TEST(WebviewScreen, WithNeitherAnAddressNorATermsLinkNothingIsRequestedAndTheSpinnerTurns) {
  MenuHost fx;
  // Must be set before the visit, which would otherwise request the link.
  fx.G().TERMS_and_CONDITIONS_Link = "";
  auto screen = visit(fx, std::nullopt);
  EXPECT_TRUE(fx.host->fakeHttp()->exchanges().empty());
  auto spin = spinner(*screen);
  ASSERT_TRUE(spin);
  fx.loop().advance(300);
  const double half = spin->rotation;
  EXPECT_GT(half, 0);
  EXPECT_EQ(webViews(fx).at(0)->alpha, 0);
}

TEST(WebviewScreen, TheVersionLineNamesEachItemWithAColonItsValueAndABlank) {
  struct Case {
    std::string app, code, resources;
    std::string line;
  };
  // The second case leaves all three values empty, and each item then shows its own fallback text.
  // Every case gets a new host, so its screen is built after the versions are set.
  for (const Case& c : {Case{"v1.0", "v0.2", "IL_v0.2", "App:v1.0 C:v0.2 R:IL_v0.2 "},
                        Case{"", "", "", "App:<v1.4 C:<v4.0 R:Unknown Region "}}) {
    MenuHost fx;
    fx.G().APP_VERSION = c.app;
    fx.G().CODE_VERSION = c.code;
    fx.G().RESOURCES_VERSION = c.resources;
    auto screen = visit(fx, std::nullopt);
    // Compares the whole list: the view holds exactly one text, and its trailing blank counts.
    EXPECT_EQ(MenuHost::textsOf(*screen->view), std::vector<std::string>{c.line});
    auto text = MenuHost::texts(*screen->view).at(0);
    EXPECT_EQ(text->fontSize, 25);
    EXPECT_EQ(text->fill, (engine::Color{0, 0, 0, 1}));
    auto b = text->contentBounds();
    EXPECT_NEAR(b.xMin, fx.G()._Actual_Left + 50, 0.01);
    EXPECT_NEAR(b.yMax, fx.G()._Actual_Bottom - 10, 0.01);
  }
}

TEST(WebviewScreen, ARequestThatFailsRaisesTheErrorAlertAndTheBackButtonStillLeaves) {
  // A local server that reads each request and hangs up without a reply.
  testsupport::RawHttpServer server([](const testsupport::RawHttpServer::Request&) { return std::nullopt; });
  MenuHost fx("IL", menutest::menuSettings(), engine::HttpBackend::Curl);
  fx.G().TERMS_and_CONDITIONS_Link = server.url("/terms/IL");
  auto screen = visit(fx, std::nullopt);
  // The transfer runs over a real socket, so the test waits on a condition instead of advancing a
  // fixed time. If the limit passes first, the size check below fails.
  fx.loop().runUntil([&] { return !fx.ui().alerts().empty(); }, 5000);
  auto alerts = fx.ui().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Error!");
  EXPECT_FALSE(alerts[0].message.empty());
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
  // Buttons count from 1, so this is "OK".
  ASSERT_TRUE(fx.ui().pressAlertButton(1));
  fx.loop().settle();
  // Dismissing the alert does not reveal the page: it stays invisible and the spinner remains.
  EXPECT_EQ(webViews(fx).at(0)->alpha, 0);
  EXPECT_TRUE(spinner(*screen));

  auto back = MenuHost::tagged(*screen->view, "back");
  ASSERT_TRUE(back);
  // Pressing only dims the button to 0.5; the route to the menu is checked after the release.
  fx.press(*back);
  EXPECT_EQ(back->alpha, 0.5);
  fx.release(*back);
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
  EXPECT_EQ(fx.game->quits, 1);
  EXPECT_EQ(fx.G().appState, game::APP_STATE_MENU);
  EXPECT_TRUE(webViews(fx).empty());
}

TEST(WebviewScreen, ShowsTheRegionsTermsPageOfTheLocalStack) {
  devserver::DevServer server(devserver::Options{});
  std::string why;
  ASSERT_TRUE(server.start(&why)) << why;
  for (const auto& [region, heading] : {std::pair{"IL", "תקנון המשחק"}, std::pair{"AR", "Términos y condiciones"}}) {
    MenuHost fx(region, menutest::menuSettings(), engine::HttpBackend::Curl);
    fx.G().TERMS_and_CONDITIONS_Link = server.baseUrl() + "/terms/" + region;
    visit(fx, std::nullopt);
    auto web = webViews(fx).at(0);
    fx.loop().runUntil([&] { return !web->pageText().empty(); }, 5000);
    // The text arrives before the fade is done, so another 350 ms must pass before alpha is 1.
    fx.loop().advance(350);
    // rfind with position 0 can match only at the start, so 0 means the page begins with the
    // heading; otherwise it gives npos.
    EXPECT_EQ(web->pageText().rfind(heading, 0), 0u) << web->pageText();
    EXPECT_EQ(web->alpha, 1);
    EXPECT_TRUE(fx.ui().alerts().empty());
  }
  // Each host is local to the loop body, so both are gone before the server they talked to stops.
  server.stop();
}

}  // namespace
