// The event types of the programme and the least time left per type: one
// definition, used by the programme module, the game and the screens.
#pragma once

namespace game {

// Event types (EventRecord::eventType).
inline constexpr int EVENT_TYPE_NONE = 0;
inline constexpr int EVENT_TYPE_QUESTION = 1;
inline constexpr int EVENT_TYPE_QUESTION_RESULTS = 2;
inline constexpr int EVENT_TYPE_SURVEY = 3;
inline constexpr int EVENT_TYPE_SURVEY_RESULTS = 4;
inline constexpr int EVENT_TYPE_TEXT = 5;
inline constexpr int EVENT_TYPE_PICTURE = 6;
inline constexpr int EVENT_TYPE_VIDEO = 7;
inline constexpr int EVENT_TYPE_CHECK_XML_VERSION = 8;

// A programme loaded this many seconds ago or less counts as fresh.
inline constexpr int EVENT_XML_RECENTLY_LOADED_TIME = 10;

// An event type's name in the game's log: the constant's name of the types
// that have a screen, "EVENT_TYPE_NONE" for every other value, the
// programme check included.
inline const char* eventTypeLogName(int eventType) {
  switch (eventType) {
    case EVENT_TYPE_QUESTION: return "EVENT_TYPE_QUESTION";
    case EVENT_TYPE_QUESTION_RESULTS: return "EVENT_TYPE_QUESTION_RESULTS";
    case EVENT_TYPE_SURVEY: return "EVENT_TYPE_SURVEY";
    case EVENT_TYPE_SURVEY_RESULTS: return "EVENT_TYPE_SURVEY_RESULTS";
    case EVENT_TYPE_TEXT: return "EVENT_TYPE_TEXT";
    case EVENT_TYPE_PICTURE: return "EVENT_TYPE_PICTURE";
    case EVENT_TYPE_VIDEO: return "EVENT_TYPE_VIDEO";
    default: return "EVENT_TYPE_NONE";
  }
}

// Least seconds left for an event to be chosen or shown.
inline constexpr int EVENT_QUESTION_MIN_DURATION = 7;
inline constexpr int EVENT_SURVEY_MIN_DURATION = 7;
inline constexpr int EVENT_DEFAULT_MIN_DURATION = 1;
inline constexpr int EVENT_SURVEY_RESULTS_MIN_DURATION = 3;
inline constexpr int EVENT_PICTURE_MIN_DURATION = 3;

// The least time left for an event of that type to be chosen as the next.
inline constexpr int eventMinDuration(int eventType) {
  if (eventType == EVENT_TYPE_QUESTION) return EVENT_QUESTION_MIN_DURATION;
  if (eventType == EVENT_TYPE_SURVEY) return EVENT_SURVEY_MIN_DURATION;
  return EVENT_DEFAULT_MIN_DURATION;
}

}  // namespace game
