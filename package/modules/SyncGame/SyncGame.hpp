// The sync mini-game's implementation class. What it reads and calls beyond
// the display is injected (SyncGameDeps): the next event, the game's clock
// offset and pending bonus, the device clock, the random draws and the
// panel's background, so that tests run it on a virtual clock with a display
// and no app around it; the script's main.cpp wires them to the globals.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio.hpp"
#include "engine/display.hpp"
#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/transition.hpp"
#include "game/EventRecord.hpp"
#include "game/globals.hpp"
#include "game/modules/SyncGame.hpp"

namespace game {

// Question numbers before which the mini-game runs.
inline constexpr std::array<int, 4> QUESTIONS_TO_SHOW_SYNC_BEFORE = {1, 6, 11, 16};
inline constexpr double SyncGame_WINDOW_TOTAL_in_Sec = 14;
// Seconds before the question at which the broadcast shows the symbol.
inline constexpr double SyncGame_WINDOW_CENTER_in_Sec = 10.5;
inline constexpr double syncBonusValue = 50;

// To the nearest whole second, a half going up.
constexpr int nearestSecond(double s) {
  const double up = s + 0.5;
  const int whole = static_cast<int>(up);
  return whole > up ? whole - 1 : whole;
}
inline constexpr int SyncGame_Start = nearestSecond(SyncGame_WINDOW_CENTER_in_Sec + SyncGame_WINDOW_TOTAL_in_Sec / 2);
inline constexpr int SyncGame_End = nearestSecond(SyncGame_WINDOW_CENTER_in_Sec - SyncGame_WINDOW_TOTAL_in_Sec / 2);
// Seconds on the countdown right after a right tap.
inline constexpr int SyncGame_RESYNC_in_Sec = nearestSecond(SyncGame_WINDOW_CENTER_in_Sec);
// Milliseconds of the slides and of the points text's growth, and from a
// tap to the panel's leaving.
inline constexpr std::int64_t SyncGame_SLIDE_MS = 500;
inline constexpr std::int64_t SyncGame_AFTER_TAP_MS = 2000;

struct SyncGameDeps {
  engine::Loop& loop;
  engine::Transitions& transitions;
  engine::Display& display;
  engine::Audio& audio;
  // SIZE, the visible area, ROOT_PATH / ROOT_DIR, STRINGS, userMainScore,
  // RING and Handle, read at each use.
  Globals& globals;
  std::function<EventPtr()> nextEvent;                    // eventsManager's getNextEvent
  std::function<void(double)> setServerDelay;             // gameManager's
  std::function<void(std::optional<double>)> setSyncBonus;  // gameManager's
  std::function<std::int64_t()> deviceSeconds;            // the device clock, whole epoch seconds
  // A whole number drawn uniformly from lo to hi, both included.
  std::function<int(int lo, int hi)> draw;
  std::function<void(engine::Group&)> addBackground;      // VISUAL_HELPER's Add_BG_VorelloGame
};

class SyncGame final : public SyncGameApi {
 public:
  // Work still pending when the module goes (the slides, the wait after a
  // tap) does nothing from then on; nothing is cancelled in the destructor,
  // which may run while the services themselves are being torn down.
  explicit SyncGame(SyncGameDeps deps);

  void Init(engine::Group* group) override;
  void CHECK(int secondsLeft, engine::Group& group) override;

  // The module's state, under its own names.
  bool ShouldShow_SyncGame = false;
  std::string currectAnswer = "pic1";
  bool didOverlayShowYet = false;
  std::shared_ptr<engine::Group> syncGroup = engine::newGroup();

  // The panel's symbols ("pic1" to "pic4") and points text of the latest
  // entry; nothing before the first.
  std::shared_ptr<engine::Image> symbol(int k) const;
  const std::shared_ptr<engine::Text>& pointsText() const { return points_; }
  // The symbols take a tap (from the end of the entry slide to the first tap).
  bool acceptsTaps() const { return accepting_; }

 private:
  void enter(engine::Group& group);
  void leave();
  bool tap(const std::shared_ptr<engine::Image>& symbol);
  void onRight();
  void onWrong();
  void setRingAlpha(double alpha);
  std::shared_ptr<engine::Image> picture(const std::string& path, double scale);

  SyncGameDeps deps_;
  Globals& G_;
  std::array<engine::SoundHandle, 2> rightSounds_{}, wrongSounds_{};
  std::array<std::shared_ptr<engine::Image>, 4> symbols_;
  std::shared_ptr<engine::Text> points_;
  bool accepting_ = false;
  engine::TimerId afterTap_ = 0;
  engine::Lifetime life_;
};

}  // namespace game
