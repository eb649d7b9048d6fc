// The main menu "scenes/newMainMenu", the app's home screen. A guest sees
// the sign-in button; a signed-in user a greeting, the high-scores button
// and the settings icon. Both views have three rows: Play (the login screen
// for a guest, the game for a signed-in user), the instruction pages and
// the region's terms page. Everything but the rows is built once; the rows
// are built at every show and removed at every hide.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/device.hpp"
#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/menu.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/params.hpp"
#include "game/script.hpp"
#include "menus/MenuScreens.hpp"

namespace {

// kRowTop is the upper edge of the first row, not its centre. With three rows of 160 the centres
// lie at 1380, 1540 and 1700, and the list ends at 1780.
constexpr double kRowTop = 1300, kRowHeight = 160;

// The tag does double duty: act compares it to choose the action, and it becomes part of the
// analytics event's name. Changing one here means changing act as well.
struct Row {
  const char* tag;
  const char* picture;
};
constexpr Row kRows[] = {
    {"Play", "btn_play.png"},
    {"Instructions", "btn_instructions.png"},
    {"Terms&Conditions", "btn_T_n_C.png"},
};

class MainMenu final : public engine::Scene, public game::MainMenuScreen {
 public:
  explicit MainMenu(Globals& G) : G_(G) {}

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    if (G_.VISUAL_HELPER) G_.VISUAL_HELPER->Add_BG_Menu(group);
    picture("LOGO Zelvo.png", 0.7, G_._CX, 250);
    picture("zqv_logo.png", 1.5, G_._CX, 700);
    engine::TextOptions o;
    o.x = G_._CX;
    o.y = 1050;
    o.fontSize = 80;
    hiUserText_ = engine::newText(&group, o);
    hiUserText_->fill = engine::Color{0, 0, 0, 1};
    hiUserText_->isVisible = false;
    // The sign-in and high-scores buttons share one place, so just one of them may be visible at a
    // time; the SWITCH_to methods keep it so.
    signupBtn_ = control(picture("facebook_btn.png", 1.5, G_._CX, 1210), "signupBtn");
    highScoresBtn_ = control(picture("btn_highscores.png", 1.5, G_._CX, 1210), "HighScores");
    settingsBtn_ = control(picture("settings_icon.png", 1.7, G_._Actual_Right - 100, G_._Actual_Top + 150), "settings");
    // Sets a fitting first look for the transition, since Show runs only once the screen is fully
    // in. The settings icon stays hidden until then, even for a signed-in user.
    const bool guest = isGuest();
    if (highScoresBtn_) highScoresBtn_->isVisible = !guest;
    if (signupBtn_) signupBtn_->isVisible = guest;
    if (settingsBtn_) settingsBtn_->isVisible = false;
  }

  void show(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will) {
      // Undoes the setIdleTimer(false) of START_Game, so the device may sleep again while the menu
      // is up.
      if (G_.svc.device) G_.svc.device->setIdleTimer(true);
      return;
    }
    engine::log(std::string("(Main Menu) IS_APP_FIRST_RUN = ") + (G_.IS_APP_FIRST_RUN ? "true" : "false"));
    // The flag is logged before this call, which is made on each full show and not just the first.
    // If the module cannot be loaded, the step is skipped and the menu still appears.
    if (auto files = menus::loadFileHandler(G_)) files->SET_NOT_FIRST_RUN();
    Show();
  }

  void hide(engine::SceneEvent& e) override {
    // The indicator goes off as the hiding starts, but the rows stay until the Did phase so that
    // they remain in place during the transition.
    if (e.phase == engine::Phase::Will) {
      if (G_.svc.ui) G_.svc.ui->setActivityIndicator(false);
      return;
    }
    if (tableView_) tableView_->removeSelf();
    tableView_.reset();
  }

  // Rebuilds the rows and then picks the view from the user's state at this moment, so a sign-in
  // or sign-out since the last visit takes effect here.
  void Show() {
    Create_TableView_and_Buttons();
    if (isGuest())
      SWITCH_to_GUEST_View();
    else
      SWITCH_to_Registered_View(false);
  }

  void SWITCH_to_GUEST_View() override {
    setVisible(signupBtn_, true);
    setVisible(highScoresBtn_, false);
    setVisible(settingsBtn_, false);
    if (hiUserText_) hiUserText_->isVisible = false;
  }

  // now is true only right after a sign-in made from this menu, and the Facebook overlay then
  // opens on top. An ordinary show passes false.
  void SWITCH_to_Registered_View(bool now) {
    setVisible(signupBtn_, false);
    setVisible(highScoresBtn_, true);
    setVisible(settingsBtn_, true);
    if (hiUserText_) {
      // Without a user or a full name the greeting is just the Hello text and a space.
      std::string name = G_.USER ? G_.USER->USER_INFO.full_name.value_or("") : std::string();
      hiUserText_->text = (G_.STRINGS ? G_.STRINGS->text("MAIN_MENU", "Hello") : std::string()) + " " + name;
      hiUserText_->isVisible = true;
    }
    if (now) Show_Facebook_Layout();
  }

  void Show_Facebook_Layout() {
    // signIn turned the indicator on, and on success this is the step that turns it off. The
    // settings icon opens the same overlay.
    if (G_.svc.ui) G_.svc.ui->setActivityIndicator(false);
    engine::SceneOptions o;
    o.effect = "fade";
    o.time = 400;
    o.isModal = true;
    G_.SceneRouter->showOverlay("scenes/FacebookSignin_Overlay", o);
  }

  void START_Game() { menus::START_Game(G_); }

  // Hands over the success step stored by signIn, so a retry from the alert ends in the same view
  // as a first success.
  void SHOW_facebook_login_failed_MSG() { menus::SHOW_facebook_login_failed_MSG(G_, pendingSuccess_); }

 private:
  // Without a user module the player counts as a guest.
  bool isGuest() const { return !G_.USER || G_.USER->isGuest; }

  static void setVisible(const std::shared_ptr<engine::DisplayObject>& o, bool on) {
    if (o) o->isVisible = on;
  }

  // Without into the picture goes straight into the screen's view. It returns nullptr when the
  // image cannot be made, which control and setVisible accept.
  std::shared_ptr<engine::Image> picture(const std::string& file, double scale, double x, double y,
                                         engine::Group* into = nullptr) {
    auto img = G_.svc.display->newImage(into ? into : view.get(), G_.ROOT_PATH + "pics/newMainMenu/" + file,
                                        G_.ROOT_DIR);
    if (!img) return nullptr;
    img->xScale = img->yScale = scale;
    img->x = x;
    img->y = y;
    return img;
  }

  // Passes a null object through, so it can wrap a picture call directly. It keeps the object's
  // type and so serves both the images and the row groups.
  template <class T>
  std::shared_ptr<T> control(std::shared_ptr<T> obj, const char* tag) {
    if (!obj) return obj;
    obj->tag = tag;
    obj->touchListener = [this](engine::TouchEvent& e) { return onTouch(e); };
    return obj;
  }

  // The row list: one row per entry of the row table, nearly transparent,
  // its picture in its centre, across the whole visible width.
  void Create_TableView_and_Buttons() {
    // Removes a list that is still there, so a second Show without a hide does not stack two
    // lists.
    if (tableView_) tableView_->removeSelf();
    tableView_ = engine::newGroup(view.get());
    tableView_->name = "tableView";
    double y = kRowTop + kRowHeight / 2;
    for (const Row& r : kRows) {
      auto row = engine::newGroup(tableView_.get());
      // The picture covers only part of the row; this rectangle gives the row group content across
      // the full visible width.
      auto back = engine::newRect(row.get(), G_._CX, y, G_._Actual_W, kRowHeight);
      back->fill.a = 0.01;
      picture(r.picture, 1.5, G_._CX, y, row.get());
      // Tag and listener sit on the row group, not on the picture inside it.
      control(row, r.tag);
      y += kRowHeight;
    }
  }

  bool onTouch(engine::TouchEvent& e) {
    if (!e.target) return true;
    const std::string tag = e.target->tag.toString();
    engine::log(tag);
    // A cancelled touch is only logged here; touchControl below still restores the look and
    // releases the focus.
    if (e.phase == engine::TouchPhase::Cancelled) engine::log(std::string("NOT READY FOR Phase = ") + e.phaseName());
    // Sound, analytics event and action run on release only, in this order, so the press is
    // reported before act leaves the screen. Pressing the first row reports "MAIN MENU> Pressed
    // Play".
    return menus::touchControl(*G_.svc.display, e, looks_, [this, tag](engine::DisplayObject&) {
      if (G_.SOUNDS) G_.SOUNDS->PlaySound("Click");
      game::logAnalyticsEvent(G_, "MAIN MENU> Pressed " + tag);
      act(tag);
    });
  }

  // A tag that matches no branch does nothing.
  void act(const std::string& tag) {
    if (tag == "signupBtn") {
      signIn();
    } else if (tag == "settings") {
      Show_Facebook_Layout();
    } else if (tag == "Play") {
      // A guest has to pass the login screen, which starts the game itself; a signed-in user
      // starts it from here.
      isGuest() ? Go_To_LoginScreen() : START_Game();
    } else if (tag == "Instructions") {
      Go_To_Instructions_Screen();
    } else if (tag == "HighScores") {
      Go_To_HighScores_Screen();
    } else if (tag == "Terms&Conditions") {
      Go_To_Webview_Screen(G_.TERMS_and_CONDITIONS_Link);
    } else if (tag == "PrivacyPolicy") {
      Go_To_Webview_Screen(G_.PP_Link.value_or(""));
    }
  }

  void Go_To_LoginScreen() { menus::route(G_, "scenes/loginScreen", "fromBottom"); }
  void Go_To_Instructions_Screen() { menus::route(G_, "scenes/InstructionsScreen", "fromBottom"); }
  void Go_To_HighScores_Screen() { menus::route(G_, "scenes/HighScoresScreen", "fromBottom"); }

  void Go_To_Webview_Screen(const std::string& url) {
    engine::log(" Go_To_Webview_Screen( _url ): " + url);
    engine::SceneOptions o;
    o.effect = "fromBottom";
    o.time = 400;
    // The address travels as a scene parameter, so it must be set before gotoScene gets the
    // options.
    game::params::url.set(o.params, url);
    G_.SceneRouter->gotoScene("scenes/webviewScreen", o);
  }

  void signIn() {
    if (G_.svc.ui) G_.svc.ui->setActivityIndicator(true);
    // The menu is never removed while the app runs: its steps may hold it.
    pendingSuccess_ = [this] { SWITCH_to_Registered_View(true); };
    // pendingSuccess_ is set before this test because the failure alert passes it on to its retry,
    // also when there is no user module.
    if (!G_.USER) return SHOW_facebook_login_failed_MSG();
    G_.USER->LOGIN(pendingSuccess_, [this] { SHOW_facebook_login_failed_MSG(); });
  }

  Globals& G_;
  std::shared_ptr<engine::Text> hiUserText_;
  std::shared_ptr<engine::Image> signupBtn_, highScoresBtn_, settingsBtn_;
  // Null from the end of a hide until the next show builds the rows again.
  std::shared_ptr<engine::Group> tableView_;
  // Empty until the first signIn; kept as a member so that the failure alert can reach it later.
  std::function<void()> pendingSuccess_;
  // These looks change only the opacity, so one pair serves controls of different scales, such as
  // the buttons at 1.5 and the settings icon at 1.7.
  const menus::ControlLooks looks_{
      [](engine::DisplayObject& o) { o.alpha = 0.5; },
      [](engine::DisplayObject& o) { o.alpha = 1; },
  };
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<MainMenu>(G); }
