// The demo's stand-ins for a person: settings under "demo" that make an
// unattended run play the show end to end.
//
//   "demo.autoAnswer": how the question screen is answered without a touch:
//       "right after N ms"  the right answer of the question the screen was
//                           routed with (its `event`), N ms after the screen
//                           came in (button 1 when it has none);
//       "always K"          button K (1 to 4), 1000 ms after it came in;
//       "always K after N ms".
//
// The menu tour (MenuTour) walks the main menu as a person would: sign in
// through the menu's sign-in button, close the user settings that follow,
// open the high scores and wait for their rows, go back, then Play.
//
// Every press is a finger's: a touch that begins and ends at the centre of
// the control, found in the screen's display tree as the visible, touchable
// object with the control's tag (the answer buttons are tagged 1 to 4).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lifetime.hpp"

namespace engine {
class Tag;
struct SceneEvent;
}
namespace game {
struct EventRecord;
}

namespace app {

class Host;

struct AutoAnswer {
  bool right = false;  // the question's right answer, else `button`
  int button = 1;
  std::int64_t afterMs = 1000;
};

// Nothing (and the reason in *error) for a text of neither form.
std::optional<AutoAnswer> parseAutoAnswer(std::string_view text, std::string* error = nullptr);

// The screen path of the question screen, whose buttons are tagged 1 to 4.
inline constexpr const char* kQuestionScreen = "scenes/questionScreen";

// Answers every question screen shown, by the rule. Tell it of every scene
// about to show (the scene manager's will-show observer: the question it is
// routed with) and of every screen that has come in (its shown listener).
class AutoAnswerer {
 public:
  AutoAnswerer(Host& host, AutoAnswer rule);
  void onWillShow(const engine::SceneEvent& event);
  void onShown(const std::string& sceneName);
  int answered() const { return answered_; }

 private:
  int choose();
  bool press(const std::string& sceneName, int button);

  Host& host_;
  AutoAnswer rule_;
  int answered_ = 0;
  std::uint64_t showing_ = 0;  // screens shown so far
  std::shared_ptr<const game::EventRecord> event_;  // the event the latest scene was routed with
  engine::Lifetime life_;
};

// Presses the visible, touchable object with that tag in the view of the
// engine scene of that name. False (and a line logged) when there is none.
bool pressTagged(Host& host, const std::string& sceneName, const engine::Tag& tag);

// The screen paths and control tags the tour relies on.
inline constexpr const char* kMainMenu = "scenes/newMainMenu";
inline constexpr const char* kUserSettings = "scenes/FacebookSignin_Overlay";
inline constexpr const char* kHighScores = "scenes/HighScoresScreen";

// Drives the main menu once it is in. Tell it of every screen that has come
// in (the scene manager's shown listener); start() begins looking, every
// 250 ms, for the state its next step needs:
//   sign in     a guest's menu: the sign-in button is pressed (signIn), or
//               the tour waits for the person to sign in (no signIn); an
//               alert asking to move the account to this device is answered
//               yes; any other alert ends the tour (the sign-in failed);
//   settings    the user settings shown after the sign-in: Done;
//   high scores the menu's high-scores button (signIn); once the screen has
//               rows, onRows runs (a screenshot) and, 1.5 s later, back;
//   play        the menu again: Play, 1 s later.
// A registered user at the start goes straight to the high scores. A step
// that does not come within stepTimeoutMs ends the tour, logged.
class MenuTour {
 public:
  struct Options {
    bool signIn = true;
    std::int64_t stepTimeoutMs = 90'000;
    std::function<void()> onRows;
  };
  enum class Step { Menu, WaitForPerson, Settings, OpenHighScores, Rows, Back, Play, Done, Failed };

  MenuTour(Host& host, Options options);
  void start();
  void onShown(const std::string& sceneName);
  Step step() const { return step_; }

 private:
  void poll();
  void go(Step next);
  bool menuReady();
  bool shownNow(const char* path, const char* kind = "current");
  bool busy();
  bool answerAlert();
  void later(std::int64_t ms, std::function<void()> fn);

  Host& host_;
  Options options_;
  Step step_ = Step::Menu;
  std::int64_t deadline_ = 0;
  bool pressing_ = false;  // a press is on its way
  std::string lastShown_;      // the engine scene that came in last
  std::string settingsScene_;  // the user settings' engine scene, once seen
  engine::Lifetime life_;
};

const char* stepName(MenuTour::Step step);

}  // namespace app
