// The live game module's implementation class. Everything it works with
// comes in one GameManagerDeps: the script's entry point fills it from the
// globals, tests and the tick benchmark with their own loop, router and
// client.
//
// Work that completes later (game-server replies, image downloads, one-shot
// timers) carries a token of the game that started it; quit and every INIT
// renew the game's lifetime, and work of an older game is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/device.hpp"
#include "engine/http.hpp"
#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/storage.hpp"
#include "engine/transition.hpp"
#include "game/EventRecord.hpp"
#include "game/globals.hpp"
#include "game/modules/gameManager.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/params.hpp"

namespace game {

class SceneRouterApi;
class EventsManagerApi;

// What the game module works with; every field must be filled, and each
// service must outlive the module. The modules beside it are reached through
// functions at each use: eventsManager is loaded after the game module, and
// either may be replaced while it runs.
struct GameManagerDeps {
  engine::Loop& loop;                 // timers and the device clock
  engine::Storage& storage;           // event images go into its temporary folder
  engine::Http& http;                 // image downloads
  engine::Device& device;             // idle timer and badge on suspend and resume
  engine::Transitions& transitions;   // cancelTimers stops every transition
  std::shared_ptr<JsonManagerApi> json;         // its own game-server client
  std::function<SceneRouterApi&()> router;      // `SceneRouter`
  std::function<EventsManagerApi&()> events;    // `eventsManager`
  Globals& globals;  // the process-wide state it reads and sets (appState, the event types)
};

class GameManager final : public GameManagerApi {
 public:
  explicit GameManager(GameManagerDeps deps);
  ~GameManager() override;

  void init() override;
  void quit(std::optional<int> state = std::nullopt) override;
  void pause() override;
  void unpause() override;
  void onSuspend() override;
  void onResume() override;

  double getServerDelay() override { return serverDelay_; }
  void setServerDelay(double newDelay) override { serverDelay_ = newDelay; }
  std::optional<std::string> getServerTime() override { return serverTimeForClosedDoors_; }
  std::optional<double> getGameID() override { return gameID_; }
  int getNumCorrectAnswers() override { return numCorrectAnswers_; }
  void setNumCorrectAnswers(int val) override { numCorrectAnswers_ = val; }
  std::optional<double> getSyncBonus() override { return syncBonus_; }
  void setSyncBonus(std::optional<double> newBonusValue) override { syncBonus_ = newBonusValue; }
  double getEventMinDuration(int eventType) override;

  void changeState(int state) override;
  void cancelTimers(bool cancelMainTimerFlag) override;

  // Local notifications of the show's events: both walk the event records
  // and change nothing; this build schedules no notification.
  void activateLocalNotifications();
  void cancelLocalNotifications();

  // --- the module frame, open to tests and the benchmark ---
  // The tick action of the current state.
  void update();
  std::optional<int> currentState() const { return currentState_; }
  std::optional<int> prevState() const { return prevState_; }
  int initState() const { return initState_; }
  bool isPaused() const { return isPaused_; }
  bool tickRunning() const;
  const EventPtr& currentEvent() const { return currentEvent_; }
  const EventPtr& sourceEvent() const { return sourceEvent_; }

 private:
  // --- clock ---
  std::int64_t now() const;
  double eventStart(const EventRecord& e) const;
  double eventEnd(const EventRecord& e) const;

  // --- tick ---
  void startUpdate();
  void stopUpdate();

  // --- entry and tick actions ---
  void enterInit();
  void enterDoorsClosed();
  void enterGetNextEvent();
  void onLandedBeforeEventSlot();
  void onLandedDuringEventSlot();
  void enterQuestionResults();
  void tickCountdown();
  void tickQuestion();
  void tickSurveyResults();
  void tickPicture();
  // The tick of a state that may wait for images: by their resources state
  // and the time left; `limit` is the least time left to show the event.
  void tickResources(std::optional<int> resources, int limit, void (GameManager::*show)(),
                     const char* counterScreen);
  void tickPleaseWait();
  void tickWaitOut();
  void tickUntilEnd();

  // --- programme cycle ---
  RequestCallback replyHandler();
  void jsonManagerCallback(const RequestResult& res);
  void parseXML();

  // --- screens ---
  void route(const std::string& path, const std::string& effect, std::int64_t time,
             engine::Params params = {});
  void routeEvent(const std::string& path, const RouteParam<EventPtr>& key, const EventPtr& record,
                  std::int64_t time = 400);
  void showQuestion();
  void showPicture();
  void showErrorScreen(int code);
  void updateCounterOn(const std::string& path, int secondsLeft);

  // --- images and poll results ---
  void loadEventResources(int eventIndex);
  void loadEventResourcesWrapper(int eventIndex, int delaySeconds);
  void getSurveyResults(int eventIndex);
  void getSurveyResultsWrapper(int eventIndex, int delaySeconds);
  void showSurveyResults();
  void checkSurveyResults(const EventPtr& poll);
  void onImageArrived(std::uint64_t load, int position, int imageNumber, const std::string& fileName,
                      const engine::HttpEvent& e);

  // Wraps work that completes later: it runs only while this object lives and
  // the game it was started in is the current one.
  template <class F>
  auto guarded(F fn);
  // Cancels a pending one-shot of that timer and starts it anew, guarded.
  void startOneShot(engine::TimerId& timer, std::int64_t delayMs, std::function<void()> fn);

  Globals& G_;
  engine::Loop& loop_;
  engine::Storage& storage_;
  engine::Http& http_;
  engine::Device& device_;
  engine::Transitions& transitions_;
  std::shared_ptr<JsonManagerApi> json_;
  std::function<SceneRouterApi&()> router_;
  std::function<EventsManagerApi&()> events_;
  engine::Lifetime life_;  // this object
  engine::Lifetime game_;  // the current game: renewed by quit and every INIT

  std::optional<int> currentState_, prevState_;
  int initState_ = INIT_STATE_DONE;
  double serverDelay_ = 0;
  std::optional<std::string> serverTimeForClosedDoors_;
  std::optional<double> gameID_, xmlVersion_, startTime_, gameType_;
  EventPtr currentEvent_, sourceEvent_;
  int numCorrectAnswers_ = 0;
  bool isPaused_ = false;
  std::optional<double> syncBonus_;
  std::int64_t checkForNewGameStartTime_ = 0;

  engine::TimerId updateTimerHandler_ = 0;
  engine::TimerId loadEventResourcesTimer_ = 0;
  engine::TimerId getSurveyResultsTimer_ = 0;
  engine::TimerId checkSurveyResultsTimer_ = 0;

  // An event reached within its slot that has no state of its own (no known
  // type): the please-wait state waits for its end instead of its start.
  bool pleaseWaitUntilEnd_ = false;
  // The current event is passed over in GET_NEXT_EVENT until it is no longer
  // chosen (a poll-results event without its poll, a re-check already made).
  bool waitingOutEvent_ = false;
  // The slot (event id, start) of the last re-check event fetched for.
  std::optional<std::pair<double, double>> checkedXmlSlot_;

  // The latest image load: only its arrivals count.
  struct Load {
    std::uint64_t serial = 0;
    EventPtr record;
    int expected = 0;
    int arrived = 0;
  } load_;
  // Downloads in flight by file name, so that no two write one file.
  std::map<std::string, engine::HttpId> downloads_;
};

}  // namespace game
