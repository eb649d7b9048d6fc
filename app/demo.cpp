/*
 * Plays the part of a person at the controls by finding tagged controls in a scene's view and
 * sending touches at their centres. AutoAnswerer keeps the event from the latest will-show, waits
 * the rule's delay once the question screen has come in, then picks a button and presses it.
 * MenuTour is a state machine run by a repeating timer: each poll looks at the router, the scene
 * manager, the alerts and the user, and moves on only when the state its step needs is there. Both
 * press through pressTagged and both need onShown called for each screen that comes in. Their
 * timers hold a lifetime token, so a callback that fires after its owner is gone does nothing.
 */
#include "demo.hpp"

#include <charconv>
#include <functional>
#include <regex>

#include "engine/display.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/widget.hpp"
#include "game/events.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/StringTable.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/params.hpp"
#include "host.hpp"

namespace app {

namespace {

constexpr int kButtons = 4;

// Stays 0 when the text has no leading digits. The patterns below pass at most seven digits, so
// the largest value is 9999999.
std::int64_t number(const std::string& text) {
  std::int64_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// The touchable, visible object with that tag, depth first.
engine::DisplayObject* findTagged(engine::DisplayObject& obj, const engine::Tag& tag) {
  // A hidden group ends the search for its whole subtree, so a visible child inside it is not
  // found either.
  if (!obj.isVisible) return nullptr;
  // An object with the right tag but no touch handler does not end the search; its children are
  // still looked at.
  if (obj.tag == tag && obj.hasTouchHandler()) return &obj;
  if (auto* group = dynamic_cast<engine::Group*>(&obj))
    for (const auto& child : group->children())
      if (auto* found = findTagged(*child, tag)) return found;
  return nullptr;
}

// The rows of the view's first table view built so far.
std::size_t renderedRows(engine::DisplayObject& obj) {
  if (!obj.isVisible) return 0;
  if (auto* table = dynamic_cast<engine::TableView*>(&obj)) return table->renderedRowCount();
  if (auto* group = dynamic_cast<engine::Group*>(&obj))
    for (const auto& child : group->children())
      if (auto n = renderedRows(*child)) return n;
  // 0 stands for no table as well as for a table without rows yet, so the search goes on past an
  // empty table to the next sibling.
  return 0;
}

}  // namespace

std::optional<AutoAnswer> parseAutoAnswer(std::string_view text, std::string* error) {
  static const std::regex right(R"(right after (\d{1,7}) ms)");
  static const std::regex always(R"(always ([1-4])(?: after (\d{1,7}) ms)?)");
  const std::string s(text);
  std::smatch m;
  AutoAnswer rule;
  // regex_match needs the whole text to fit, so extra words or spaces fail. "right after 500 ms"
  // gives right = true and afterMs = 500.
  if (std::regex_match(s, m, right)) {
    rule.right = true;
    rule.afterMs = number(m[1]);
    return rule;
  }
  // "always 3" gives button 3 with the default 1000 ms; "always 3 after 250 ms" gives button 3 and
  // 250 ms.
  if (std::regex_match(s, m, always)) {
    rule.button = static_cast<int>(number(m[1]));
    if (m[2].matched) rule.afterMs = number(m[2]);
    return rule;
  }
  if (error)
    *error = "demo.autoAnswer \"" + s + "\" is neither \"right after N ms\" nor \"always K\" (K 1 to 4, " +
             "optionally \"after N ms\")";
  return std::nullopt;
}

AutoAnswerer::AutoAnswerer(Host& host, AutoAnswer rule) : host_(host), rule_(rule) {}

// Replaces the event even when the scene carries none, so that a question from an earlier scene is
// not answered again.
void AutoAnswerer::onWillShow(const engine::SceneEvent& event) {
  const game::EventPtr* e = game::params::event.find(event.params);
  event_ = e ? *e : nullptr;
}

void AutoAnswerer::onShown(const std::string& sceneName) {
  auto& G = host_.globals();
  // Counted before the checks below, so that another screen coming in, whichever it is, makes a
  // pending answer stale.
  ++showing_;
  // The router knows the screen path, the scene manager the engine scene's name. The first check
  // wants the question screen, the second that the scene just shown is the current one and not,
  // say, an overlay.
  if (!G.SceneRouter || G.SceneRouter->getSceneName("current") != std::optional<std::string>(kQuestionScreen)) return;
  if (host_.scenes().getSceneName("current") != std::optional<std::string>(sceneName)) return;
  // The token is tested before showing_ is read, since the answerer may be gone by then. The
  // counter catches the same scene name being shown a second time within the delay.
  host_.loop().after(rule_.afterMs, [this, life = life_.token(), sceneName, showing = showing_] {
    // Only while that showing is still the one on screen.
    if (!life || showing != showing_) return;
    if (host_.scenes().getSceneName("current") != std::optional<std::string>(sceneName)) return;
    press(sceneName, choose());
  });
}

// Runs when the delay is over and reads the event held then. With the "right" rule, a rightAnswer
// of 3 gives button 3; an unset one, or 5, falls back to button 1.
int AutoAnswerer::choose() {
  if (!rule_.right) return rule_.button;
  const auto& e = event_;
  if (e && e->eventType == game::EVENT_TYPE_QUESTION && e->rightAnswer && *e->rightAnswer >= 1 &&
      *e->rightAnswer <= kButtons)
    return static_cast<int>(*e->rightAnswer);
  return 1;
}

bool AutoAnswerer::press(const std::string& sceneName, int button) {
  engine::log("demo: answering with button " + std::to_string(button));
  if (!pressTagged(host_, sceneName, button)) return false;
  ++answered_;
  return true;
}

bool pressTagged(Host& host, const std::string& sceneName, const engine::Tag& tag) {
  auto scene = host.scenes().getScene(sceneName);
  engine::DisplayObject* target = scene && scene->view ? findTagged(*scene->view, tag) : nullptr;
  if (!target) {
    engine::log("demo: " + sceneName + " shows no control " + tag.toString());
    return false;
  }
  // The point is worked out before the first touch, because a touch handler may change the display
  // tree; target is not used after that.
  const auto at = engine::Display::centerOf(*target);
  host.display().touch(engine::TouchPhase::Began, at.x, at.y);
  host.display().touch(engine::TouchPhase::Ended, at.x, at.y);
  return true;
}

// Words for the log: poll puts them in front of "did not come within 90 s" when a step runs out of
// time.
const char* stepName(MenuTour::Step step) {
  using S = MenuTour::Step;
  switch (step) {
    case S::Menu: return "the main menu";
    case S::WaitForPerson: return "the sign-in";
    case S::Settings: return "the user settings";
    case S::OpenHighScores: return "the high-scores button";
    case S::Rows: return "the high scores' rows";
    case S::Back: return "the way back to the main menu";
    case S::Play: return "Play";
    case S::Done: return "the end of the tour";
    case S::Failed: return "a failed tour";
  }
  return "";
}

MenuTour::MenuTour(Host& host, Options options) : host_(host), options_(std::move(options)) {}

void MenuTour::start() {
  // Sets the first deadline. deadline_ starts at 0, which poll would take for a step that has run
  // out of time.
  go(Step::Menu);
  poll();
}

void MenuTour::onShown(const std::string& sceneName) { lastShown_ = sceneName; }

// The only place that changes step_, so that each step starts with a full timeout of its own.
void MenuTour::go(Step next) {
  step_ = next;
  deadline_ = host_.loop().nowMs() + options_.stepTimeoutMs;
}

void MenuTour::later(std::int64_t ms, std::function<void()> fn) {
  host_.loop().after(ms, [life = life_.token(), fn = std::move(fn)] {
    if (life) fn();
  });
}

// That screen path is the router's, its engine scene has come in last
// (its entry effect is over), and nothing covers it.
bool MenuTour::shownNow(const char* path, const char* kind) {
  auto& G = host_.globals();
  if (!G.SceneRouter || G.SceneRouter->getSceneName(kind) != std::optional<std::string>(path)) return false;
  // lastShown_ changes only when a scene has come in, so a scene that is already the manager's but
  // still in its entry effect does not match.
  return host_.scenes().getSceneName(kind) == std::optional<std::string>(lastShown_) && !busy();
}

bool MenuTour::busy() { return host_.ui().activityIndicator() || !host_.ui().alerts().empty(); }

// The menu in, with no overlay over it. The user settings shown over the
// menu may have come in after it: the menu stayed.
bool MenuTour::menuReady() {
  auto& G = host_.globals();
  if (!G.SceneRouter || G.SceneRouter->getSceneName("current") != std::optional<std::string>(kMainMenu)) return false;
  if (host_.scenes().getSceneName("overlay") || busy()) return false;
  const auto scene = host_.scenes().getSceneName("current");
  // The check for an empty settingsScene_ matters before the first screen is in: lastShown_ is
  // empty then too, and the two would match.
  return scene && (lastShown_ == *scene || (!settingsScene_.empty() && lastShown_ == settingsScene_));
}

// An alert during the sign-in: the move of the account to this device is
// accepted; anything else is the sign-in's failure.
bool MenuTour::answerAlert() {
  // True means an alert was up and has been dealt with, so the caller leaves the rest of its step
  // to a later poll.
  const auto alerts = host_.ui().alerts();
  if (alerts.empty()) return false;
  auto& G = host_.globals();
  const std::string moveTitle = G.STRINGS ? G.STRINGS->text("Already_Registered_with_Other_Device", "title") : "";
  // Without the string table moveTitle is empty; the check keeps an alert with an empty title from
  // passing for the account move.
  if (!moveTitle.empty() && alerts.front().title == moveTitle) {
    engine::log("demo: the account moves to this device");
    host_.ui().pressAlertButton(1);
    return true;
  }
  engine::log("demo: the sign-in failed (\"" + alerts.front().title + "\"); the tour ends");
  go(Step::Failed);
  return true;
}

// Takes at most one step, then sets the timer for the next look. A step whose state is not there
// yet just breaks out and is tried again 250 ms later, until its deadline.
void MenuTour::poll() {
  if (step_ == Step::Done || step_ == Step::Failed) return;
  if (host_.loop().nowMs() > deadline_) {
    engine::log(std::string("demo: ") + stepName(step_) + " did not come within " +
                std::to_string(options_.stepTimeoutMs / 1000) + " s; the tour ends");
    go(Step::Failed);
    return;
  }
  auto& G = host_.globals();
  // Noted at every poll, whatever the step, because menuReady needs the name after the overlay has
  // closed.
  if (G.SceneRouter && G.SceneRouter->getSceneName("overlay") == std::optional<std::string>(kUserSettings))
    settingsScene_ = host_.scenes().getSceneName("overlay").value_or("");
  const bool guest = !G.USER || G.USER->isGuest;
  const auto current = host_.scenes().getSceneName("current").value_or("");
  // While a delayed press is pending, polls still watch the deadline but take no step. Otherwise
  // the 1500 ms wait in Rows would queue a new press at each 250 ms tick.
  if (!pressing_) switch (step_) {
      case Step::Menu:
        deadline_ = host_.loop().nowMs() + options_.stepTimeoutMs;  // the packages may take long
        if (!menuReady()) break;
        if (!guest) {
          go(options_.signIn ? Step::OpenHighScores : Step::Play);
        } else if (options_.signIn) {
          engine::log("demo: signing in through the main menu");
          // The step moves on only if the control was found; a failed press leaves it at Menu for
          // the next poll to try again.
          if (pressTagged(host_, current, "signupBtn")) go(Step::Settings);
        } else {
          engine::log("demo: waiting for the person to sign in");
          go(Step::WaitForPerson);
        }
        break;
      case Step::WaitForPerson:
        deadline_ = host_.loop().nowMs() + options_.stepTimeoutMs;  // as long as it takes
        if (!guest && menuReady()) go(Step::Play);
        break;
      case Step::Settings:
        if (answerAlert()) break;
        if (shownNow(kUserSettings, "overlay")) {
          engine::log("demo: signed in as " + G.USER->USER_INFO.fbID.value_or("?") + "; closing the user settings");
          if (pressTagged(host_, lastShown_, "done")) go(Step::OpenHighScores);
        }
        break;
      case Step::OpenHighScores:
        if (!menuReady()) break;
        engine::log("demo: opening the high scores");
        if (pressTagged(host_, current, "HighScores")) go(Step::Rows);
        break;
      case Step::Rows: {
        if (!shownNow(kHighScores)) break;
        auto scene = host_.scenes().getScene(current);
        const std::size_t rows = scene && scene->view ? renderedRows(*scene->view) : 0;
        if (rows == 0) break;
        engine::log("demo: the high scores show " + std::to_string(rows) + " rows");
        // Runs before the back press is queued, while the high scores are still on screen.
        if (options_.onRows) options_.onRows();
        pressing_ = true;
        later(1500, [this, current] {
          pressing_ = false;
          if (pressTagged(host_, current, "back")) go(Step::Back);
        });
        break;
      }
      case Step::Back:
        if (menuReady()) go(Step::Play);
        break;
      case Step::Play:
        if (!menuReady()) break;
        pressing_ = true;
        later(1000, [this] {
          pressing_ = false;
          // Checked again because an alert or overlay may have come up during the second's wait.
          // The step is still Play and pressing_ is cleared, so the next poll starts over.
          if (!menuReady()) return;
          engine::log("demo: pressing Play");
          if (pressTagged(host_, host_.scenes().getSceneName("current").value_or(""), "Play")) go(Step::Done);
        });
        break;
      case Step::Done:
      case Step::Failed:
        return;
    }
  later(250, [this] { poll(); });
}

}  // namespace app
