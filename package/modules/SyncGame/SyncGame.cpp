// The sync mini-game: the window around the broadcast's symbol, the panel's
// entry and leaving, the one tap per panel, and what a right tap does to the
// game's clock, the running score and the pending bonus.
#include "SyncGame.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/log.hpp"
#include "game/StringTable.hpp"

namespace game {

namespace {

// Font and sound files of the mini-game. The sounds ship with the app, not
// with the packages, so they come from the app's resources in every mode.
constexpr const char* ScoreFont = "HelveticaNeueLTStd-Hv.otf";
constexpr const char* kRightSoundFiles[] = {"sounds/correctAnswer1.mp3", "sounds/correctAnswer2.mp3"};
constexpr const char* kWrongSoundFiles[] = {"sounds/wrongAnswer1.mp3", "sounds/wrongAnswer2.mp3"};

// The event position of question n in a programme where every question is
// followed by its results: 2n - 1.
constexpr bool isSyncPosition(int index) {
  for (int n : QUESTIONS_TO_SHOW_SYNC_BEFORE)
    if (index == 2 * n - 1) return true;
  return false;
}

std::string symbolTag(int k) { return "pic" + std::to_string(k); }

}  // namespace

SyncGame::SyncGame(SyncGameDeps deps) : deps_(std::move(deps)), G_(deps_.globals) {
  for (std::size_t i = 0; i < 2; ++i) {
    rightSounds_[i] = deps_.audio.loadSound(engine::BaseDir::Resource, kRightSoundFiles[i]);
    wrongSounds_[i] = deps_.audio.loadSound(engine::BaseDir::Resource, kWrongSoundFiles[i]);
  }
}

std::shared_ptr<engine::Image> SyncGame::symbol(int k) const {
  return k >= 1 && k <= 4 ? symbols_[static_cast<std::size_t>(k - 1)] : nullptr;
}

void SyncGame::Init(engine::Group*) {
  // A panel left in place when the waiting screen was left in the middle of
  // it (and not waiting out a tap) goes out of view, so that the coming
  // question gets a fresh one.
  if (didOverlayShowYet && !deps_.loop.isActive(afterTap_)) {
    deps_.transitions.cancelTarget(syncGroup.get());
    syncGroup->x = -G_._Actual_W;
    didOverlayShowYet = false;
    accepting_ = false;
    setRingAlpha(1);
  }
  EventPtr next = deps_.nextEvent ? deps_.nextEvent() : nullptr;
  if (!next) {
    ShouldShow_SyncGame = false;
    engine::log("SYNC GAME> no next event: no sync game");
    return;
  }
  if (next->rightAnswer && *next->rightAnswer == std::floor(*next->rightAnswer))
    currectAnswer = "pic" + std::to_string(static_cast<long long>(*next->rightAnswer));
  else
    currectAnswer = next->rightAnswer ? "pic" + numberText(*next->rightAnswer) : "pic";
  ShouldShow_SyncGame = isSyncPosition(next->index);
  engine::log("SYNC GAME> event #" + std::to_string(next->index) +
              (ShouldShow_SyncGame ? ": sync game before it" : ": no sync game"));
}

void SyncGame::CHECK(int secondsLeft, engine::Group& group) {
  if (!ShouldShow_SyncGame) return;
  engine::log("SYNC GAME> seconds left " + std::to_string(secondsLeft));
  if (secondsLeft >= SyncGame_Start - 2 && secondsLeft <= SyncGame_Start && !didOverlayShowYet) {
    didOverlayShowYet = true;
    enter(group);
  } else if (secondsLeft <= SyncGame_End && didOverlayShowYet) {
    leave();
  }
}

std::shared_ptr<engine::Image> SyncGame::picture(const std::string& path, double scale) {
  auto img = deps_.display.newImage(syncGroup.get(), G_.ROOT_PATH + path, G_.ROOT_DIR);
  if (img) img->xScale = img->yScale = scale;
  return img;
}

void SyncGame::enter(engine::Group& group) {
  setRingAlpha(0);
  // Earlier panels' objects go: only the latest takes taps.
  deps_.transitions.cancelTarget(syncGroup.get());
  for (const auto& s : symbols_)
    if (s) deps_.transitions.cancelTarget(s.get());
  if (points_) deps_.transitions.cancelTarget(points_.get());
  while (syncGroup->numChildren() > 0) syncGroup->children().back()->removeSelf();
  symbols_ = {};
  points_.reset();
  accepting_ = false;

  // Upper left, upper right, lower left, lower right, shuffled (Fisher-Yates).
  const double dx = G_.SIZE(230), top = G_._CY + G_.SIZE(130), bottom = G_._CY + G_.SIZE(520);
  std::array<engine::Point, 4> places = {{{G_._CX - dx, top}, {G_._CX + dx, top},
                                          {G_._CX - dx, bottom}, {G_._CX + dx, bottom}}};
  for (int i = 4; i >= 2; --i) {
    const int j = deps_.draw(1, i);
    std::swap(places[static_cast<std::size_t>(i - 1)], places[static_cast<std::size_t>(j - 1)]);
  }

  if (deps_.addBackground) deps_.addBackground(*syncGroup);
  if (auto logo = picture("pics/newMainMenu/zqv_logo.png", 1.3)) {
    logo->x = G_._CX;
    logo->y = G_._Actual_Top + G_.SIZE(300);
  }
  if (auto title = picture("pics/syncGame/sync_Game_Text.png", 1.3)) {
    title->x = G_._CX;
    title->y = G_._Actual_Top + G_.SIZE(680);
  }
  engine::Guarded<SyncGame> self(this, life_.token());
  for (int k = 1; k <= 4; ++k) {
    auto img = picture("pics/syncGame/" + std::to_string(k) + ".png", 1.6);
    if (!img) continue;
    img->x = places[static_cast<std::size_t>(k - 1)].x;
    img->y = places[static_cast<std::size_t>(k - 1)].y;
    img->tag = symbolTag(k);
    std::weak_ptr<engine::Image> weak = img;
    img->tapListener = [self, weak](engine::TapEvent&) {
      auto* game = self.get();
      auto target = weak.lock();
      return game && target ? game->tap(target) : false;
    };
    symbols_[static_cast<std::size_t>(k - 1)] = img;
  }
  engine::TextOptions o;
  o.x = G_._CX;
  o.y = G_._Actual_Bottom - G_.SIZE(150);
  o.font = ScoreFont;
  o.fontSize = 150;
  o.align = "center";
  points_ = engine::newText(syncGroup.get(), o);
  points_->xScale = points_->yScale = 0.01;
  engine::log("SYNC GAME> right symbol " + currectAnswer);

  syncGroup->x = -G_._Actual_W;
  group.insert(syncGroup);  // on top of the screen's group
  engine::TransitionParams slide;
  slide.x = 0;
  slide.time = SyncGame_SLIDE_MS;
  slide.onComplete = [self](engine::DisplayObject&) {
    if (auto* game = self.get()) game->accepting_ = true;
  };
  deps_.transitions.to(syncGroup, slide);
}

void SyncGame::leave() {
  didOverlayShowYet = false;
  accepting_ = false;
  deps_.transitions.cancelTarget(syncGroup.get());
  engine::Guarded<SyncGame> self(this, life_.token());
  engine::TransitionParams slide;
  slide.x = -G_._Actual_W;
  slide.time = SyncGame_SLIDE_MS;
  slide.onComplete = [self](engine::DisplayObject&) {
    if (auto* game = self.get()) game->setRingAlpha(1);
  };
  deps_.transitions.to(syncGroup, slide);
}

bool SyncGame::tap(const std::shared_ptr<engine::Image>& symbol) {
  if (!accepting_) return true;  // one try per panel
  accepting_ = false;
  symbol->xScale = symbol->yScale = 0.9;
  symbol->alpha = 0.7;
  if (symbol->tag == engine::Tag(currectAnswer))
    onRight();
  else
    onWrong();
  return true;
}

void SyncGame::onRight() {
  deps_.audio.play(rightSounds_[static_cast<std::size_t>(deps_.draw(1, 2) - 1)]);
  const std::string bonus = numberText(syncBonusValue);
  if (points_) {
    points_->text = "+" + bonus;
    points_->isVisible = true;
    engine::TransitionParams grow;
    grow.xScale = grow.yScale = 1;
    grow.time = SyncGame_SLIDE_MS;
    deps_.transitions.to(points_, grow);
  }
  // The countdown to the coming event stands at the re-sync point from now.
  if (EventPtr next = deps_.nextEvent ? deps_.nextEvent() : nullptr; next && next->startTime) {
    const double delay = static_cast<double>(deps_.deviceSeconds()) - (*next->startTime - SyncGame_RESYNC_in_Sec);
    deps_.setServerDelay(delay);
    engine::log("SYNC GAME> right: clock aligned, server delay " + numberText(delay));
  } else {
    engine::log("SYNC GAME> right: no next event, clock left as it was");
  }
  engine::Guarded<SyncGame> self(this, life_.token());
  std::weak_ptr<engine::Text> text = points_;
  afterTap_ = deps_.loop.after(SyncGame_AFTER_TAP_MS, [self, text] {
    auto* game = self.get();
    if (!game) return;
    game->G_.userMainScore = numberText(scoreNumber(game->G_.userMainScore) + syncBonusValue);
    game->deps_.setSyncBonus(syncBonusValue);
    if (auto t = text.lock()) t->isVisible = false;
    game->leave();
  });
}

void SyncGame::onWrong() {
  deps_.audio.play(wrongSounds_[static_cast<std::size_t>(deps_.draw(1, 2) - 1)]);
  if (points_) {
    const std::string* word = nullptr;
    if (G_.STRINGS && G_.STRINGS->has("POINTS")) word = &G_.STRINGS->text("POINTS");
    points_->text = "0 " + (word ? *word : std::string());
    points_->isVisible = true;
    engine::TransitionParams grow;
    grow.xScale = grow.yScale = 0.55;
    grow.time = SyncGame_SLIDE_MS;
    deps_.transitions.to(points_, grow);
  }
  engine::log("SYNC GAME> wrong symbol");
  engine::Guarded<SyncGame> self(this, life_.token());
  afterTap_ = deps_.loop.after(SyncGame_AFTER_TAP_MS, [self] {
    if (auto* game = self.get()) game->leave();
  });
}

void SyncGame::setRingAlpha(double alpha) {
  for (const auto* o : {&G_.RING, &G_.Handle})
    if (*o) (*o)->alpha = alpha;
}

}  // namespace game
