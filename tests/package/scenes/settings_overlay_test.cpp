// The user settings overlay over the main menu: the unsaved-changes and
// sign-out alerts, the update with its refusal, the return key, the text
// fields that go with every hide, the remembered callback, and the regions
// whose string table has no title.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "game/menu.hpp"
#include "game/params.hpp"
#include "menu_host.hpp"

namespace {

using menutest::MenuHost;

constexpr const char* kOverlay = "scenes/FacebookSignin_Overlay";

struct Overlay : ::testing::Test {
  engine::LogCapture log;
  MenuHost fx;

  // The user has an e-mail but no phone, so the tests start with one filled and one empty field.
  // The sign-in comes before the menu is routed, so the menu is shown for a signed-in user.
  void SetUp() override {
    fx.user->signIn("10000000000000001", "Ana");
    fx.user->USER_INFO.email = "ana@example.com";
    fx.route("scenes/newMainMenu");
  }

  // Opens the overlay as the menu's settings icon does, with an optional
  // callback, and lets the fade end.
  std::shared_ptr<engine::Scene> open(std::function<void()> callback = {}) {
    engine::SceneOptions o;
    o.effect = "fade";
    o.time = 400;
    o.isModal = true;
    // Set only when given, so that a later showing without one can prove that the earlier callback
    // is remembered.
    if (callback) game::params::callback.set(o.params, callback);
    fx.G().SceneRouter->showOverlay(kOverlay, o);
    // 50 ms more than the fade, so the overlay is fully shown when the test goes on.
    fx.loop().advance(450);
    return fx.G().SceneRouter->getScene(kOverlay);
  }
  // With no overlay the name is an empty optional, which compares unequal, so the answer is false.
  bool isOpen() { return fx.G().SceneRouter->getSceneName("overlay") == std::optional<std::string>(kOverlay); }

  // The text fields live in the native layer and not in the overlay's view, so they are searched
  // for there. Their order is that of the layer's children: the phone first, then the e-mail.
  std::vector<std::shared_ptr<engine::TextField>> fields() {
    std::vector<std::shared_ptr<engine::TextField>> out;
    for (const auto& c : fx.ui().nativeLayer().children())
      if (auto f = std::dynamic_pointer_cast<engine::TextField>(c)) out.push_back(f);
    return out;
  }
  // Throws when no field is present, so call it only while the overlay is open.
  std::shared_ptr<engine::TextField> phone() { return fields().at(0); }
  std::shared_ptr<engine::TextField> email() { return fields().at(1); }
  void type(const std::shared_ptr<engine::TextField>& f, const std::string& text) {
    fx.ui().setKeyboardFocus(f.get());
    fx.ui().typeText(text);
    fx.loop().settle();
  }

  // The overlay's controls by tag; "settings" tags the icon, then cancel.
  std::vector<std::shared_ptr<engine::DisplayObject>> controls(const std::string& tag) {
    // Stays empty when the overlay's scene or its view does not exist. Only direct children of the
    // view are looked at.
    std::vector<std::shared_ptr<engine::DisplayObject>> out;
    if (auto s = fx.G().SceneRouter->getScene(kOverlay); s && s->view)
      for (const auto& c : s->view->children())
        if (c->tag == engine::Tag(tag)) out.push_back(c);
    return out;
  }
  void tap(const std::string& tag, std::size_t which = 0) {
    auto all = controls(tag);
    // A failed assertion here ends only this helper, and the calling test runs on.
    ASSERT_GT(all.size(), which) << tag;
    fx.tap(*all[which]);
    fx.loop().settle();
  }
  // An empty string means that no alert is up.
  std::string alertTitle() {
    auto a = fx.ui().alerts();
    return a.empty() ? std::string() : a[0].title;
  }
  // Buttons count from 1, as in the string table's btn1 and btn2. The 450 ms at the end let a fade
  // started by the button finish, so isOpen can be asked straight afterwards.
  void press(int button) {
    ASSERT_TRUE(fx.ui().pressAlertButton(button));
    fx.loop().settle();
    fx.loop().advance(450);
  }
};

TEST_F(Overlay, OpensWithTheRecordsTextsAndThePlaceholders) {
  open();
  ASSERT_EQ(fields().size(), 2u);
  EXPECT_EQ(phone()->text(), "");
  EXPECT_EQ(phone()->inputType(), "phone");
  EXPECT_EQ(phone()->placeholder(), fx.S().text("Text_Fields_Placeholders", "phone"));
  EXPECT_EQ(email()->text(), "ana@example.com");
  EXPECT_EQ(email()->align(), "right");
  EXPECT_FALSE(email()->hasBackground());
  EXPECT_EQ(controls("settings").size(), 2u);  // the icon and cancel
  EXPECT_EQ(controls("done").size(), 1u);
  EXPECT_EQ(controls("logout").size(), 1u);
  // The title is the one text in the view, because the fields and their placeholders belong to the
  // native layer.
  EXPECT_EQ(MenuHost::textsOf(*fx.G().SceneRouter->getScene(kOverlay)->view),
            std::vector<std::string>{fx.S().text("FACEBOOK_OVERLAY", "Title")});
}

TEST_F(Overlay, TheProfilePictureIsTheUsersFileMaskedRoundOrNothing) {
  // The mask tells the profile picture from the overlay's other images, so counting masked images
  // counts profile pictures.
  auto masked = [&] {
    int n = 0;
    for (const auto& c : fx.G().SceneRouter->getScene(kOverlay)->view->children())
      if (auto img = std::dynamic_pointer_cast<engine::Image>(c); img && img->mask) ++n;
    return n;
  };
  open();
  EXPECT_EQ(masked(), 0);  // no file: the frame stays empty
  fx.G().SceneRouter->hideOverlay(true, "fade", 400);
  fx.loop().advance(450);

  const auto picture = std::filesystem::path(APP_RESOURCES_DIR) / "LOGO_Zelvo.png";
  // The picture is found by the user's id, the same one that SetUp signs in with, followed by
  // .jpg.
  fx.install(picture, "../tmp/10000000000000001.jpg");
  open();
  EXPECT_EQ(masked(), 1);
  fx.G().SceneRouter->hideOverlay(true, "fade", 400);
  fx.loop().advance(450);

  // An id that is not a plain token names no file.
  fx.user->USER_INFO.fbID = "../tmp/10000000000000001";
  // The file installed above is still there, so the frame stays empty because of the id and not
  // for want of a picture.
  open();
  EXPECT_EQ(masked(), 0);
}

TEST_F(Overlay, UnchangedFieldsCloseAtOnceFromCancelTheIconAndDone) {
  struct Case {
    const char* what;
    std::string tag;
    std::size_t which;
    std::string phoneText, emailText;
  };
  // What counts is whether the texts differ from the record, not whether a field was touched:
  // setting the same texts again is no change, and an empty phone field equals a record without a
  // phone.
  for (const Case& c : {Case{"cancel, nothing typed", "settings", 1, "", "ana@example.com"},
                        Case{"icon, the stored texts typed again", "settings", 0, "", "ana@example.com"},
                        Case{"done, nothing typed", "done", 0, "", "ana@example.com"}}) {
    // Each case closes the overlay, so the next one needs a new showing.
    open();
    phone()->setText(c.phoneText);
    email()->setText(c.emailText);
    tap(c.tag, c.which);
    EXPECT_TRUE(fx.ui().alerts().empty()) << c.what;
    EXPECT_FALSE(isOpen()) << c.what;
    EXPECT_TRUE(fx.user->updates.empty()) << c.what;
  }
}

TEST_F(Overlay, ChangedFieldsAskBeforeClosingAndTheSecondButtonKeepsTheTypedTexts) {
  open();
  type(phone(), "0501234567");
  tap("settings", 1);  // cancel
  EXPECT_EQ(alertTitle(), fx.S().text("Info_Not_Saved_Msg", "title"));
  EXPECT_EQ(fx.ui().alerts()[0].buttons, (std::vector<std::string>{fx.S().text("Info_Not_Saved_Msg", "btn1"),
                                                                   fx.S().text("Info_Not_Saved_Msg", "btn2")}));
  press(2);
  EXPECT_TRUE(isOpen());
  EXPECT_EQ(phone()->text(), "0501234567");

  // The icon asks the same; the first button closes without saving.
  tap("settings", 0);
  EXPECT_EQ(alertTitle(), fx.S().text("Info_Not_Saved_Msg", "title"));
  press(1);
  EXPECT_FALSE(isOpen());
  EXPECT_TRUE(fx.user->updates.empty());
  // The discarded text must not have reached the record in memory either.
  EXPECT_FALSE(fx.user->USER_INFO.phone);

  // A cleared e-mail counts as changed too.
  open();
  // The record holds an address, so an empty field differs from it.
  email()->setText("");
  tap("settings", 1);
  EXPECT_EQ(alertTitle(), fx.S().text("Info_Not_Saved_Msg", "title"));
}

TEST_F(Overlay, DoneSendsTheTypedTextsAndARefusalKeepsTheOverlayOpen) {
  open();
  type(phone(), "0501234567");
  // Clearing the e-mail as well shows that an empty text is sent along and not left out of the
  // update.
  email()->setText("");
  tap("done");
  ASSERT_EQ(fx.user->updates.size(), 1u);
  EXPECT_EQ(fx.user->updates[0].phone, "0501234567");
  EXPECT_EQ(fx.user->updates[0].email, "");  // the empty text is sent as the e-mail
  EXPECT_EQ(fx.user->USER_INFO.phone, "0501234567");  // in memory at once
  EXPECT_TRUE(log.contains("USER SETTINGS> User chose to ADD or UPDATE phone & email"));

  // Takes the waiting request by its name and answers it with a refusal. Until then the update is
  // neither accepted nor refused.
  fx.user->take("UPDATE_USER_INFO")->onFailure();
  fx.loop().settle();
  EXPECT_EQ(alertTitle(), fx.S().text("Registration_Error_Msg", "title"));
  EXPECT_EQ(fx.ui().alerts()[0].buttons, std::vector<std::string>{fx.S().text("Registration_Error_Msg", "btn")});
  press(1);
  EXPECT_TRUE(isOpen());

  // The fields now equal the record: Done closes without sending.
  tap("done");
  // The record took the typed phone and the empty e-mail when Done was first tapped, and the
  // refusal did not undo that. Nothing differs any more, so the count of updates stays at 1.
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(fx.user->updates.size(), 1u);
}

TEST_F(Overlay, TheReturnKeyActsAsDoneAndASuccessfulUpdateCloses) {
  open();
  type(email(), "x");
  fx.ui().pressKey("return");
  fx.loop().settle();
  EXPECT_EQ(fx.ui().keyboardFocus(), nullptr);
  ASSERT_EQ(fx.user->updates.size(), 1u);
  EXPECT_EQ(fx.user->updates[0].email, "ana@example.comx");
  // Sending alone does not close the overlay; that waits for the success answered below.
  EXPECT_TRUE(isOpen());
  fx.user->take("UPDATE_USER_INFO")->onSuccess();
  fx.loop().settle();
  fx.loop().advance(450);
  EXPECT_FALSE(isOpen());
}

// The first Done writes the typed phone into the record at once, so the second finds nothing
// changed and closes without another update. The request outlives the overlay, and its refusal
// must still be able to raise the alert over the menu.
TEST_F(Overlay, ASecondDoneWhileTheUpdateIsOnItsWayClosesAndALateRefusalStillAlerts) {
  open();
  type(phone(), "1");
  tap("done");
  tap("done");
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(fx.user->updates.size(), 1u);
  fx.user->take("UPDATE_USER_INFO")->onFailure();
  fx.loop().settle();
  EXPECT_EQ(alertTitle(), fx.S().text("Registration_Error_Msg", "title"));
  press(1);
  EXPECT_EQ(fx.current(), "scenes/newMainMenu");
  EXPECT_FALSE(isOpen());
}

TEST_F(Overlay, SignOutAsksAFailureKeepsTheUserAndASuccessShowsTheMenusGuestView) {
  open();
  tap("logout");
  EXPECT_EQ(alertTitle(), fx.S().text("Logout_Confirm_Msg", "title"));
  press(2);  // does nothing
  // Nothing to take means that the second button sent no sign-out request.
  EXPECT_FALSE(fx.user->take("LOG_OUT"));
  EXPECT_TRUE(isOpen());

  tap("logout");
  press(1);
  auto out = fx.user->take("LOG_OUT");
  ASSERT_TRUE(out);
  out->onFailure();
  fx.loop().settle();
  EXPECT_EQ(alertTitle(), fx.S().text("Logout_Failed_Msg", "title"));
  EXPECT_EQ(fx.ui().alerts()[0].buttons, std::vector<std::string>{fx.S().text("Logout_Failed_Msg", "btn")});
  press(1);
  EXPECT_TRUE(isOpen());

  tap("logout");
  press(1);
  // Set before the success is answered, so that the user is already a guest when the callback
  // runs.
  fx.user->isGuest = true;
  fx.user->take("LOG_OUT")->onSuccess();
  fx.loop().settle();
  fx.loop().advance(450);
  EXPECT_FALSE(isOpen());
  auto menu = fx.G().SceneRouter->getScene("scenes/newMainMenu");
  EXPECT_TRUE(MenuHost::tagged(*menu->view, "signupBtn")->isVisible);
  EXPECT_FALSE(MenuHost::tagged(*menu->view, "settings")->isVisible);
}

TEST_F(Overlay, EveryHideRemovesBothFieldsAndTheCallbackIsRememberedAcrossShowings) {
  int calls = 0;
  std::weak_ptr<engine::TextField> first;
  for (int showing = 1; showing <= 3; ++showing) {
    // Only the first showing passes a callback, yet the count must reach 1, 2 and 3 after the
    // three hides, one call for each.
    auto overlay = showing == 1 ? open([&] { ++calls; }) : open();
    ASSERT_EQ(fields().size(), 2u) << showing;
    // A weak pointer does not keep the field alive, so its expiry at the end shows that the field
    // was destroyed and not merely taken out of the layer.
    if (showing == 1) first = phone();
    type(phone(), "typed " + std::to_string(showing));
    fx.G().SceneRouter->hideOverlay(true, "fade", 400);
    EXPECT_TRUE(fields().empty()) << showing;  // gone as the hide starts
    EXPECT_EQ(fx.ui().keyboardFocus(), nullptr) << showing;
    fx.loop().advance(450);
    EXPECT_EQ(calls, showing);
  }
  fx.loop().settle();
  EXPECT_TRUE(first.expired());
  // A new showing starts from the record, not from what was typed.
  open();
  EXPECT_EQ(phone()->text(), "");
}

TEST_F(Overlay, ATouchThatTheSystemCancelsRestoresTheControl) {
  open();
  auto done = controls("done").at(0);
  // A press without a release, so the control is still held when the system cancels the touch.
  fx.press(*done);
  EXPECT_EQ(done->alpha, 0.5);
  fx.display().cancelTouch();
  EXPECT_EQ(done->alpha, 1);
  EXPECT_EQ(fx.display().focus(), nullptr);
  EXPECT_TRUE(isOpen());
}

TEST(OverlayWithoutTitle, OpensAndWorksInTheRegionsWhoseTableHasNone) {
  // Each region gets a host of its own, so neither the string table nor the signed-in user carries
  // over.
  for (const std::string region : {"AR", "BR", "MX"}) {
    MenuHost fx(region);
    ASSERT_FALSE(fx.S().has("FACEBOOK_OVERLAY")) << region;
    fx.user->signIn("10000000000000001", "Ana");
    fx.route("scenes/newMainMenu");
    // Opened by tapping the menu's own icon, so the path from the menu is covered in these regions
    // too.
    fx.tap(*MenuHost::tagged(*fx.G().SceneRouter->getScene("scenes/newMainMenu")->view, "settings"));
    ASSERT_EQ(fx.G().SceneRouter->getSceneName("overlay"), std::optional<std::string>(kOverlay)) << region;
    auto overlay = fx.G().SceneRouter->getScene(kOverlay);
    EXPECT_TRUE(MenuHost::textsOf(*overlay->view).empty()) << region;
    // The missing title must neither leave a text behind nor be reported as an error.
    EXPECT_TRUE(fx.errors.empty()) << region;
    fx.tap(*MenuHost::tagged(*overlay->view, "done"));
    EXPECT_FALSE(fx.G().SceneRouter->getSceneName("overlay")) << region;
  }
}

}  // namespace
