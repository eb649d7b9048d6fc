// SQLite side of the game server's records.
#include "store.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "statement.hpp"

namespace devserver {

namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS users (
  facebook_id TEXT PRIMARY KEY,
  device_id TEXT NOT NULL,
  full_name TEXT NOT NULL,
  email TEXT NOT NULL,
  address TEXT NOT NULL,
  phone TEXT NOT NULL,
  onesignal_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS answers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  game_id TEXT NOT NULL,
  question_id TEXT NOT NULL,
  facebook_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  user_type TEXT NOT NULL,
  answer TEXT NOT NULL,
  score INTEGER NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS answers_by_question ON answers (game_id, question_id);
CREATE TABLE IF NOT EXISTS details (
  facebook_id TEXT PRIMARY KEY,
  full_name TEXT NOT NULL,
  phone TEXT NOT NULL,
  age TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS opponent_changes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  game_id TEXT NOT NULL,
  type TEXT NOT NULL,
  percentage TEXT NOT NULL,
  artist_number TEXT NOT NULL,
  facebook_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS challenges (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_1 TEXT NOT NULL,
  player_2 TEXT NOT NULL,
  score_1 TEXT NOT NULL,
  score_2 TEXT,
  interaction_id TEXT NOT NULL,
  update_time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS riddles (
  id TEXT NOT NULL,
  app_id TEXT NOT NULL,
  riddle_time INTEGER NOT NULL,
  right_answer TEXT NOT NULL,
  duration TEXT NOT NULL);
)";

}  // namespace

Store::Store(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + why);
  }
  char* err = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string why = err ? err : "unknown error";
    sqlite3_free(err);
    sqlite3_close(db_);
    throw std::runtime_error("cannot set up database " + path + ": " + why);
  }
}

Store::~Store() { sqlite3_close(db_); }

std::optional<UserRecord> Store::user(const std::string& facebookId) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT facebook_id, device_id, full_name, email, address, phone, onesignal_id "
              "FROM users WHERE facebook_id = ?1");
  s.bind(1, facebookId);
  if (!s.step()) return std::nullopt;
  return UserRecord{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6)};
}

void Store::putUser(const UserRecord& u) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT OR REPLACE INTO users (facebook_id, device_id, full_name, email, address, phone, "
              "onesignal_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  s.bind(1, u.facebookId).bind(2, u.deviceId).bind(3, u.fullName).bind(4, u.email);
  s.bind(5, u.address).bind(6, u.phone).bind(7, u.onesignalId);
  s.step();
}

void Store::addAnswer(const AnswerRecord& a) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO answers (game_id, question_id, facebook_id, device_id, user_type, answer, "
              "score, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s.bind(1, a.gameId).bind(2, a.questionId).bind(3, a.facebookId).bind(4, a.deviceId);
  s.bind(5, a.userType).bind(6, a.answer).bind(7, a.score).bind(8, a.at);
  s.step();
}

std::vector<AnswerCount> Store::answerCounts(const std::string& gameId, const std::string& questionId) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT answer, COUNT(*) FROM answers WHERE game_id = ?1 AND question_id = ?2 "
              "GROUP BY answer ORDER BY COUNT(*) DESC, answer");
  s.bind(1, gameId).bind(2, questionId);
  std::vector<AnswerCount> out;
  while (s.step()) out.push_back({s.text(0), s.integer(1)});
  return out;
}

std::vector<ScoreRow> Store::scores(const std::vector<std::string>& facebookIds, std::int64_t since) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT u.facebook_id, u.full_name, "
              "COALESCE((SELECT SUM(score) FROM answers a WHERE a.facebook_id = u.facebook_id "
              "AND a.at >= ?2), 0) FROM users u WHERE u.facebook_id = ?1");
  std::vector<ScoreRow> out;
  for (const auto& id : facebookIds) {
    s.reset();
    s.bind(1, id).bind(2, since);
    if (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2)});
  }
  return out;
}

void Store::putDetails(const std::string& facebookId, const std::string& fullName, const std::string& phone,
                       const std::string& age) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "INSERT OR REPLACE INTO details (facebook_id, full_name, phone, age) VALUES (?1, ?2, ?3, ?4)");
  s.bind(1, facebookId).bind(2, fullName).bind(3, phone).bind(4, age);
  s.step();
}

void Store::addOpponentChange(const OpponentChange& c) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO opponent_changes (game_id, type, percentage, artist_number, facebook_id) "
              "VALUES (?1, ?2, ?3, ?4, ?5)");
  s.bind(1, c.gameId).bind(2, c.type).bind(3, c.percentage).bind(4, c.artistNumber).bind(5, c.facebookId);
  s.step();
}

void Store::addChallenge(const ChallengeRow& c) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO challenges (player_1, player_2, score_1, interaction_id, update_time) "
              "VALUES (?1, ?2, ?3, ?4, ?5)");
  s.bind(1, c.player1).bind(2, c.player2).bind(3, c.score1).bind(4, c.interactionId).bind(5, c.updateTime);
  s.step();
}

std::vector<ChallengeRow> Store::challenges(const std::string& facebookId) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "SELECT id, player_1, player_2, score_1, COALESCE(score_2, ''), interaction_id, update_time "
              "FROM challenges WHERE player_1 = ?1 OR player_2 = ?1 ORDER BY id");
  s.bind(1, facebookId);
  std::vector<ChallengeRow> out;
  while (s.step())
    out.push_back({s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.integer(6)});
  return out;
}

bool Store::deleteChallenge(std::int64_t id, const std::string& facebookId) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "DELETE FROM challenges WHERE id = ?1 AND (player_1 = ?2 OR player_2 = ?2)");
  s.bind(1, id).bind(2, facebookId);
  s.step();
  return sqlite3_changes(db_) > 0;
}

void Store::addRiddle(const RiddleRow& r) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO riddles (id, app_id, riddle_time, right_answer, duration) VALUES (?1, ?2, ?3, ?4, ?5)");
  s.bind(1, r.id).bind(2, r.appId).bind(3, r.riddleTimeMs).bind(4, r.rightAnswer).bind(5, r.duration);
  s.step();
}

std::vector<RiddleRow> Store::riddles() {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT id, app_id, riddle_time, right_answer, duration FROM riddles ORDER BY riddle_time, rowid");
  std::vector<RiddleRow> out;
  while (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2), s.text(3), s.text(4)});
  return out;
}

}  // namespace devserver
