// The web page screen "scenes/webviewScreen": a page inside the app between
// the top bar and the footer, the address of the routing parameter `url` or
// else the region's terms page, with a small line of the app's, the code
// package's and the resources package's versions in the bottom-left corner.
// Built once and reused; the spinner and the web view belong to one visit:
// made once the entry transition has finished, removed once the exit
// transition has.
#include <memory>
#include <optional>
#include <string>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/transition.hpp"
#include "engine/ui.hpp"
#include "common/BackButton.hpp"
#include "game/globals.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/params.hpp"
#include "game/script.hpp"

namespace {

class WebviewScreen final : public engine::Scene {
 public:
  explicit WebviewScreen(Globals& G) : G_(G) {}

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    termsLink_ = G_.TERMS_and_CONDITIONS_Link;
    double F = 0, T = 0;
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_Menu(group);
      F = G_.VISUAL_HELPER->Add_Footer(group);
      T = G_.VISUAL_HELPER->Add_Top_Bar_with_LOGO(group, game::backButtonHandler(*G_.svc.display, [this] { Go_Back_to_MainMenu(); }));
    }
    if (auto logo = G_.svc.display->newImage(&group, G_.ROOT_PATH + "pics/newMainMenu/LOGO Zelvo.png", G_.ROOT_DIR)) {
      if (logo->height > 0) logo->xScale = logo->yScale = 0.7 * T / logo->height;
      logo->x = G_._CX;
      logo->y = G_._Actual_Top + T / 2;
    }
    frameHeight_ = G_._Actual_H - T - F;
    frameTop_ = G_._Actual_Top + T;
    SHOW_VERSIONS();
  }

  void show(engine::SceneEvent& e) override {
    if (const std::string* url = game::params::url.find(e.params)) url_ = *url;
    if (e.phase != engine::Phase::Did) return;
    const std::string page = url_ ? *url_ : termsLink_;
    engine::log(page);
    if (!spinner_) {
      spinner_ = G_.svc.display->newImage(view.get(), "spinner.png", engine::BaseDir::Resource);
      if (spinner_) {
        spinner_->x = G_._CX;
        spinner_->y = G_._CY;
        engine::TransitionParams spin;
        spin.rotation = 360;
        spin.time = 600;
        spin.iterations = 0;
        G_.svc.transitions->to(spinner_, spin);
      }
    }
    webView_ = G_.svc.ui->newWebView(G_._CX, frameTop_ + frameHeight_ / 2, G_._Actual_W, frameHeight_);
    webView_->alpha = 0;
    webView_->urlRequest = [this](const engine::UrlRequestEvent& ev) { webListener(ev); };
    if (!page.empty()) webView_->request(page);
  }

  void hide(engine::SceneEvent& e) override {
    if (e.phase == engine::Phase::Will)
      url_.reset();
    else
      Destroy_Spinner_and_WEBVIEW();
  }

  void destroy(engine::SceneEvent&) override { Destroy_Spinner_and_WEBVIEW(); }

 private:
  // "App:v1.0 C:v0.2 R:IL_v0.2 ": each item its name, a colon, its value and
  // a blank; in black on a white box of the text's size.
  void SHOW_VERSIONS() {
    auto item = [](const char* name, const std::string& value, const char* unset) {
      return std::string(name) + ":" + (value.empty() ? unset : value) + " ";
    };
    const std::string line = item("App", G_.APP_VERSION, "<v1.4") + item("C", G_.CODE_VERSION, "<v4.0") +
                             item("R", G_.RESOURCES_VERSION, "Unknown Region");
    engine::TextOptions o;
    o.text = line;
    o.fontSize = 25;
    auto text = engine::newText(nullptr, o);
    text->fill = engine::Color{0, 0, 0, 1};
    auto box = engine::newRect(view.get(), 0, 0, text->width(), text->height());
    box->fill = engine::Color{1, 1, 1, 1};
    view->insert(text);
    for (engine::DisplayObject* o2 : {static_cast<engine::DisplayObject*>(box.get()),
                                      static_cast<engine::DisplayObject*>(text.get())}) {
      o2->anchorX = 0;
      o2->anchorY = 1;
      o2->x = G_._Actual_Left + 50;
      o2->y = G_._Actual_Bottom - 10;
    }
    versions_ = text;
  }

  void webListener(const engine::UrlRequestEvent& e) {
    if (!e.url.empty()) engine::log(e.url);
    if (e.type == "loaded") Show_Webview_When_Loaded();
    if (e.errorCode != 0 && G_.svc.ui) G_.svc.ui->showAlert("Error!", e.errorMessage, {"OK"});
  }

  void Show_Webview_When_Loaded() {
    if (!webView_) return;
    engine::TransitionParams fade;
    fade.alpha = 1;
    fade.time = 300;
    G_.svc.transitions->to(webView_, fade);
  }

  void Destroy_Spinner_and_WEBVIEW() {
    if (spinner_) {
      G_.svc.transitions->cancelTarget(spinner_.get());
      spinner_->removeSelf();
      spinner_.reset();
    }
    if (webView_) {
      G_.svc.transitions->cancelTarget(webView_.get());
      webView_->removeSelf();
      webView_.reset();
    }
  }

  void Go_Back_to_MainMenu() { game::Go_Back_to_MainMenu(G_, "slideUp"); }

  Globals& G_;
  std::optional<std::string> url_;
  std::string termsLink_;
  double frameHeight_ = 0, frameTop_ = 0;
  std::shared_ptr<engine::Image> spinner_;
  std::shared_ptr<engine::WebView> webView_;
  std::shared_ptr<engine::Text> versions_;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<WebviewScreen>(G); }
