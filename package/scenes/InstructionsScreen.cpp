// The instructions screen "scenes/InstructionsScreen": the numbered pictures
// of the resources package ("pics/InstructionsScreen/1.png", "2.png", ... up
// to the first number missing), side by side in a paging view that moves
// one page per swipe, with a row of dots marking the page shown. Built once
// per run; the page shown survives leaving and coming back.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "common/Analytics.hpp"
#include "common/BackButton.hpp"
#include "game/globals.hpp"
#include "game/modules/Visual_Helper.hpp"
#include "game/script.hpp"

namespace {

const std::string kFolder = "pics/InstructionsScreen/";

class InstructionsScreen final : public engine::Scene {
 public:
  explicit InstructionsScreen(Globals& G) : G_(G) {}

  void create(engine::SceneEvent&) override {
    auto& group = *view;
    if (G_.VISUAL_HELPER) {
      G_.VISUAL_HELPER->Add_BG_Menu(group);
      G_.VISUAL_HELPER->Add_BACK_BTN_Black(group, game::backButtonHandler(*G_.svc.display, [this] { Go_Back_to_MainMenu(); }));
      G_.VISUAL_HELPER->Add_Footer(group);
    }
    Create_INSTRUCTIONS_IMAGES_and_INDICATORS();
  }

 private:
  void Create_INSTRUCTIONS_IMAGES_and_INDICATORS() {
    Set_NUMBER_of_Instructions_Screens([this] {
      Create_Scrollview();
      Insert_Instructions_Screens();
    });
  }

  std::string pagePath(int i) const { return G_.ROOT_PATH + kFolder + std::to_string(i) + ".png"; }

  // Counts the pictures numbered from 1 up to the first that does not load.
  void Set_NUMBER_of_Instructions_Screens(const std::function<void()>& then) {
    Number_Of_Instructions_Screens = 0;
    for (;;) {
      const std::string next = pagePath(Number_Of_Instructions_Screens + 1);
      engine::log("NextImagePath = " + next);
      if (!G_.svc.display->loadPixmap(next, G_.ROOT_DIR)) break;
      ++Number_Of_Instructions_Screens;
    }
    then();
  }

  void Create_Scrollview() {
    engine::ScrollViewOptions o;
    o.width = G_._Actual_W;
    o.height = G_._Actual_H * 0.8;
    o.left = G_._CX - o.width / 2;
    o.top = G_._CY + G_.SIZE(100) - o.height / 2;
    o.verticalScrollDisabled = true;
    o.hideBackground = true;
    o.listener = [this](const engine::ScrollEvent& e) { ScrollView_Listener(e); };
    SCROLLVIEW = G_.svc.ui->newScrollView(o);
    view->insert(SCROLLVIEW);
  }

  void Insert_Instructions_Screens() {
    const int N = Number_Of_Instructions_Screens;
    const double W = G_._Actual_W;
    for (int i = 1; i <= N; ++i) {
      if (auto page = G_.svc.display->newImage(&SCROLLVIEW->content(), pagePath(i), G_.ROOT_DIR)) {
        page->xScale = page->yScale = 1.5;
        page->x = (i - 1) * W + W / 2;
        page->y = SCROLLVIEW->viewHeight() * 0.45;
      }
      const double gap = G_.SIZE(70);
      auto dot = engine::newCircle(view.get(), G_._CX + (i - (N + 1) / 2.0) * gap, G_._Actual_Bottom - G_.SIZE(180),
                                   G_.SIZE(20));
      dot->name = "indicator";
      Indicators.push_back(dot);
    }
    Set_INDICATORS_Color();
    SCROLLVIEW->setScrollWidth(N * W);
    SCROLLVIEW->scrollToPosition(-(CurrentScreen - 1) * W, std::nullopt, 0);
  }

  void ScrollView_Listener(const engine::ScrollEvent& e) {
    // A touch that the system cancels snaps back to the page shown.
    if (e.phase == engine::TouchPhase::Ended) Lock_to_Image(e.x - e.xStart);
    if (e.phase == engine::TouchPhase::Cancelled) Lock_to_Image(0);
  }

  // dx: where the touch ended less where it began.
  void Lock_to_Image(double dx) {
    const int N = Number_Of_Instructions_Screens;
    if (std::abs(dx) > G_._Actual_W / 4) {
      if (dx < 0) {
        ++CurrentScreen;
        if (CurrentScreen == N) game::logAnalyticsEvent(G_, "INSTRUCTIONS> Reached last Instrction Slide");
        if (CurrentScreen > N) CurrentScreen = N;
      } else {
        --CurrentScreen;
      }
      if (CurrentScreen < 1) CurrentScreen = 1;
    }
    SCROLLVIEW->scrollToPosition(-(CurrentScreen - 1) * G_._Actual_W, std::nullopt, 100);
    Set_INDICATORS_Color();
  }

  void Set_INDICATORS_Color() {
    for (std::size_t i = 0; i < Indicators.size(); ++i)
      Indicators[i]->fill = static_cast<int>(i) + 1 == CurrentScreen ? engine::Color{0, 0, 0, 1} : engine::Color{1, 1, 1, 1};
  }

  void Go_Back_to_MainMenu() { game::Go_Back_to_MainMenu(G_, "slideDown"); }

  Globals& G_;
  int Number_Of_Instructions_Screens = 0;
  int CurrentScreen = 1;
  std::vector<std::shared_ptr<engine::Circle>> Indicators;
  std::shared_ptr<engine::ScrollView> SCROLLVIEW;
};

}  // namespace

SCRIPT_MAIN(G) { return std::make_shared<InstructionsScreen>(G); }
