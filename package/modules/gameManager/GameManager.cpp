// The live game: the server-time offset, the programme cycle, the fourteen
// states with their entry and tick actions, the image preload and the poll
// results. Everything runs on the loop's thread; a state change runs to its
// end, nested changes included, before any tick, reply or timer runs.
#include "GameManager.hpp"

#include <utility>

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "game/events.hpp"
#include "game/params.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/screens.hpp"

namespace game {

namespace {

std::string num(double v) { return HeaderValue::numberText(v); }

// Poll-results events are not listed: their images belong to the poll, which is loaded through the
// source event's index.
bool hasImages(int eventType, const Globals& G) {
  return eventType == EVENT_TYPE_QUESTION || eventType == EVENT_TYPE_SURVEY ||
         eventType == EVENT_TYPE_PICTURE;
}

}  // namespace

GameManager::GameManager(GameManagerDeps deps)
    : G_(deps.globals),
      loop_(deps.loop),
      storage_(deps.storage),
      http_(deps.http),
      device_(deps.device),
      transitions_(deps.transitions),
      json_(std::move(deps.json)),
      router_(std::move(deps.router)),
      events_(std::move(deps.events)) {}

GameManager::~GameManager() {
  // Ended before the cancels, so a callback that still gets to run finds a dead token and does not
  // touch the members.
  life_.end();
  for (auto id : {updateTimerHandler_, loadEventResourcesTimer_, getSurveyResultsTimer_,
                  checkSurveyResultsTimer_})
    loop_.cancel(id);
  for (const auto& [name, id] : downloads_) http_.cancel(id);
}

template <class F>
auto GameManager::guarded(F fn) {
  // The token is taken when the work is wrapped, not when it runs. Work wrapped before quit
  // therefore stays dropped even after init has started a new game.
  return [game = game_.token(), fn = std::move(fn)](auto&&... args) {
    if (!game) return;
    fn(std::forward<decltype(args)>(args)...);
  };
}

void GameManager::startOneShot(engine::TimerId& timer, std::int64_t delayMs, std::function<void()> fn) {
  loop_.cancel(timer);
  timer = loop_.after(delayMs, guarded(std::move(fn)));
}

// ---------------------------------------------------------------- clock

std::int64_t GameManager::now() const { return loop_.deviceEpochSeconds(); }

// Moves a server time onto the device clock that now() reads. With a startTime of 1000 and a
// serverDelay_ of 5, the event starts when the device shows 1005. A missing start counts as 0.
double GameManager::eventStart(const EventRecord& e) const { return e.startTime.value_or(0) + serverDelay_; }

// With a start of 1005 and a duration of 30 the end is 1035. Without a duration the end equals the
// start, so the event can be waited for but not joined.
double GameManager::eventEnd(const EventRecord& e) const { return eventStart(e) + e.duration.value_or(0); }

double GameManager::getEventMinDuration(int eventType) {
  return eventMinDuration(eventType);
}

// ---------------------------------------------------------------- tick

void GameManager::startUpdate() {
  // Makes a second start replace the running tick, so two ticks do not run side by side.
  stopUpdate();
  updateTimerHandler_ = loop_.timer(
      DEFAULT_UPDATE_INTERVAL,
      [this, life = life_.token()](const engine::TimerEvent&) {
        // The tick is tied to the object's life, not to the game: quit and pause stop it by
        // cancelling the timer, not through a stale token.
        if (life) update();
      },
      0);
}

void GameManager::stopUpdate() {
  if (updateTimerHandler_) loop_.cancel(updateTimerHandler_);
  updateTimerHandler_ = 0;
}

bool GameManager::tickRunning() const { return updateTimerHandler_ && loop_.isActive(updateTimerHandler_); }

// ---------------------------------------------------------------- operations

void GameManager::init() {
  G_.appState = APP_STATE_GAME;
  changeState(GAME_STATE_INIT);
}

// The argument is ignored. The current state, the chosen event and the programme fields keep their
// values until a later init replaces them.
void GameManager::quit(std::optional<int>) {
  stopUpdate();
  // A game that was left takes no more replies or timers, and a resume that
  // the question screen still has pending finds nothing to resume.
  game_.renew();
  isPaused_ = false;
}

void GameManager::pause() {
  if (isPaused_) return;
  // Only the tick stops. Replies, one-shots and downloads still complete, and event times run on,
  // so the first tick after unpause may find the event already over.
  isPaused_ = true;
  stopUpdate();
}

void GameManager::unpause() {
  // Since quit clears the flag, an unpause that comes after it ends here and does not restart the
  // tick of a game that was left.
  if (!isPaused_) return;
  isPaused_ = false;
  startUpdate();
}

void GameManager::onSuspend() {
  engine::log("==== SUSPEND GAME ====");
  device_.setIdleTimer(true);  // the device may sleep again
}

void GameManager::onResume() {
  engine::log("==== RESUME GAME ====");
  device_.setIdleTimer(false);  // the screen stays on during the show
  if (device_.applicationIconBadgeNumber() > 0)
    device_.setApplicationIconBadgeNumber(device_.applicationIconBadgeNumber() - 1);
  // The whole cycle starts over, server time included, and quit first drops what the game before
  // the suspend still had pending.
  quit();
  init();
}

// Image downloads and game-server requests already under way are not stopped here. With the flag
// false the tick keeps running too.
void GameManager::cancelTimers(bool cancelMainTimerFlag) {
  transitions_.cancelAll();
  for (auto* id : {&loadEventResourcesTimer_, &getSurveyResultsTimer_, &checkSurveyResultsTimer_}) {
    loop_.cancel(*id);
    *id = 0;
  }
  if (cancelMainTimerFlag) stopUpdate();
}

namespace {
void walkEvents(EventsManagerApi* events) {
  if (!events) return;
  // Positions count from 1, and the number of events is read once before the walk.
  for (int position = 1, n = events->getNumEvents(); position <= n; ++position) events->getEvent(position);
}
}  // namespace

void GameManager::activateLocalNotifications() { walkEvents(G_.eventsManager.get()); }

void GameManager::cancelLocalNotifications() { walkEvents(G_.eventsManager.get()); }

void GameManager::changeState(int state) {
  // Both fields are set before the entry action, which may call changeState again. When this
  // returns, currentState_ can already be a later state than the one asked for. Entering the same
  // state again runs its entry action again and makes prevState_ equal to it.
  prevState_ = currentState_;
  currentState_ = state;
  switch (state) {
    case GAME_STATE_INIT: enterInit(); break;
    case GAME_STATE_DOORS_CLOSED: enterDoorsClosed(); break;
    case GAME_STATE_GET_NEXT_EVENT: enterGetNextEvent(); break;
    case GAME_STATE_COUNTDOWN: route("scenes/waitingScreen", "fromBottom", 400); break;
    case GAME_STATE_QUESTION:
    case GAME_STATE_SURVEY:
      // With images still on their way nothing is routed here; tickQuestion shows the screen once
      // they are loaded.
      if (currentEvent_ && currentEvent_->resourcesState == EVENT_RESOURCES_STATE_NONE) showQuestion();
      break;
    case GAME_STATE_SHOW_QUESTION_RESULTS: enterQuestionResults(); break;
    case GAME_STATE_SHOW_SURVEY_RESULTS:
      if (!sourceEvent_ || sourceEvent_->resourcesState == EVENT_RESOURCES_STATE_NONE) showSurveyResults();
      break;
    case GAME_STATE_PLEASE_WAIT: route("scenes/pleaseWaitScreen", "crossFade", 500); break;
    case GAME_STATE_GAMEOVER:
      // GAMEOVER has no tick action, so nothing here leaves it by time; the next INIT starts the
      // tick again.
      stopUpdate();
      route("scenes/gameEndScreen", "fromBottom", 400);
      break;
    case GAME_STATE_CHECK_XML_VERSION:
      json_->getXMLVerison(replyHandler(), gameID_.value_or(0), xmlVersion_.value_or(0));
      break;
    case GAME_STATE_TEXT: routeEvent("textScreen", params::event, currentEvent_); break;
    case GAME_STATE_PICTURE:
      if (!currentEvent_) break;
      // A picture event without images is an error, while a question without images is shown at
      // once. While images are pending, tickPicture takes over.
      if (currentEvent_->resourcesState == EVENT_RESOURCES_STATE_NONE)
        showErrorScreen(ERROR_CODE_NO_URL_FOR_PIC_EVENT);
      else if (currentEvent_->resourcesState != EVENT_RESOURCES_STATE_WAITING)
        showPicture();
      break;
    case GAME_STATE_VIDEO: routeEvent("videoScreen", params::event, currentEvent_); break;
    default: break;
  }
}

void GameManager::update() {
  if (!currentState_) return;
  // Every tick action but the closed-doors one reads the current event.
  if (!currentEvent_ && *currentState_ != GAME_STATE_DOORS_CLOSED) return;
  // The state is looked at once per tick, so a state entered by one of these actions gets its own
  // tick action on the next tick at the earliest.
  switch (*currentState_) {
    case GAME_STATE_DOORS_CLOSED:
      if (checkForNewGameStartTime_ - now() <= 0) changeState(GAME_STATE_INIT);
      break;
    case GAME_STATE_GET_NEXT_EVENT: tickWaitOut(); break;
    case GAME_STATE_COUNTDOWN: tickCountdown(); break;
    case GAME_STATE_QUESTION:
    case GAME_STATE_SURVEY: tickQuestion(); break;
    case GAME_STATE_SHOW_SURVEY_RESULTS: tickSurveyResults(); break;
    case GAME_STATE_PLEASE_WAIT: tickPleaseWait(); break;
    case GAME_STATE_PICTURE: tickPicture(); break;
    case GAME_STATE_SHOW_QUESTION_RESULTS:
    case GAME_STATE_TEXT:
    case GAME_STATE_VIDEO: tickUntilEnd(); break;
    default: break;  // INIT, GAMEOVER, CHECK_XML_VERSION: none
  }
}

// ---------------------------------------------------------------- entry actions

void GameManager::enterInit() {
  game_.renew();  // replies and timers of an earlier INIT are dropped
  isPaused_ = false;
  // Set ahead of the request because jsonManagerCallback picks its step by this value.
  initState_ = INIT_STATE_GET_SERVER_TIME;
  numCorrectAnswers_ = 0;
  // The handler must be made after the renewal above; one made before it would carry a dead token
  // and its reply would be dropped.
  json_->getServerTime(replyHandler());
  // INIT itself has no tick action. The tick is started here so that the states after it find it
  // running, also after a GAMEOVER or a pause.
  startUpdate();
}

void GameManager::enterDoorsClosed() {
  // A deadline on the device clock. When it is reached, update goes back to INIT and fetches the
  // programme again.
  checkForNewGameStartTime_ = now() + CHECK_FOR_NEW_GAME_INTERVAL;
  // Each unsuccessful retry comes back to this state, and the test keeps the screen from sliding
  // in anew each time.
  if (router_().getSceneName("current") != "scenes/closedDoors")
    route("scenes/closedDoors", "fromBottom", 400);
}

void GameManager::enterGetNextEvent() {
  // Both flags describe the event being left, so they are cleared before the next one is chosen.
  pleaseWaitUntilEnd_ = false;
  waitingOutEvent_ = false;
  currentEvent_ = events_().getNextEvent();
  if (!currentEvent_) {
    sourceEvent_ = nullptr;
    // Doors closed applies only when the first choice after INIT finds nothing. If an event was
    // passed over first, this state has entered itself, prevState_ is GAME_STATE_GET_NEXT_EVENT
    // and the game is over.
    changeState(prevState_ == GAME_STATE_INIT ? GAME_STATE_DOORS_CLOSED : GAME_STATE_GAMEOVER);
    return;
  }
  const auto t = now();
  const double start = eventStart(*currentEvent_);
  const double end = eventEnd(*currentEvent_);
  sourceEvent_ = events_().getSourceEvent(currentEvent_);
  const std::string head = "event #" + std::to_string(currentEvent_->index) + ": " +
                           eventTypeLogName(currentEvent_->eventType);
  if (t < start) {
    engine::log(head + " starts in " + num(start - t) + " seconds");
    onLandedBeforeEventSlot();
  } else if (t < end) {
    engine::log(head + " ends in " + num(end - t) + " seconds");
    // Joining late needs strictly more than the least time. With an end of 1035 and a least time
    // of 10, arriving at 1024 joins with 11 seconds left, and at 1025 the event is passed over.
    // The nested change relies on getNextEvent not giving the same event again.
    if (end - t > getEventMinDuration(currentEvent_->eventType))
      onLandedDuringEventSlot();
    else
      changeState(GAME_STATE_GET_NEXT_EVENT);
  } else {
    changeState(GAME_STATE_GET_NEXT_EVENT);
  }
}

void GameManager::onLandedBeforeEventSlot() {
  const auto& e = *currentEvent_;
  if (e.eventType == EVENT_TYPE_QUESTION || e.eventType == EVENT_TYPE_SURVEY) {
    // Even with a delay of 0 this is a timer, so the load starts after the countdown screen has
    // been routed.
    loadEventResourcesWrapper(e.index, 0);
    changeState(GAME_STATE_COUNTDOWN);
  } else if (e.eventType == EVENT_TYPE_SURVEY_RESULTS) {
    if (!sourceEvent_) {
      // The poll never comes: say so, then go on at the next event.
      showErrorScreen(ERROR_CODE_NO_SOURCE_EVENT);
      waitingOutEvent_ = true;
      return;
    }
    // Images and votes are fetched for the poll itself, not for the poll-results event that shows
    // them.
    loadEventResourcesWrapper(sourceEvent_->index, 0);
    getSurveyResultsWrapper(sourceEvent_->index, 0);
    changeState(GAME_STATE_PLEASE_WAIT);
  } else {
    changeState(GAME_STATE_PLEASE_WAIT);
  }
}

void GameManager::onLandedDuringEventSlot() {
  const auto& e = *currentEvent_;
  const int type = e.eventType;
  if (type == EVENT_TYPE_QUESTION || type == EVENT_TYPE_SURVEY) {
    // Called directly, not by timer, because the entry action reads the resources state set here:
    // NONE shows the question at once, WAITING leaves it to the tick.
    loadEventResources(e.index);
    changeState(type == EVENT_TYPE_QUESTION ? GAME_STATE_QUESTION : GAME_STATE_SURVEY);
  } else if (type == EVENT_TYPE_QUESTION_RESULTS) {
    changeState(GAME_STATE_SHOW_QUESTION_RESULTS);
  } else if (type == EVENT_TYPE_SURVEY_RESULTS) {
    if (!sourceEvent_) {
      showErrorScreen(ERROR_CODE_NO_SOURCE_EVENT);
      waitingOutEvent_ = true;
      return;
    }
    // Loaded and requested at once, so the entry below sees the poll's
    // new resources state and routes its results screen.
    loadEventResources(sourceEvent_->index);
    getSurveyResults(sourceEvent_->index);
    changeState(GAME_STATE_SHOW_SURVEY_RESULTS);
  } else if (type == EVENT_TYPE_TEXT) {
    changeState(GAME_STATE_TEXT);
  } else if (type == EVENT_TYPE_VIDEO) {
    changeState(GAME_STATE_VIDEO);
  } else if (type == EVENT_TYPE_CHECK_XML_VERSION) {
    // One fetch per re-check event; afterwards its slot is waited out.
    std::pair<double, double> slot{e.id.value_or(0), e.startTime.value_or(0)};
    // After a re-check the cycle chooses again and can land on the same event. Without this
    // comparison it would fetch over and over until the slot ended.
    if (checkedXmlSlot_ == slot) {
      waitingOutEvent_ = true;
      return;
    }
    // Stored before the request, so a fetch that fails also counts as made and is not repeated
    // within the slot.
    checkedXmlSlot_ = slot;
    changeState(GAME_STATE_CHECK_XML_VERSION);
  } else if (type == EVENT_TYPE_PICTURE) {
    loadEventResources(e.index);
    changeState(GAME_STATE_PICTURE);
  } else {
    // No state of its own: the please-wait screen until the event's end.
    pleaseWaitUntilEnd_ = true;
    changeState(GAME_STATE_PLEASE_WAIT);
  }
}

void GameManager::enterQuestionResults() {
  // The results screen receives the question's record, looked up from the position of the current
  // event, not the record of the reveal.
  auto question = currentEvent_
                      ? events_().getPrevEventByType(currentEvent_->index, EVENT_TYPE_QUESTION)
                      : nullptr;
  if (question)
    routeEvent("scenes/resultsScreen", params::result, question, 500);
  else
    showErrorScreen(ERROR_CODE_NO_QUESTION_FOUND_ON_REVEAL);
}

// ---------------------------------------------------------------- tick actions

void GameManager::tickCountdown() {
  const double W = eventStart(*currentEvent_) - now();
  if (W > 0) {
    // The cast drops the fraction: 4.9 seconds left show as 4.
    updateCounterOn("scenes/waitingScreen", static_cast<int>(W));
  } else if (currentEvent_->eventType == EVENT_TYPE_QUESTION) {
    changeState(GAME_STATE_QUESTION);
  } else if (currentEvent_->eventType == EVENT_TYPE_SURVEY) {
    changeState(GAME_STATE_SURVEY);
  } else {
    showErrorScreen(ERROR_CODE_NETWORK_INVALID_EVENT_TYPE);
  }
}

void GameManager::tickQuestion() {
  // Surveys share the question's screen and its least duration. Of the states that wait for
  // images, these two alone name a screen for the countdown.
  tickResources(currentEvent_->resourcesState, EVENT_QUESTION_MIN_DURATION, &GameManager::showQuestion,
                "scenes/questionScreen");
}

void GameManager::tickSurveyResults() {
  // The poll's images, with the time left of the poll-results event.
  tickResources(sourceEvent_ ? sourceEvent_->resourcesState : std::nullopt, EVENT_SURVEY_RESULTS_MIN_DURATION,
                &GameManager::showSurveyResults, nullptr);
}

void GameManager::tickPicture() {
  tickResources(currentEvent_->resourcesState, EVENT_PICTURE_MIN_DURATION, &GameManager::showPicture, nullptr);
}

void GameManager::tickResources(std::optional<int> resources, int limit, void (GameManager::*show)(),
                                const char* counterScreen) {
  // The time left is that of the current event, even when the resources belong to its poll. With a
  // limit of 10, loaded images are shown at 10 seconds left, and at 9 the event is given up.
  const double L = eventEnd(*currentEvent_) - now();
  switch (resources.value_or(0)) {
    case EVENT_RESOURCES_STATE_LOADED:
      if (L >= limit)
        (this->*show)();
      else
        changeState(GAME_STATE_GET_NEXT_EVENT);
      break;
    case EVENT_RESOURCES_STATE_NONE:
    case EVENT_RESOURCES_STATE_DONE:
      // At exactly 0 the event stays and the counter shows 0; the first tick past the end moves
      // on.
      if (L < 0)
        changeState(GAME_STATE_GET_NEXT_EVENT);
      else if (counterScreen)
        updateCounterOn(counterScreen, static_cast<int>(L));
      break;
    case EVENT_RESOURCES_STATE_WAITING:
      // Also the way out after a failed download, which leaves the state at WAITING for good.
      if (L < limit) changeState(GAME_STATE_GET_NEXT_EVENT);
      break;
    default: break;  // not loaded yet: nothing on this tick
  }
}

void GameManager::tickPleaseWait() {
  if (!currentEvent_) return;
  if (pleaseWaitUntilEnd_) {
    tickUntilEnd();
  } else if (eventStart(*currentEvent_) - now() < 0) {
    changeState(GAME_STATE_GET_NEXT_EVENT);
  }
}

void GameManager::tickUntilEnd() {
  if (currentEvent_ && eventEnd(*currentEvent_) - now() < 0) changeState(GAME_STATE_GET_NEXT_EVENT);
}

void GameManager::tickWaitOut() {
  // Choose again once the event is no longer chosen: its time left is down
  // to the least time of its type.
  if (waitingOutEvent_ && currentEvent_ &&
      eventEnd(*currentEvent_) - now() <= getEventMinDuration(currentEvent_->eventType))
    changeState(GAME_STATE_GET_NEXT_EVENT);
}

// ---------------------------------------------------------------- programme cycle

RequestCallback GameManager::replyHandler() {
  return guarded([this](const RequestResult& res) { jsonManagerCallback(res); });
}

void GameManager::jsonManagerCallback(const RequestResult& res) {
  // Kept before the result is checked, so a failed reply that still carries a server time updates
  // it.
  if (res.serverTime) serverTimeForClosedDoors_ = *res.serverTime;
  if (!res.result) {
    // Shown before any state change because the screen is given the current state. A failure
    // during INIT stays on this screen, since INIT has no tick action.
    showErrorScreen(ERROR_CODE_NETWORK_OR_SERVER);
    // A re-check that could not fetch keeps the programme already parsed.
    if (currentState_ == GAME_STATE_CHECK_XML_VERSION) changeState(GAME_STATE_GET_NEXT_EVENT);
    return;
  }
  if (currentState_ == GAME_STATE_INIT) {
    // INIT takes two replies in a fixed order: the clock offset first, then the programme, because
    // parseXML needs the offset to tell whether the game has started.
    if (initState_ == INIT_STATE_GET_SERVER_TIME) {
      serverDelay_ = static_cast<double>(res.serverDelay.value_or(0));
      initState_ = INIT_STATE_GET_EVENTS_XML;
      json_->getXMLVerison(replyHandler(), 1, 1);
    } else if (initState_ == INIT_STATE_GET_EVENTS_XML) {
      initState_ = INIT_STATE_DONE;
      parseXML();
    }
  } else if (currentState_ == GAME_STATE_CHECK_XML_VERSION) {
    events_().parseXMLVersion();
    parseXML();
  }
}

void GameManager::parseXML() {
  auto& events = events_();
  // Without events the fields below are not overwritten, so the id and version of an earlier
  // programme remain.
  if (!events.parseXML().hasEvents) {
    changeState(GAME_STATE_DOORS_CLOSED);
    return;
  }
  gameID_ = events.getGameID();
  xmlVersion_ = events.getXmlVersion();
  startTime_ = events.getStartTime();
  gameType_ = events.getGameType();
  // A game without a start time counts as not started.
  const bool started = startTime_ && *startTime_ + serverDelay_ <= static_cast<double>(now());
  // With a start time of 1000 and an offset of 5, a device clock of 1004 gives doors closed and
  // 1005 starts choosing events.
  changeState(started ? GAME_STATE_GET_NEXT_EVENT : GAME_STATE_DOORS_CLOSED);
}

// ---------------------------------------------------------------- screens

void GameManager::route(const std::string& path, const std::string& effect, std::int64_t time,
                        engine::Params params) {
  engine::SceneOptions o;
  o.effect = effect;
  o.time = time;
  o.params = std::move(params);
  router_().gotoScene(path, std::move(o));
}

void GameManager::routeEvent(const std::string& path, const RouteParam<EventPtr>& key, const EventPtr& record,
                             std::int64_t time) {
  engine::Params p;
  key.set(p, record);
  route(path, "crossFade", time, std::move(p));
}

void GameManager::showQuestion() {
  // Marked before routing so that the next tick takes the DONE branch and only counts down,
  // instead of routing the screen again. showPicture does the same.
  currentEvent_->resourcesState = EVENT_RESOURCES_STATE_DONE;
  routeEvent("scenes/questionScreen", params::event, currentEvent_);
}

void GameManager::showPicture() {
  currentEvent_->resourcesState = EVENT_RESOURCES_STATE_DONE;
  routeEvent("pictureScreen", params::event, currentEvent_);
}

// Only the screen changes. The state stays as it is and its tick action goes on; -1 stands for no
// state entered yet.
void GameManager::showErrorScreen(int code) {
  engine::Params p;
  params::errorCode.set(p, code);
  params::state.set(p, currentState_.value_or(-1));
  route("scenes/errorScreen", "fromBottom", 400, std::move(p));
}

void GameManager::updateCounterOn(const std::string& path, int secondsLeft) {
  auto& router = router_();
  // Another screen, such as the error screen, may be in front; the counter is then left alone. A
  // scene that is not a CounterScreen is skipped as well.
  if (router.getSceneName("current") != path) return;
  if (auto screen = std::dynamic_pointer_cast<CounterScreen>(router.getScene(path)))
    screen->UpdateCounter(secondsLeft);
}

// ---------------------------------------------------------------- images

void GameManager::loadEventResourcesWrapper(int eventIndex, int delaySeconds) {
  // The delay is given in seconds and the timer takes milliseconds, so 2 becomes 2000.
  startOneShot(loadEventResourcesTimer_, delaySeconds * 1000, [this, eventIndex] { loadEventResources(eventIndex); });
}

void GameManager::loadEventResources(int eventIndex) {
  auto record = events_().getEvent(eventIndex);
  if (!record) return;
  // The serial goes up before the image checks, so loading a record without images also makes
  // arrivals of the previous load stale.
  load_ = Load{load_.serial + 1, record, 0, 0};
  if (!hasImages(record->eventType, G_)) return;
  const int n = record->imgsUrl ? static_cast<int>(record->imgsUrl->size()) : 0;
  if (n == 0) {
    record->resourcesState = EVENT_RESOURCES_STATE_NONE;
    return;
  }
  record->resourcesState = EVENT_RESOURCES_STATE_WAITING;
  load_.expected = n;
  auto& storage = storage_;
  auto& http = http_;
  // The file name comes from the record's position and the image number
  // alone, never from the address; its format is told by its content.
  for (const auto& [k, url] : *record->imgsUrl) {
    const std::string name = "event" + std::to_string(record->index) + "img" + std::to_string(k) + ".png";
    // Names repeat between loads, so a file left by an earlier one is removed before the new
    // download.
    storage.remove(engine::BaseDir::Temporary, name);
    if (auto it = downloads_.find(name); it != downloads_.end()) {
      http.cancel(it->second);  // never two downloads into one file
      downloads_.erase(it);
    }
    engine::HttpRequest req;
    req.url = url;
    const auto load = load_.serial;
    const int position = record->index;
    const int imageNumber = k;
    // The callback needs its own id, which is known only once download has returned; the shared
    // value lets it read the id later.
    auto id = std::make_shared<engine::HttpId>(0);
    *id = http.download(
        std::move(req), engine::BaseDir::Temporary, name,
        [this, life = life_.token(), game = game_.token(), id, load, position, imageNumber,
         name](const engine::HttpEvent& e) {
          // Tested before anything else because downloads_ is a member of an object that may be
          // gone.
          if (!life || e.phase != engine::HttpEvent::Phase::Ended) return;
          // A newer download may have taken over this name, so the entry goes only if it still
          // holds this id. This comes before the game check, so that downloads of a game that was
          // left are cleared from the map too.
          if (auto it = downloads_.find(name); it != downloads_.end() && it->second == *id) downloads_.erase(it);
          if (game) onImageArrived(load, position, imageNumber, name, e);
        });
    downloads_[name] = *id;
  }
}

void GameManager::onImageArrived(std::uint64_t load, int position, int imageNumber, const std::string& fileName,
                                 const engine::HttpEvent& e) {
  // A failed image is not counted, so arrived stays below expected and the load does not become
  // LOADED.
  if (e.isError) {
    engine::log("loadEventResources error - download failed");
    return;
  }
  if (load != load_.serial || !load_.record) return;  // an earlier load's arrival
  ++load_.arrived;
  events_().setEventImgName(position, imageNumber, fileName);
  // With three images the third arrival completes the load; the screen follows on the next tick of
  // the waiting state.
  if (load_.arrived == load_.expected) load_.record->resourcesState = EVENT_RESOURCES_STATE_LOADED;
}

// ---------------------------------------------------------------- poll results

void GameManager::getSurveyResultsWrapper(int eventIndex, int delaySeconds) {
  startOneShot(getSurveyResultsTimer_, delaySeconds * 1000, [this, eventIndex] { getSurveyResults(eventIndex); });
}

void GameManager::getSurveyResults(int eventIndex) {
  auto poll = events_().getEvent(eventIndex);
  if (!poll) return;
  HeaderValue gameId = gameID_ ? HeaderValue(*gameID_) : HeaderValue();
  HeaderValue pollId = poll->id ? HeaderValue(*poll->id) : HeaderValue();
  // The reply is written to the captured record, so it reaches the right poll even if sourceEvent_
  // has changed since.
  json_->getPollResults(gameId, pollId, guarded([poll](const RequestResult& res) {
    NumberList results;
    // Each answer starts at 0, so one without votes still has an entry. With answers 1 and 2,
    // whose ids are 11 and 12, a single vote entry of 60 for id 12 gives 0 and 60. Votes for
    // unknown ids are ignored.
    if (poll->answers)
      for (const auto& [k, text] : *poll->answers) results[k] = 0;
    if (res.votes && poll->answersId)
      for (const auto& vote : *res.votes)
        for (const auto& [k, answerId] : *poll->answersId)
          if (results.count(k) && answerId == vote.answerId) results[k] = vote.percentage;
    poll->results = std::move(results);
    // Set even when the reply carries no votes, so that checkSurveyResults stops waiting and shows
    // the zeros.
    poll->hasResults = true;
    engine::log("has results");
  }));
}

void GameManager::showSurveyResults() {
  auto poll = sourceEvent_;
  startOneShot(checkSurveyResultsTimer_, 20, [this, poll] { checkSurveyResults(poll); });
}

void GameManager::checkSurveyResults(const EventPtr& poll) {
  // The wait belongs to the poll-results state of one poll; it ends with it.
  if (currentState_ != GAME_STATE_SHOW_SURVEY_RESULTS) return;
  if (!sourceEvent_) {
    showErrorScreen(ERROR_CODE_NO_POLL_FOUND_ON_REVEAL);
    return;
  }
  if (sourceEvent_ != poll) return;
  if (poll->hasResults) {
    // Marked only now that the results are there; from here on tickSurveyResults just waits for
    // the end of the event.
    poll->resourcesState = EVENT_RESOURCES_STATE_DONE;
    routeEvent("surveyResultScreen", params::event, poll);
    return;
  }
  // Looks again every 20 ms until the reply has filled the record. A change of state, a different
  // poll or a renewed game ends the chain.
  startOneShot(checkSurveyResultsTimer_, 20, [this, poll] { checkSurveyResults(poll); });
}

}  // namespace game
