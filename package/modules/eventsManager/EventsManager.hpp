// The programme module's implementation class, with the clock it reads made
// replaceable: gameClock() wires it to the loop's device clock and to
// gameManager, for the script's entry point and for the game's tests and
// benchmark alike; the programme's own tests wire their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "engine/xml.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"

namespace game {

struct ProgrammeClock {
  std::function<std::int64_t()> deviceSeconds;  // device clock, whole epoch seconds
  std::function<double()> serverDelay;          // device minus server seconds
  std::function<double(int)> minDuration;       // least time left by event type
};

// The live game's clock: the loop's device clock, and gameManager's server
// delay and least times left while one is loaded (before that, no delay and
// the module's defaults). `game` is asked at each reading.
ProgrammeClock gameClock(const engine::Loop& loop, std::function<GameManagerApi*()> game);

// Where the module finds the document and the event-type numbers.
struct ProgrammeSource {
  const engine::Storage* storage = nullptr;
  engine::BaseDir dir = engine::BaseDir::Documents;
  std::string fileName;  // EVENTS_FILE_NAME
};

class EventsManager final : public EventsManagerApi {
 public:
  EventsManager(ProgrammeSource source, ProgrammeClock clock);

  ParseXmlResult parseXML() override;
  ParseXmlVersionResult parseXMLVersion() override;

  EventPtr getNextEvent() override;
  EventPtr getEvent(int position) override;
  EventPtr getSourceEvent(const EventPtr& record) override;
  EventPtr getPrevEventByType(int position, int eventType) override;
  void setEventImgName(int position, int imageNumber, const std::string& name) override;
  int getNumOfQuestions() override;
  int getNumEvents() override { return static_cast<int>(events.size()); }

  std::optional<double> getGameID() override { return gameId_; }
  std::optional<double> getXmlVersion() override { return xmlVersion_; }
  std::optional<double> getGameType() override { return gameType_; }
  std::optional<double> getStartTime() override { return startTime_; }
  std::optional<double> getEndTime() override { return endTime_; }

  void setEventUserSelection(std::optional<double> eventId, int selection) override;
  std::optional<int> getEventUserSelection(std::optional<double> eventId) override;

  void parseBanners() override;
  std::optional<std::string> getUpBannerUrl() override { return upBannerUrl_; }
  std::optional<std::string> getUpBannerLink() override { return upBannerLink_; }
  std::optional<std::string> getDownBannerUrl() override { return downBannerUrl_; }
  std::optional<std::string> getDownBannerLink() override { return downBannerLink_; }

  struct UserSelection {
    std::optional<double> eventId;
    int userSelection = 0;
  };

  std::vector<EventPtr> events;
  std::vector<UserSelection> userSelections;

 private:
  std::unique_ptr<engine::XmlDocument> loadDocument() const;
  // The single `Game` under the single `root`, or nothing.
  static engine::XmlNode gameElement(const engine::XmlDocument& doc);
  void readGameOptions(const engine::XmlNode& game, bool withLinks);
  EventPtr readEvent(const engine::XmlNode& element, int index) const;

  ProgrammeSource source_;
  ProgrammeClock clock_;

  std::optional<double> gameId_, xmlVersion_, gameType_, startTime_, endTime_;
  std::optional<std::string> gameName_;
  std::optional<std::string> upBannerUrl_, upBannerLink_, downBannerUrl_, downBannerLink_;
};

}  // namespace game
