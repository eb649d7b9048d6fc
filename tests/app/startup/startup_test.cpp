// The release start-up end to end against the local stack: the launcher's
// signed bootstrap download with its retries, clock fix and alert; the
// region; the package update with its verification, ABI check and
// all-or-nothing install; the module start's failure alert.
#include <gtest/gtest.h>

#include <zip.h>

#include <functional>

#include "engine/archive.hpp"
#include "engine/device.hpp"
#include "engine/objectstore.hpp"
#include "engine/verified_fetch.hpp"
#include "game/modules/gameManager.hpp"
#include "splash.hpp"
#include "startup_fixture.hpp"

using namespace startup_test;

namespace {

// Runs the whole start on virtual time, from the bootstrap download to the main menu or an alert,
// and compares what was logged, stored and shown. These lines are the expected order of a first
// start in the IL region; `inOrder` allows others between them. Tests of the download and the
// packages go through `start`, while the region tests launch the bootstrap themselves and stop
// once versioning begins or an alert is up. Settings and faults have to be in place before the
// launch, and clock changes have to follow `makeApp`, which resets the offset to zero.
const char* const kStartLines[] = {
    "===================================", "FIRST_FILE_URL = Globals_v1.0.so", "SUCCESS", "MOVING ON....",
    "FILL_PROGRESS_BAR 1", "FILL_PROGRESS_BAR 2", "_countryCode = IL", "IL", "FILL_PROGRESS_BAR 3",
    "CONTINUE_AFTER_REGION_IS_SET()", "IS_DEBUG = false", "INITIATE_VERSIONING()",
    "RESOURCES_ZIP_NAME = RESOURCES_IL_v0.2.zip", "FILL_PROGRESS_BAR 4", "START_APP()", "START_APP_AFTER_SPLASH()",
    "FILL_PROGRESS_BAR 5", "GO_TO_FIRST_SCENE()", "GETTING RID OF SPLASH ITEMS", "STARTING FIRST SCENE:"};

// Whether `lines` holds `wanted` in this order (other lines between).
bool inOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  // `at` is the next wanted line and moves on only at a match. For wanted A, B the lines A, C, B
  // take it to 2 and give true; B, A leave it at 1 and give false. An empty `wanted` is always
  // found.
  std::size_t at = 0;
  for (const auto& l : lines)
    if (at < wanted.size() && l == wanted[at]) ++at;
  return at == wanted.size();
}

}  // namespace

TEST_F(StartupFixture, AFirstStartInstallsBothPackagesAndASecondFetchesOnlyTheBootstrap) {
  makeApp();
  // The stale copy must not be used in place of a download; the comparison with the bucket's
  // object below shows it was replaced.
  spit(docs() / "Globals_v1.0.so", "a copy an earlier start left");
  start();
  ASSERT_TRUE(menuShown()) << "alerts: " << ui().alerts().size();
  EXPECT_TRUE(inOrder(logs.lines(), {std::begin(kStartLines), std::end(kStartLines)}));
  EXPECT_EQ(slurp(docs() / "Globals_v1.0.so"), slurp(bucket() / "Globals_v1.0.so"));
  EXPECT_EQ(slurp(docs() / "RESOURCES_VERSION.txt"), "IL_v0.2");
  EXPECT_EQ(slurp(docs() / "CODE_VERSION.txt"), "v0.2");
  for (const char* gone : {"RESOURCES_IL_v0.2.zip", "CODE_v0.2.zip", ".RESOURCES_IL_v0.2.zip.extracting"})
    EXPECT_FALSE(fs::exists(docs() / gone)) << gone;
  for (const char* there : {"pics/Strings.so", "modules/gameManager.so", "scenes/newMainMenu.so", "textScreen.so"})
    EXPECT_TRUE(fs::exists(docs() / there)) << there;
  EXPECT_EQ(G().SPLASH_GROUP_and_TRANS, nullptr);
  EXPECT_EQ(G().ROOT_DIR, engine::BaseDir::Documents);
  EXPECT_EQ(G().ROOT_PATH, "");
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'RESOURCES' )"), 1);
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'CODE' )"), 1);

  // The documents folder is carried over and the logs are cleared. One SUCCESS is the bootstrap,
  // fetched at each start, while the matching version files spare both packages.
  restart();
  ASSERT_TRUE(menuShown());
  EXPECT_EQ(count("SUCCESS"), 1);
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'RESOURCES' )"), 0);
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'CODE' )"), 0);
  EXPECT_TRUE(inOrder(logs.lines(), {"FILL_PROGRESS_BAR 4", "START_APP()"}));
}

TEST_F(StartupFixture, TheSplashFillsItsBarInFifthsAndGoesWhole) {
  makeApp();
  auto& display = app->host->display();
  app::Splash splash(display, app->host->transitions());
  const auto& area = display.visibleArea();
  auto bar = splash.fillBar();
  ASSERT_TRUE(bar);
  EXPECT_DOUBLE_EQ(splash.fullWidth(), 540 - 35);
  EXPECT_DOUBLE_EQ(bar->height, 90 - 35);
  EXPECT_DOUBLE_EQ(bar->x, 270 + 20);
  EXPECT_DOUBLE_EQ(bar->y, area.bottom - 60 - 10);
  EXPECT_EQ(bar->width, 0);
  // Five steps fill the bar and the sixth must not overfill it: with a full width of 505, step 1
  // gives 101, and steps 5 and 6 both give 505.
  for (int step = 1; step <= 6; ++step) {
    splash.FILL_PROGRESS_BAR();
    EXPECT_DOUBLE_EQ(bar->width, splash.fullWidth() / 5 * std::min(step, 5)) << step;
  }
  EXPECT_EQ(app->host->transitions().count(), 1u) << "the spinner turns";
  splash.REMOVE_SPLASH();
  EXPECT_EQ(app->host->transitions().count(), 0u);
  EXPECT_EQ(splash.group(), nullptr);
  splash.FILL_PROGRESS_BAR();  // after the splash has gone: nothing
  EXPECT_EQ(splash.fillWidth(), 0);
}

TEST_F(StartupFixture, ADeviceClockTwentyMinutesFastIsFixedFromTheServiceDateAndPutBack) {
  makeApp();
  // The offset is 1,200,000 ms and has to be set after `makeApp`, which puts it back to zero.
  loop().setDeviceClockOffsetMs(20 * 60'000);
  start();
  ASSERT_TRUE(menuShown());
  EXPECT_GE(count("RequestTimeTooSkewed"), 1);
  EXPECT_GE(count("REPLACING!!! = " + std::to_string(server->now())), 1);
  // The device clock is still twenty minutes fast here; equality means the correction made for the
  // downloads no longer applies to signing.
  EXPECT_EQ(app->host->objectStore().signingTime(), loop().deviceEpochSeconds());
}

TEST_F(StartupFixture, WithoutNetworkFourFailuresBringTheAlertWhoseRetryFailsOnceMore) {
  auto s = settings();
  s.set("storage.endpoint", "http://127.0.0.1:1");
  makeApp(s);
  start();
  expectUpdateFailedAlert();
  // Four failures use up the attempts, and the alert comes when none is left.
  EXPECT_EQ(count("event.error"), 4);
  EXPECT_EQ(app->host->launcher()->attemptsLeft(), 0);
  ASSERT_TRUE(ui().pressAlertButton(1));
  // The retry does not refill the attempts, so a single further failure, the fifth, brings the
  // alert back. Waiting for both conditions matters, as the failure may be logged before the alert
  // is up.
  loop().runUntil([&] { return count("event.error") == 5 && alertUp(); }, 60'000);
  expectUpdateFailedAlert();
  EXPECT_EQ(count("event.error"), 5);
  ASSERT_TRUE(ui().pressAlertButton(2));
  loop().settle();
  EXPECT_TRUE(app->host->device().exitRequested());
  // The region is set by the bootstrap, so an empty one shows that its code did not run.
  EXPECT_EQ(G().REGION, "") << "the bootstrap never ran";
}

TEST_F(StartupFixture, ASkewThenThreeFailuresBringTheAlert) {
  makeApp();
  loop().setDeviceClockOffsetMs(20 * 60'000);
  // The skewed clock costs one attempt and this fault three more, which together make the four
  // that lead to the alert.
  server->setBucketFault("Globals_v1.0.so", {3, 0, "", -1, ""});
  start();
  expectUpdateFailedAlert();
  EXPECT_EQ(count("RequestTimeTooSkewed"), 1);
  EXPECT_EQ(count("event.error"), 3);
}

TEST_F(StartupFixture, AClockThatStaysSkewedEndsInTheAlertInsteadOfLoopingForEver) {
  makeApp();
  // The signature request is answered with a skew error whatever time it is signed with, so
  // correcting the clock cannot help and the start has to give up.
  server->setBucketFault("Globals_v1.0.so.sig", {0, 0, "RequestTimeTooSkewed", -1, ""});
  start();
  expectUpdateFailedAlert();
  // This is a ceiling of 12, not an exact count; the point is that the retries end.
  EXPECT_LE(count("RequestTimeTooSkewed"), 4 * 3);
}

TEST_F(StartupFixture, ABootstrapThatFailsItsCheckIsNeverRun) {
  struct Case {
    const char* what;
    std::function<void()> tamper;
  };
  const std::vector<Case> cases = {
      {"a flipped byte", [&] {
         std::string b = slurp(bucket() / "Globals_v1.0.so");
         b[b.size() / 2] ^= 0x20;
         spit(bucket() / "Globals_v1.0.so", b);
       }},
      {"the signature of another object", [&] { server->setBucketFault("Globals_v1.0.so.sig", {0, 0, "", -1, "CODE_v0.2.zip.sig"}); }},
      {"an older publication than one already run",
       [&] { spit(docs() / engine::kPublicationsFile, R"({"Globals_v1.0.so": 101})"); }},
      {"signed by another key", [&] {
         // The object name and hash are right and publication 200 is newer than the build's 100,
         // so the foreign key is the one reason left to refuse it.
         auto other = engine::generateSigningKey();
         spit(bucket() / "Globals_v1.0.so.sig",
              *engine::signStatement({"Globals_v1.0.so", *engine::sha256FileHex(bucket() / "Globals_v1.0.so"), 200},
                                     other->privateKeyHex));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startTampered(c.tamper);
    expectUpdateFailedAlert();
    // A failed check is retried like a failed download, so four are logged before the alert.
    EXPECT_EQ(count("event.error"), 4);
    EXPECT_EQ(G().REGION, "");
    EXPECT_FALSE(fs::exists(docs() / "Globals_v1.0.so"));
    // Neither the final name nor the temporary one may remain, or an unchecked bootstrap would
    // stay on disk.
    EXPECT_FALSE(fs::exists(docs() / "Globals_v1.0.so.unverified"));
  }
}

// --- regions ---

TEST_F(StartupFixture, TheCountryGivesTheRegionAndItsSettings) {
  struct Case {
    std::optional<std::string> country;  // of the geolocation reply; none: no countryCode
    std::string locale;
    std::string region;
    std::string resources;
    bool privacyPage;
  };
  // In the last row the reply has no country, so the device's locale country, BR, decides instead.
  const std::vector<Case> cases = {
      {"UY", "", "AR", "AR_v2.9", true}, {"US", "", "BR", "BR_v0.8", true}, {"CO", "", "MX", "MX_v0.8", true},
      {"IL", "", "IL", "IL_v0.2", false}, {std::nullopt, "BR", "BR", "BR_v0.8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.country.value_or("(none)"));
    server->setGeoCountry(c.country);
    auto s = settings();
    s.set("device.localeCountry", c.locale);
    s.set("regions.AR.privacyLink", "https://pages.example.test/privacy-ar");
    s.set("regions.BR.privacyLink", "https://pages.example.test/privacy-br");
    s.set("regions.AR.termsLink", "https://pages.example.test/terms-ar");
    // Dropping the app first keeps `makeApp` from carrying the documents over, so each country
    // begins without installed versions.
    app.reset();
    makeApp(s);
    logs.clear();
    app->host->runBootstrap();
    loop().runUntil([&] { return logs.contains("INITIATE_VERSIONING()") || alertUp(); }, 60'000);
    EXPECT_EQ(G().REGION, c.region);
    EXPECT_EQ(G().RESOURCES_VERSION, c.resources);
    EXPECT_EQ(G().PP_Link.has_value(), c.privacyPage);
    // The settings hold no MX entry. That region takes its host name from IL and its two links
    // from AR, as the checks below confirm.
    EXPECT_EQ(G().hostName, c.region == "MX" ? s.getString("regions.IL.hostName") : server->baseUrl());
    if (c.region == "MX") {
      EXPECT_EQ(G().TERMS_and_CONDITIONS_Link, "https://pages.example.test/terms-ar");
      EXPECT_EQ(G().PP_Link, "https://pages.example.test/privacy-ar");
    }
    EXPECT_EQ(G().Regions.size(), 4u);
    EXPECT_TRUE(inOrder(logs.lines(), {"FILL_PROGRESS_BAR 1", "FILL_PROGRESS_BAR 2", "FILL_PROGRESS_BAR 3"}));
    EXPECT_FALSE(alertUp());
  }
}

TEST_F(StartupFixture, ACountryNoRegionServesGetsTheAlertAndNothingElse) {
  const std::string text =
      "TONAVOX no está disponible en tu país. Estamos sumando constantemente nuevos países. Por favor vuelve pronto "
      "y revisa si tu país ha sido agregado.\n        O TONAVOX não está disponível no seu país. Estamos "
      "constantemente adicionando novos países. Volte em breve e verifique se seu país foi adicionado. ";
  struct Case {
    std::optional<std::string> country;
    std::string locale;
    bool serviceDown;
    std::string shown;  // what the text ends in
  };
  // Country codes match by exact case, so "il" is refused although "IL" is served. With neither a
  // reply nor a locale country, the text ends in "nil".
  const std::vector<Case> cases = {
      {"ES", "", false, "ES"},
      {"il", "", false, "il"},
      {std::nullopt, "", false, "nil"},
      {"IL", "", true, "nil"},   // the service unreachable and no locale country
      {"IL", "FR", true, "FR"},  // the service unreachable: the locale's country
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    server->setGeoCountry(c.country);
    auto s = settings();
    s.set("device.localeCountry", c.locale);
    if (c.serviceDown) s.set("geo.url", "http://127.0.0.1:1");
    app.reset();
    makeApp(s);
    logs.clear();
    app->host->runBootstrap();
    // Reaching versioning also ends the wait, so a country wrongly accepted fails the checks at
    // once instead of running to the time limit.
    loop().runUntil([&] { return alertUp() || logs.contains("INITIATE_VERSIONING()"); }, 60'000);
    auto alerts = ui().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "OH NO!");
    EXPECT_EQ(alerts[0].message, text + c.shown);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Exit"});
    // This is the text "nil", set by a bootstrap that ran and found no region, unlike the empty
    // string left when it did not run.
    EXPECT_EQ(G().REGION, "nil");
    EXPECT_FALSE(logs.contains("FILL_PROGRESS_BAR 3"));
    EXPECT_FALSE(logs.contains("INITIATE_VERSIONING()"));
    ASSERT_TRUE(ui().pressAlertButton(1));
    loop().settle();
    EXPECT_TRUE(app->host->device().exitRequested());
  }
}
