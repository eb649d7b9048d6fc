// The live game's operations (global handle `gameManager`): the game clock in
// step with the game server's, the programme cycle (server time, programme,
// closed doors or the walk through the events) and the game's state machine
// on one repeating 400 ms tick. Screens are views: the module routes them
// through the scene router with the event record in the routing parameters
// (`event`, `result`, `errorCode`, `state`: game/params.hpp) and drives the waiting and question screens through UpdateCounter
// (game/screens.hpp).
//
// Times are whole seconds. serverDelay is device seconds minus server
// seconds: a server time becomes a device time by adding it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/object.hpp"
#include "game/events.hpp"

namespace game {

// Game states.
inline constexpr int GAME_STATE_INIT = 0;
inline constexpr int GAME_STATE_DOORS_CLOSED = 1;
inline constexpr int GAME_STATE_GET_NEXT_EVENT = 2;
inline constexpr int GAME_STATE_COUNTDOWN = 3;
inline constexpr int GAME_STATE_QUESTION = 4;
inline constexpr int GAME_STATE_SHOW_QUESTION_RESULTS = 5;
inline constexpr int GAME_STATE_SURVEY = 6;
inline constexpr int GAME_STATE_SHOW_SURVEY_RESULTS = 7;
inline constexpr int GAME_STATE_PLEASE_WAIT = 8;
inline constexpr int GAME_STATE_GAMEOVER = 9;
inline constexpr int GAME_STATE_CHECK_XML_VERSION = 10;
inline constexpr int GAME_STATE_TEXT = 11;
inline constexpr int GAME_STATE_PICTURE = 12;
inline constexpr int GAME_STATE_VIDEO = 13;

// Error codes passed to the error screen ("errorCode").
inline constexpr int ERROR_CODE_NETWORK_OR_SERVER = 1;
inline constexpr int ERROR_CODE_WRONG_FILENAME = 2;
inline constexpr int ERROR_CODE_NETWORK_INVALID_EVENT_TYPE = 3;
inline constexpr int ERROR_CODE_NO_SOURCE_EVENT = 4;
inline constexpr int ERROR_CODE_NO_URL_FOR_PIC_EVENT = 5;
inline constexpr int ERROR_CODE_NO_QUESTION_FOUND_ON_REVEAL = 6;
inline constexpr int ERROR_CODE_NO_POLL_FOUND_ON_REVEAL = 7;

// Timing constants.
inline constexpr std::int64_t DEFAULT_UPDATE_INTERVAL = 400;  // ms
inline constexpr int CHECK_FOR_NEW_GAME_INTERVAL = 5;         // s
// The least times left per event type: game/events.hpp.

// Init sub-states (which reply the INIT state waits for).
inline constexpr int INIT_STATE_GET_SERVER_TIME = 0;
inline constexpr int INIT_STATE_GET_EVENTS_XML = 1;
inline constexpr int INIT_STATE_DONE = -1;

class GameManagerApi : public engine::Object {
 public:
  // Sets appState to APP_STATE_GAME and enters GAME_STATE_INIT.
  virtual void init() = 0;
  // Stops the update tick (the argument is ignored); also drops the game's
  // pending work and a pending unpause.
  virtual void quit(std::optional<int> state = std::nullopt) = 0;
  // Stop / restart the tick around an answer's touch; unbalanced calls do nothing.
  virtual void pause() = 0;
  virtual void unpause() = 0;
  virtual void onSuspend() = 0;
  // quit() and init(): the game is set up again from the server time.
  virtual void onResume() = 0;

  // Device seconds minus server seconds.
  virtual double getServerDelay() = 0;
  virtual void setServerDelay(double newDelay) = 0;
  // The server's epoch seconds of the last server-time reply, as it came.
  virtual std::optional<std::string> getServerTime() = 0;
  virtual std::optional<double> getGameID() = 0;
  virtual int getNumCorrectAnswers() = 0;
  virtual void setNumCorrectAnswers(int val) = 0;
  virtual std::optional<double> getSyncBonus() = 0;
  virtual void setSyncBonus(std::optional<double> newBonusValue) = 0;
  // The least time left (seconds) for an event of that type to be chosen.
  virtual double getEventMinDuration(int eventType) = 0;

  virtual void changeState(int state) = 0;
  // Cancels every running transition, the one-shot timers and, with the
  // flag, the update tick.
  virtual void cancelTimers(bool cancelMainTimerFlag) = 0;
};

}  // namespace game
