// One timed event of the show's programme, built by eventsManager from one
// `Event` element of the programme document, then extended by gameManager
// with the loading state of its images and a poll's results.
//
// Records are shared, never copied: the event list, gameManager (current and
// source event), the sync mini-game and the screens (routing parameters
// `event` and `result`, game/params.hpp) hold
// the same object, so what one holder sets every other holder sees. A record
// stays valid for its holders after a later parse has replaced the list.
//
// "Unset" is std::nullopt. Flags are true or unset: false means unset. The
// lists keyed by position hold entries 1, 2, ... (answer or image number) and
// exist only on the event types that carry them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

// Values of EventRecord::resourcesState (gameManager's image loading).
inline constexpr int EVENT_RESOURCES_STATE_NONE = 1;     // no image addresses
inline constexpr int EVENT_RESOURCES_STATE_WAITING = 2;  // downloads running (or one failed)
inline constexpr int EVENT_RESOURCES_STATE_LOADED = 3;   // every image of the latest load arrived
inline constexpr int EVENT_RESOURCES_STATE_DONE = 4;     // its screen has been routed

using TextList = std::map<int, std::string>;  // position (from 1) -> text
using NumberList = std::map<int, double>;      // position (from 1) -> number

struct EventRecord {
  // --- every event ---
  int index = 0;                     // position among the programme's events, from 1
  std::optional<double> id;          // EventId
  std::optional<double> startTime;   // slot start, server clock, epoch seconds
  std::optional<double> duration;    // slot length, seconds
  int eventType = 0;                 // EVENT_TYPE_* (game/events.hpp)

  // --- question and survey (answers, answersId, imgsUrl, loadedImgsNames) ---
  std::optional<TextList> answers;    // answer texts by answer number 1..6
  std::optional<TextList> answersId;  // the server's answer ids, kept as text ("007")
  // Question/survey: image of answer k at k. Picture: the picture at 1.
  std::optional<TextList> imgsUrl;
  // File names of the downloaded images in the temporary folder, by image
  // number; created empty, filled through setEventImgName.
  std::optional<TextList> loadedImgsNames;
  bool displayQuestionText = false;  // show the question text on the phone
  std::optional<std::string> question;
  std::optional<double> questionNumber;
  std::optional<double> rightAnswer;  // also names the mini-game's right symbol
  std::optional<double> score;        // points of a right answer before the speed bonus

  // --- survey results ---
  std::optional<double> sourceId;  // `id` of the poll whose results this event shows

  // --- text ---
  std::optional<std::string> text;

  // --- picture ---
  bool clickable = false;
  std::optional<std::string> external;  // the option's text, not interpreted
  std::optional<std::string> link;

  // --- video ---
  std::optional<std::string> url;

  // Every type that reads options: an empty list nothing reads.
  std::optional<std::vector<std::string>> options;

  // --- added by the game ---
  // EVENT_RESOURCES_STATE_*; unset until the record's first image load.
  std::optional<int> resourcesState;
  // Survey: the poll's percentage per answer, positions like `answers`;
  // replaced whole by each poll reply.
  std::optional<NumberList> results;
  bool hasResults = false;  // the poll results have arrived; never cleared
};

using EventPtr = std::shared_ptr<EventRecord>;

}  // namespace game
