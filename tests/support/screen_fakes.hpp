// Stand-ins for the modules a game screen calls, for the screens' tests and
// benchmarks: the game's operations recorded in the order called, and the
// programme module's answer log with a fixed game id; a question record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/EventRecord.hpp"
#include "game/modules/eventsManager.hpp"
#include "game/modules/gameManager.hpp"

namespace testsupport {

// The game's operations that the screen calls, in the order called.
class RecordingGame final : public game::GameManagerApi {
 public:
  void init() override { calls.push_back("init"); }
  void quit(std::optional<int>) override { calls.push_back("quit"); }
  void pause() override { calls.push_back("pause"); }
  void unpause() override { calls.push_back("unpause"); }
  void onSuspend() override {}
  void onResume() override {}
  double getServerDelay() override { return 0; }
  void setServerDelay(double) override {}
  std::optional<std::string> getServerTime() override { return std::nullopt; }
  std::optional<double> getGameID() override { return 657; }
  int getNumCorrectAnswers() override { return correct; }
  void setNumCorrectAnswers(int val) override { correct = val; }
  std::optional<double> getSyncBonus() override { return bonus; }
  void setSyncBonus(std::optional<double> v) override { bonus = v; }
  double getEventMinDuration(int) override { return 0; }
  void changeState(int) override {}
  void cancelTimers(bool) override {}

  std::vector<std::string> calls;
  int correct = 0;
  std::optional<double> bonus;
};

// The programme module's answer log and game id; nothing else is read.
class AnswerLog final : public game::EventsManagerApi {
 public:
  game::ParseXmlResult parseXML() override { return {}; }
  game::ParseXmlVersionResult parseXMLVersion() override { return {}; }
  game::EventPtr getNextEvent() override { return nullptr; }
  game::EventPtr getEvent(int) override { return nullptr; }
  game::EventPtr getSourceEvent(const game::EventPtr&) override { return nullptr; }
  game::EventPtr getPrevEventByType(int, int) override { return nullptr; }
  void setEventImgName(int, int, const std::string&) override {}
  int getNumOfQuestions() override { return 0; }
  int getNumEvents() override { return 0; }
  std::optional<double> getGameID() override { return 657; }
  std::optional<double> getXmlVersion() override { return std::nullopt; }
  std::optional<double> getGameType() override { return std::nullopt; }
  std::optional<double> getStartTime() override { return std::nullopt; }
  std::optional<double> getEndTime() override { return std::nullopt; }
  void setEventUserSelection(std::optional<double> eventId, int selection) override {
    log.push_back({eventId, selection});
  }
  std::optional<int> getEventUserSelection(std::optional<double>) override { return std::nullopt; }
  void parseBanners() override {}
  std::optional<std::string> getUpBannerUrl() override { return std::nullopt; }
  std::optional<std::string> getUpBannerLink() override { return std::nullopt; }
  std::optional<std::string> getDownBannerUrl() override { return std::nullopt; }
  std::optional<std::string> getDownBannerLink() override { return std::nullopt; }

  std::vector<std::pair<std::optional<double>, int>> log;
};

// A question worth `points` with four answers whose server ids are "a1" to
// "a4", right answer `right`, no images.
inline game::EventPtr fourAnswerQuestion(double id = 101, std::optional<double> right = 2, double points = 100) {
  auto e = std::make_shared<game::EventRecord>();
  e->id = id;
  e->eventType = 1;
  e->answers = game::TextList{{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}};
  e->answersId = game::TextList{{1, "a1"}, {2, "a2"}, {3, "a3"}, {4, "a4"}};
  e->loadedImgsNames = game::TextList{};
  e->rightAnswer = right;
  e->score = points;
  return e;
}

}  // namespace testsupport
