// The demo's stand-ins for a person: settings under "demo" that make an
// unattended run play the show end to end.
//
//   "demo.autoAnswer": how the question screen is answered without a touch:
//       "right after N ms"  the right answer of the question the screen was
//                           routed with (its `event`), N ms after the screen
//                           came in (button 1 when it has none);
//       "always K"          button K (1 to 4), 1000 ms after it came in;
//       "always K after N ms".
//   "demo.player": {"fbID": ..., "full_name": ..., "email": ...}: the run plays
//       as that registered player (not a guest), bound to this device on the
//       game server at start, so that its answers are sent.
//
// The answer is pressed as a finger would: a touch that begins and ends at
// the centre of the question screen's answer button, found in the screen's
// display tree as the touchable object tagged with the button's number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lifetime.hpp"

struct Globals;

namespace engine {
class Settings;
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

// Makes the run a registered player's when "demo.player" is set: the
// legacy globals and the user session (when there is one) take the player,
// and the game server binds the player to this device. False when unset.
bool playAsDemoPlayer(Globals& G, const engine::Settings& settings);

}  // namespace app
