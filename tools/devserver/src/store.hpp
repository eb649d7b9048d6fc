// The game server's records in SQLite: users (one device each) and the
// answers they sent, from which poll shares and high scores are counted.
// Every statement binds its values; no SQL text is ever built from input.
// Safe to call from the server's threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace devserver {

struct UserRecord {
  std::string facebookId, deviceId, fullName, email, address, phone, onesignalId;
};

struct AnswerRecord {
  std::string gameId, questionId, facebookId, deviceId, userType, answer;
  std::int64_t score = 0;
  std::int64_t at = 0;  // epoch seconds
};

struct AnswerCount {
  std::string answer;
  std::int64_t votes = 0;
};

struct ScoreRow {
  std::string facebookId, fullName;
  std::int64_t totalScore = 0;
};

// The older versus mode and riddles.
struct OpponentChange {
  std::string gameId, type, percentage, artistNumber, facebookId;
};

struct ChallengeRow {
  std::int64_t id = 0;
  std::string player1, player2, score1, score2, interactionId;
  std::int64_t updateTime = 0;  // epoch seconds
};

struct RiddleRow {
  std::string id, appId;
  std::int64_t riddleTimeMs = 0;  // epoch milliseconds
  std::string rightAnswer, duration;
};

class Store {
 public:
  // Throws std::runtime_error when the database cannot be opened.
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::optional<UserRecord> user(const std::string& facebookId);
  void putUser(const UserRecord& user);  // inserts or replaces
  void addAnswer(const AnswerRecord& answer);
  // Votes per answer of one question of one game, most votes first.
  std::vector<AnswerCount> answerCounts(const std::string& gameId, const std::string& questionId);
  // Score totals since `since` of those of the ids that are users.
  std::vector<ScoreRow> scores(const std::vector<std::string>& facebookIds, std::int64_t since);

  void putDetails(const std::string& facebookId, const std::string& fullName, const std::string& phone,
                  const std::string& age);
  void addOpponentChange(const OpponentChange& change);
  void addChallenge(const ChallengeRow& challenge);  // `id` is given by the table
  // The challenges a user made or received, oldest first.
  std::vector<ChallengeRow> challenges(const std::string& facebookId);
  // False when the user has no such challenge.
  bool deleteChallenge(std::int64_t id, const std::string& facebookId);
  void addRiddle(const RiddleRow& riddle);
  std::vector<RiddleRow> riddles();  // by time

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace devserver
