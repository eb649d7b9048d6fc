// The shared screen furniture. Plain numbers are units of the 1080 by 1920
// canvas; SIZE(x) scales design units to the device; the visible-area
// globals place things against the edges of what the player sees, which may
// lie beyond the canvas.
#include <memory>
#include <string>
#include <utility>

#include "engine/display.hpp"
#include "game/globals.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/script.hpp"

namespace {

using engine::Group;
using engine::Image;
using engine::TouchListener;

// What the module works with; the entry point below fills it from the
// globals. The visible-area globals, SIZE and the package's root are read
// at each use.
struct VisualHelperDeps {
  engine::Display& display;
  const Globals& globals;
};

class VisualHelper final : public game::VisualHelperApi {
 public:
  explicit VisualHelper(VisualHelperDeps deps) : display_(deps.display), G_(deps.globals) {}

  void Add_BG_VorelloGame(Group& group) override { coverBackground(group, "pics/Globals/BG_Timer.jpg"); }
  void Add_BG_Menu(Group& group) override { coverBackground(group, "pics/newMainMenu/bg.jpg"); }
  void Add_ERROR_BG(Group& group) override { coverBackground(group, "pics/ErrorScreen/error.png"); }

  void Add_Top_Small_LOGO_noBar(Group& group, TouchListener handler) override {
    if (auto logo = picture(group, kSmallLogo)) {
      widthKeepingShape(*logo, G_.SIZE(160));
      logo->anchorY = 0;
      logo->x = G_._CX;
      logo->y = G_._Actual_Top + G_.SIZE(50);
    }
    Add_BACK_BTN_Black(group, std::move(handler));
  }

  double Add_Top_Bar_with_LOGO(Group& group, TouchListener handler) override {
    double barHeight = G_.SIZE(400);
    blackBar(group, G_._Actual_Top, barHeight);  // centred on the top edge: its lower half shows
    if (auto logo = picture(group, kSmallLogo)) {
      widthKeepingShape(*logo, G_.SIZE(200));
      logo->x = G_._CX;
      logo->y = G_._Actual_Top + G_.SIZE(155);
    }
    Add_BACK_BTN_White_Regular(group, std::move(handler));
    return barHeight / 2;
  }

  void Add_BACK_BTN_Black(Group& group, TouchListener handler) override {
    backButton(group, "pics/Globals/back_btn_black.png", std::move(handler));
  }
  void Add_BACK_BTN_White_Regular(Group& group, TouchListener handler) override {
    backButton(group, kBackOff, std::move(handler));
  }

  double Add_Footer(Group& group) override {
    auto footer = picture(group, "pics/Globals/FOOTER.png");
    if (!footer) return 0;
    widthKeepingShape(*footer, G_._Actual_W / 2);
    footer->anchorY = 1;
    footer->x = G_._CX;
    footer->y = G_._Actual_Bottom - 40;
    return footer->height;
  }

  void Add_BG_WaitForResult(Group& group) override { fullWidth(group, "pics/Globals/BG_3.jpg"); }
  void Add_BG_Results(Group& group) override { fullWidth(group, "pics/Globals/BG_1.jpg"); }

  void Add_BIG_Zelvo_Logo(Group& group) override {
    if (auto logo = picture(group, "pics/Globals/LOGO Zelvo_LOW.png")) {
      widthKeepingShape(*logo, G_._Actual_W);
      logo->anchorY = 1;
      logo->x = G_._CX;
      logo->y = G_._Actual_Bottom;
    }
  }

  double Add_Top_HIGH_Bar_with_LOGO(Group& group, TouchListener handler) override {
    double barHeight = G_.SIZE(450);
    blackBar(group, G_._Actual_Top + barHeight / 2, barHeight);  // from the top edge down
    if (auto logo = picture(group, kSmallLogo)) {
      widthKeepingShape(*logo, G_.SIZE(200));
      logo->x = G_._CX;
      logo->y = G_._Actual_Top + G_.SIZE(135);
    }
    Add_BACK_BTN_For_BAR(group, std::move(handler));
    return G_._Actual_Top + barHeight;
  }

  void Add_BACK_BTN_For_BAR(Group& group, TouchListener handler) override {
    auto button = engine::newGroup(&group);
    touchArea(*button, G_._Actual_Left, G_._Actual_Top, G_.SIZE(400), G_.SIZE(220));
    double left = G_._Actual_Left + G_.SIZE(80), top = G_._Actual_Top + G_.SIZE(100);
    auto place = [&](Image& img) {
      widthKeepingShape(img, G_.SIZE(280));
      topLeft(img, left, top);
    };
    if (auto off = picture(*button, kBackOff)) place(*off);
    auto on = picture(*button, kBackOn);
    if (on) place(*on);
    releaseOnly(*button, on, std::move(handler));
  }

  void Add_BACK_BTN_White(Group& group, TouchListener handler) override {
    auto button = engine::newGroup(&group);
    double left = G_._Actual_Left + 50, top = G_._Actual_Top + 90;
    touchArea(*button, left, top, 300, 150);
    if (auto off = picture(*button, kBackOff)) {
      off->xScale = off->yScale = 1.2;
      topLeft(*off, left, top);
    }
    auto on = picture(*button, kBackOn);
    if (on) {
      on->xScale = on->yScale = 1.7;
      topLeft(*on, left, top);
    }
    releaseOnly(*button, on, std::move(handler));
  }

 private:
  static constexpr const char* kSmallLogo = "pics/Globals/LOGO Zelvo TOP.png";
  static constexpr const char* kBackOff = "pics/Globals/BTN_BACK_OFF.png";
  static constexpr const char* kBackOn = "pics/Globals/BTN_BACK_ON.png";

  engine::Display& display() { return display_; }

  // Nothing when the package lacks the picture: the caller builds the rest.
  std::shared_ptr<Image> picture(Group& group, const std::string& path) {
    return display().newImage(&group, G_.ROOT_PATH + path, G_.ROOT_DIR);
  }

  static void widthKeepingShape(Image& img, double width) {
    if (img.width <= 0) return;
    img.height = width * img.height / img.width;
    img.width = width;
  }
  static void topLeft(Image& img, double left, double top) {
    img.anchorX = img.anchorY = 0;
    img.x = left;
    img.y = top;
  }

  // As wide as the visible area; then, if still short of its height, as high
  // as it: the picture covers the visible area, cut along one axis, its
  // shape unchanged.
  void coverBackground(Group& group, const std::string& path) {
    auto bg = picture(group, path);
    if (!bg || bg->width <= 0 || bg->height <= 0) return;
    double pw = bg->width, ph = bg->height;
    bg->width = G_._Actual_W;
    bg->height = bg->width * ph / pw;
    if (G_._Actual_H > bg->height) {
      bg->height = G_._Actual_H;
      bg->width = bg->height * pw / ph;
    }
    bg->x = G_._CX;
    bg->y = G_._CY;
  }

  void fullWidth(Group& group, const std::string& path) {
    if (auto bg = picture(group, path)) {
      widthKeepingShape(*bg, G_._Actual_W);
      bg->x = G_._CX;
      bg->y = G_._CY;
    }
  }

  void blackBar(Group& group, double centreY, double height) {
    auto bar = engine::newRect(&group, G_._CX, centreY, G_._Actual_W, height);
    bar->fill = engine::Color{0, 0, 0, 1};
  }

  // Nearly invisible but touchable.
  static void touchArea(Group& button, double left, double top, double width, double height) {
    auto area = engine::newRect(&button, left, top, width, height);
    area->anchorX = area->anchorY = 0;
    area->x = left;
    area->y = top;
    area->fill = engine::Color{1, 1, 1, 1};
    area->alpha = 0.01;
  }

  void backButton(Group& group, const std::string& path, TouchListener handler) {
    auto button = engine::newGroup();
    auto area = engine::newRect(button.get(), 0, 0, 300, 150);
    area->fill = engine::Color{1, 1, 1, 1};
    area->alpha = 0.01;
    double left = G_._Actual_Left + 50, top = G_._Actual_Top + 90;
    if (auto img = picture(*button, path)) {
      img->xScale = img->yScale = 1.2;
      topLeft(*img, left, top);
    }
    // The touch area starts at the picture's left edge, 75 above its top.
    area->anchorX = area->anchorY = 0;
    area->x = left;
    area->y = top - 75;
    group.insert(button);
    button->tag = "back";
    button->touchListener = std::move(handler);
  }

  // The pressed picture shows while the finger is down (the button keeps
  // the touch until it ends); the screen's handler hears the release alone.
  void releaseOnly(Group& button, const std::shared_ptr<Image>& pressed, TouchListener handler) {
    if (pressed) pressed->isVisible = false;
    button.tag = "back";
    std::weak_ptr<Image> on = pressed;
    engine::Display* d = &display();
    button.touchListener = [on, d, handler = std::move(handler)](engine::TouchEvent& e) {
      auto look = on.lock();
      switch (e.phase) {
        case engine::TouchPhase::Began:
          d->setFocus(e.target.get());
          if (look) look->isVisible = true;
          break;
        case engine::TouchPhase::Ended:
          d->setFocus(nullptr);
          if (look) look->isVisible = false;
          if (handler) handler(e);
          break;
        case engine::TouchPhase::Cancelled:
          d->setFocus(nullptr);
          if (look) look->isVisible = false;
          break;
        case engine::TouchPhase::Moved:
          break;
      }
      return true;
    };
  }

  engine::Display& display_;
  const Globals& G_;
};

}  // namespace

SCRIPT_MAIN(G) {
  return std::make_shared<VisualHelper>(VisualHelperDeps{.display = *G.svc.display, .globals = G});
}
