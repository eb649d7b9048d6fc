// The login screen "scenes/loginScreen", where a guest who pressed Play
// chooses between signing in with Facebook and playing as a guest (after a
// confirmation). Either way the game starts from here; the back button only
// returns to the main menu. Built once and reused; it keeps no data between
// visits, and what it starts (a sign-in, an alert) holds only the globals,
// so it may end after the player has left.
#include <memory>
#include <string>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/modules/Sounds.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/script.hpp"
#include "menus/MenuScreens.hpp"

namespace {

constexpr double kScale = 1.7, kPressedScale = 1.5;

class LoginScreen final : public engine::Scene {
 public:
  explicit LoginScreen(Globals& G) : G_(G) {}

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    auto handler = [this](engine::TouchEvent& e) { return onTouch(e); };
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_Menu(group);
      G_.VISUAL_HELPER->Add_BACK_BTN_Black(group, handler);
    }
    picture("pics/newMainMenu/LOGO Zelvo.png", 560, nullptr);
    picture("pics/newMainMenu/facebook_btn.png", 1150, "Signup");
    picture("pics/LoginScreen/play_as_off.jpg", 1420, "Guest");
  }

  // Advertising is switched off in this app: no banner comes or goes.
  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will && G_.svc.ui) G_.svc.ui->setActivityIndicator(false);
  }

 private:
  void picture(const std::string& path, double y, const char* tag) {
    auto img = G_.svc.display->newImage(view.get(), G_.ROOT_PATH + path, G_.ROOT_DIR);
    if (!img) return;
    img->xScale = img->yScale = kScale;
    img->x = G_._CX;
    img->y = y;
    if (!tag) return;
    img->tag = tag;
    img->touchListener = [this](engine::TouchEvent& e) { return onTouch(e); };
  }

  bool onTouch(engine::TouchEvent& e) {
    if (!e.target) return true;
    const std::string tag = e.target->tag.toString();
    const bool back = tag == "back";
    return menus::touchControl(*G_.svc.display, e, back ? menus::ControlLooks{} : looks_,
                               [this, tag](engine::DisplayObject&) { act(tag); });
  }

  void act(const std::string& tag) {
    Globals& G = G_;
    if (tag == "back") {
      menus::route(G, "scenes/newMainMenu", "slideRight");
    } else if (tag == "Signup") {
      game::logAnalyticsEvent(G, "LOGIN SCREEN> User chose to Login with Facebook");
      signIn(G);
    } else if (tag == "Guest") {
      game::logAnalyticsEvent(G, "LOGIN SCREEN> User chose to Play as a Guest");
      if (G.SOUNDS) G.SOUNDS->PlaySound("Click");
      Verify_Guest_Play(G);
    } else {
      engine::log("Unknown TAG");
    }
  }

  static void signIn(Globals& G) {
    auto start = [&G] { menus::START_Game(G); };
    auto failed = [&G, start] { menus::SHOW_facebook_login_failed_MSG(G, start); };
    if (!G.USER) return failed();
    G.USER->LOGIN(start, failed);
  }

  static void Verify_Guest_Play(Globals& G) {
    if (!G.svc.ui || !G.STRINGS) return;
    const auto& S = *G.STRINGS;
    const std::string key = "Verify_Player_as_Guest";
    G.svc.ui->showAlert(S.text(key, "title"), S.text(key, "body"), {S.text(key, "btn1"), S.text(key, "btn2")},
                        [&G](const engine::AlertEvent& e) {
                          if (e.action != "clicked") return;
                          if (e.index == 1) menus::START_Game(G);
                          if (e.index == 2) signIn(G);
                        });
  }

  Globals& G_;
  const menus::ControlLooks looks_{
      [](engine::DisplayObject& o) {
        o.xScale = o.yScale = kPressedScale;
        o.alpha = 0.5;
      },
      [](engine::DisplayObject& o) {
        o.xScale = o.yScale = kScale;
        o.alpha = 1;
      },
  };
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<LoginScreen>(G); }
