// The user settings overlay "scenes/FacebookSignin_Overlay", shown over the
// main menu for a signed-in user: the profile picture, the phone and e-mail
// fields (re-registered on the game server when Done finds them changed),
// cancel, Done and the disconnect button. It closes by recycling: its view
// goes, the scene object stays, so every showing builds the content afresh
// from the current user record while the remembered callback survives.
//
// The two text fields live in the native layer above the scenes, not in the
// view: they are removed when the overlay starts to hide, so no field is
// ever left behind from an earlier showing.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/display.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "common/Analytics.hpp"
#include "game/globals.hpp"
#include "game/menu.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/params.hpp"
#include "game/script.hpp"
#include "menus/MenuScreens.hpp"

namespace {

const std::string kPath = "scenes/FacebookSignin_Overlay";
const std::string kPics = "pics/newMainMenu/";

class SettingsOverlay final : public engine::Scene {
 public:
  explicit SettingsOverlay(Globals& G) : G_(G) {}

  void create(engine::SceneEvent& e) override {
    if (const auto* cb = game::params::callback.find(e.params); cb && *cb) REFRESH_MainMenu_ = *cb;
    build();
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase != engine::Phase::Will) return;
    if (REFRESH_MainMenu_) {
      auto cb = REFRESH_MainMenu_;  // the callback may show the overlay again
      cb();
    }
    removeFields();
  }

  void destroy(engine::SceneEvent&) override { removeFields(); }

 private:
  using Ptr = std::shared_ptr<engine::DisplayObject>;

  void build() {
    auto& group = *view;
    const double W = G_._Actual_W, H = G_._Actual_H;
    auto dimmer = engine::newRect(&group, G_._CX, G_._CY, W, H);
    dimmer->fill = engine::Color{0, 0, 0, 0.7};

    if (auto icon = picture("settings_icon.png")) {
      icon->xScale = icon->yScale = 1.7;
      icon->x = G_._Actual_Right - 100;
      icon->y = G_._Actual_Top + 150;
      control(icon, "settings");
    }

    // The panel, with the buttons below it, stands centred on the screen.
    const double panelW = G_.SIZE(800);
    auto panel = picture("tabs.png");
    const double panelH = panel ? fitWidth(*panel, panelW) : panelW * 1.25;
    const double buttonsH = G_.SIZE(250);
    const double top = G_._CY - (panelH + buttonsH) / 2;
    const double left = G_._CX - panelW / 2;
    if (panel) {
      panel->x = G_._CX;
      panel->y = top + panelH / 2;
    }
    const double unit = panelH / 1000;  // the panel picture's own units

    const double frameW = G_.SIZE(430);
    const double frameY = top + 250 * unit;
    double frameH = frameW;
    if (auto frame = picture("profilePicBG.png")) {
      frameH = fitWidth(*frame, frameW);
      frame->x = G_._CX;
      frame->y = frameY;
    }
    addProfilePicture(frameW, frameH, frameY);

    // The regions whose table has no title show the panel without one.
    if (auto title = G_.STRINGS ? G_.STRINGS->find("FACEBOOK_OVERLAY", "Title") : std::nullopt) {
      engine::TextOptions o;
      o.text = *title;
      o.x = G_._CX;
      o.y = top + 545 * unit;
      o.font = "HelveticaNeueLTStd-Hv.otf";
      o.fontSize = G_.SIZE(80);
      engine::newText(&group, o)->fill = engine::Color{1, 1, 1, 1};
    }

    removeFields();
    const auto& rec = G_.USER ? G_.USER->USER_INFO : game::UserRecord{};
    phoneField_ = field(top + 710 * unit, panelW * 0.7, 90 * unit, "phone", "phone", rec.phone.value_or(""));
    emailField_ = field(top + 850 * unit, panelW * 0.7, 90 * unit, "email", "email", rec.email.value_or(""));

    double buttonsBottom = top + panelH;
    for (auto [file, tag, x] : {std::tuple{"log_off.png", "settings", left + panelW / 4},
                                std::tuple{"done.jpg", "done", left + panelW * 3 / 4}}) {
      if (auto b = picture(file)) {
        const double h = fitWidth(*b, panelW / 2);
        b->x = x;
        b->y = top + panelH + h / 2;
        buttonsBottom = std::max(buttonsBottom, top + panelH + h);
        control(b, tag);
      }
    }
    if (auto b = picture("disconnectfrom facebook.png")) {
      const double h = fitWidth(*b, panelW);
      b->x = G_._CX;
      b->y = buttonsBottom + G_.SIZE(20) + h / 2;
      control(b, "logout");
    }
  }

  std::shared_ptr<engine::Image> picture(const std::string& file) {
    return G_.svc.display->newImage(view.get(), G_.ROOT_PATH + kPics + file, G_.ROOT_DIR);
  }

  // Scales a picture to a width, proportions kept; gives its height.
  static double fitWidth(engine::Image& img, double width) {
    if (img.width <= 0) return 0;
    img.xScale = img.yScale = width / img.width;
    return img.height * img.xScale;
  }

  // The user's picture from the temporary folder, at the frame's size,
  // masked round; left out when there is none.
  void addProfilePicture(double w, double h, double y) {
    // Only a plain id names a file, as the session stores the pictures.
    if (!G_.USER || !G_.USER->USER_INFO.fbID || !game::isPlainId(*G_.USER->USER_INFO.fbID)) return;
    const std::string file = *G_.USER->USER_INFO.fbID + ".jpg";
    if (!G_.svc.display->loadPixmap(file, engine::BaseDir::Temporary)) return;
    auto pic = G_.svc.display->newImageRect(view.get(), file, engine::BaseDir::Temporary, w, h);
    if (!pic) return;
    pic->x = G_._CX;
    pic->y = y;
    pic->mask = G_.svc.display->newMask(G_.ROOT_PATH + kPics + "profile_image_mask.png", G_.ROOT_DIR);
    pic->maskScaleX = pic->maskScaleY = 2;
  }

  std::shared_ptr<engine::TextField> field(double y, double w, double h, const std::string& placeholder,
                                           const std::string& input, const std::string& text) {
    if (!G_.svc.ui) return nullptr;
    auto f = G_.svc.ui->newTextField(G_._CX, y, w, h);
    if (G_.STRINGS) f->setPlaceholder(G_.STRINGS->text("Text_Fields_Placeholders", placeholder));
    f->setInputType(input == "phone" ? "phone" : "default");
    f->setHasBackground(false);
    f->setAlign("right");
    f->setFont("", 0);
    f->setText(text);
    f->userInput = [this, life = life_.token()](const engine::TextInputEvent& e) {
      if (life) Text_Fields_Listener(e);
    };
    return f;
  }

  void removeFields() {
    if (G_.svc.ui && (phoneField_ || emailField_)) G_.svc.ui->setKeyboardFocus(nullptr);
    for (auto* f : {&phoneField_, &emailField_}) {
      if (*f) (*f)->removeSelf();
      f->reset();
    }
  }

  void control(const Ptr& obj, const char* tag) {
    obj->tag = tag;
    obj->touchListener = [this](engine::TouchEvent& e) { return onTouch(e); };
  }

  bool onTouch(engine::TouchEvent& e) {
    return menus::touchControl(*G_.svc.display, e, looks_, [this](engine::DisplayObject& c) {
      const std::string tag = c.tag.toString();
      if (tag == "settings") {
        Settings_Clicked();
      } else if (tag == "logout") {
        LOG_OUT_FACEBOOK_Clicked();
      } else if (tag == "done") {
        DONE_Clicked();
      }
    });
  }

  void Text_Fields_Listener(const engine::TextInputEvent& e) {
    if (e.phase != "submitted") return;
    if (G_.svc.ui) G_.svc.ui->setKeyboardFocus(nullptr);
    DONE_Clicked();
  }

  std::string phoneText() const { return phoneField_ ? phoneField_->text() : std::string(); }
  std::string emailText() const { return emailField_ ? emailField_->text() : std::string(); }

  // Exact texts: no trimming, no case folding, no format check.
  bool wasInfoChanged() const {
    if (!G_.USER) return false;
    const auto& rec = G_.USER->USER_INFO;
    return phoneText() != rec.phone.value_or("") || emailText() != rec.email.value_or("");
  }

  void DONE_Clicked() { wasInfoChanged() ? SEND_USER_UPDATE() : EXIT(); }

  void SEND_USER_UPDATE() {
    auto& rec = G_.USER->USER_INFO;
    rec.phone = phoneText();
    rec.email = emailText();
    game::logAnalyticsEvent(G_, "USER SETTINGS> User chose to ADD or UPDATE phone & email");
    auto life = life_.token();
    G_.USER->UPDATE_USER_INFO(
        rec, [this, life] { if (life) EXIT(); }, [this, life] { if (life) Show_UPDATE_ERROR_Alert(); });
  }

  void Settings_Clicked() { wasInfoChanged() ? Show_CHANGE_NOT_SAVED_Alert() : EXIT(); }

  void Show_CHANGE_NOT_SAVED_Alert() {
    alert("Info_Not_Saved_Msg", true, [this](int button) {
      if (button == 1) EXIT();
    });
  }

  void LOG_OUT_FACEBOOK_Clicked() { Show_Confirm_LOGOUT_Alert(); }

  void Show_Confirm_LOGOUT_Alert() {
    alert("Logout_Confirm_Msg", true, [this](int button) {
      if (button != 1 || !G_.USER) return;
      auto life = life_.token();
      G_.USER->LOG_OUT([this, life] { if (life) LoggOut_Visually(); },
                       [this, life] { if (life) Show_FAILED_LOGOUT_Alert(); });
    });
  }

  void LoggOut_Visually() {
    if (auto menu = std::dynamic_pointer_cast<game::MainMenuScreen>(G_.SceneRouter->getScene("scenes/newMainMenu")))
      menu->SWITCH_to_GUEST_View();
    EXIT();
  }

  void Show_FAILED_LOGOUT_Alert() { alert("Logout_Failed_Msg", false, {}); }
  void Show_UPDATE_ERROR_Alert() { alert("Registration_Error_Msg", false, {}); }

  // An alert of the string table: btn1 and btn2, or btn alone.
  void alert(const std::string& key, bool twoButtons, std::function<void(int)> onButton) {
    if (!G_.svc.ui || !G_.STRINGS) return;
    const auto& S = *G_.STRINGS;
    std::vector<std::string> buttons =
        twoButtons ? std::vector<std::string>{S.text(key, "btn1"), S.text(key, "btn2")}
                   : std::vector<std::string>{S.text(key, "btn")};
    G_.svc.ui->showAlert(S.text(key, "title"), S.text(key, "body"), std::move(buttons),
                         [life = life_.token(), onButton = std::move(onButton)](const engine::AlertEvent& e) {
                           if (life && onButton && e.action == "clicked") onButton(e.index);
                         });
  }

  // Closes the overlay; a late close (an update that succeeds after the
  // overlay was closed by a second Done) finds nothing to close.
  void EXIT() {
    if (!isShown() || !G_.SceneRouter) return;
    if (G_.SceneRouter->getSceneName("overlay") != std::optional<std::string>(kPath)) return;
    G_.SceneRouter->hideOverlay(true, "fade", 400);
  }

  Globals& G_;
  std::shared_ptr<engine::TextField> phoneField_, emailField_;
  std::function<void()> REFRESH_MainMenu_;
  const menus::ControlLooks looks_{
      [](engine::DisplayObject& o) { o.alpha = 0.5; },
      [](engine::DisplayObject& o) { o.alpha = 1; },
  };
  engine::Lifetime life_;  // last: ends before the rest goes
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<SettingsOverlay>(G); }
