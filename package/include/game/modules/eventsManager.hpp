// The programme module's operations (global handle `eventsManager`): parses
// the stored programme document (EVENTS_FILE_NAME in the documents folder)
// into shared event records and the game values, answers queries on them and
// keeps the answer log in which the question screen records the player's
// choices for the results screen.
//
// Positions are 1-based, as EventRecord::index. "None" is nullptr or
// std::nullopt. getNextEvent reads the clock offset and the least time left
// per event type from gameManager (getServerDelay, getEventMinDuration).
#pragma once

#include <optional>
#include <string>

#include "engine/object.hpp"
#include "game/EventRecord.hpp"

namespace game {

struct ParseXmlResult {
  bool hasEvents = false;
};

struct ParseXmlVersionResult {
  bool hasNewVersion = false;
};

class EventsManagerApi : public engine::Object {
 public:
  // --- the document ---
  // Reads the document afresh; the event list is emptied first, so a parse
  // that finds no events leaves it empty. The answer log is emptied when the
  // game id differs from the last parse that found events.
  virtual ParseXmlResult parseXML() = 0;
  // hasNewVersion: the stored document has a `root` element.
  virtual ParseXmlVersionResult parseXMLVersion() = 0;

  // --- queries ---
  // The first record in list order whose end, less the least time left for
  // its type, is still later than the server's time as the device estimates
  // it. A record without a numeric startTime or duration is never chosen.
  virtual EventPtr getNextEvent() = 0;
  // The record at 1 <= position <= getNumEvents().
  virtual EventPtr getEvent(int position) = 0;
  // For a survey-results record: the first survey whose id equals its sourceId.
  virtual EventPtr getSourceEvent(const EventPtr& record) = 0;
  // The nearest record of that type at or before the position.
  virtual EventPtr getPrevEventByType(int position, int eventType) = 0;
  // loadedImgsNames[imageNumber] := name on the record at that position (only
  // records that carry the list; otherwise nothing).
  virtual void setEventImgName(int position, int imageNumber, const std::string& name) = 0;
  // Records of type EVENT_TYPE_QUESTION (surveys not counted).
  virtual int getNumOfQuestions() = 0;
  virtual int getNumEvents() = 0;

  // --- game values of the last parse that found events (unset before) ---
  virtual std::optional<double> getGameID() = 0;
  virtual std::optional<double> getXmlVersion() = 0;
  virtual std::optional<double> getGameType() = 0;
  // Unset when the game's StartTime is missing or not a number; gameManager
  // then counts the game as not started.
  virtual std::optional<double> getStartTime() = 0;
  virtual std::optional<double> getEndTime() = 0;

  // --- answer log ---
  // Appends (eventId, selection); an earlier entry for the event stays.
  virtual void setEventUserSelection(std::optional<double> eventId, int selection) = 0;
  // The selection of the first entry logged for the event.
  virtual std::optional<int> getEventUserSelection(std::optional<double> eventId) = 0;

  // --- banners (set by parseXML and parseBanners; not cleared by a document
  // that lacks them) ---
  virtual void parseBanners() = 0;
  virtual std::optional<std::string> getUpBannerUrl() = 0;
  virtual std::optional<std::string> getUpBannerLink() = 0;
  virtual std::optional<std::string> getDownBannerUrl() = 0;
  virtual std::optional<std::string> getDownBannerLink() = 0;
};

}  // namespace game
