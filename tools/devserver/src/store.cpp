// SQLite side of the game server's records.
#include "store.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "statement.hpp"

namespace devserver {

namespace {

// Keeps game users and their answers in two SQLite tables, created on opening if absent, and reads
// them back as records, vote counts and score totals. Each operation here locks the mutex,
// prepares its own statement and binds by number, so the column order of a SELECT must match the
// indexes that read it. Totals are summed when asked for, not stored. A failing step reaches the
// caller as the exception thrown by Statement.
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
)";

}  // namespace

Store::Store(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // The destructor does not run when the constructor throws, so the handle is closed here, once
    // its message has been copied.
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + why);
  }
  char* err = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string why = err ? err : "unknown error";
    // SQLite allocates this message, so it must be released with sqlite3_free; a null pointer is
    // accepted.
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
  // A known facebook_id has its whole row replaced, so an empty field in the record wipes the
  // stored value.
  Statement s(db_,
              "INSERT OR REPLACE INTO users (facebook_id, device_id, full_name, email, address, phone, "
              "onesignal_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  s.bind(1, u.facebookId).bind(2, u.deviceId).bind(3, u.fullName).bind(4, u.email);
  s.bind(5, u.address).bind(6, u.phone).bind(7, u.onesignalId);
  s.step();
}

void Store::addAnswer(const AnswerRecord& a) {
  std::lock_guard lock(mutex_);
  // Nothing makes an answer unique: a user who answers twice has two rows, and both count in votes
  // and scores.
  Statement s(db_,
              "INSERT INTO answers (game_id, question_id, facebook_id, device_id, user_type, answer, "
              "score, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  s.bind(1, a.gameId).bind(2, a.questionId).bind(3, a.facebookId).bind(4, a.deviceId);
  s.bind(5, a.userType).bind(6, a.answer).bind(7, a.score).bind(8, a.at);
  s.step();
}

std::vector<AnswerCount> Store::answerCounts(const std::string& gameId, const std::string& questionId) {
  std::lock_guard lock(mutex_);
  // Ties are ordered by the answer's text, so equal votes come out in a repeatable order.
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
  // SUM over no rows is NULL, which COALESCE turns into 0. A user with 5 points before `since` and
  // 3 after gets 3; one with no answers gets 0.
  Statement s(db_,
              "SELECT u.facebook_id, u.full_name, "
              "COALESCE((SELECT SUM(score) FROM answers a WHERE a.facebook_id = u.facebook_id "
              "AND a.at >= ?2), 0) FROM users u WHERE u.facebook_id = ?1");
  std::vector<ScoreRow> out;
  for (const auto& id : facebookIds) {
    // One statement serves all ids, so it is reset each round. Rows follow the order of the ids
    // given.
    s.reset();
    s.bind(1, id).bind(2, since);
    if (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2)});
  }
  return out;
}

}  // namespace devserver
