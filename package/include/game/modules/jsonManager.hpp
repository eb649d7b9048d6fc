// The game-server client's operations ("modules/jsonManager"). Every load of
// the module gives a new, independent instance; a request keeps its own state
// (its count of transport errors, its retry timer), so an instance may be
// dropped while its requests run and their callbacks still come, later, from
// the event loop, exactly once per call. Nothing is thrown to a caller.
//
// The three read operations hand their callback a request result `res`. The
// operations that carry the player's identity (registration, answers, friends'
// high scores) take their own callbacks, described with each.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/object.hpp"
#include "game/globals.hpp"

namespace game {

// One poll answer's share, in reply order.
struct VoteRecord {
  std::string answerId;     // the answer's server id, as the server sent it
  double percentage = 0;    // the number that came
};

// The request result `res`. When `result` is false no other field is set.
struct RequestResult {
  bool result = false;
  std::optional<std::string> serverTime;     // getServerTime: ten digits, Unix seconds
  std::optional<std::int64_t> serverDelay;   // getServerTime: device seconds minus serverTime
  std::optional<std::vector<VoteRecord>> votes;  // getPollResults
};

using RequestCallback = std::function<void(const RequestResult& res)>;
// A registration's outcome; a missing (empty) failure callback is allowed.
using DoneCallback = std::function<void()>;
// A high-score reply, handed over unread.
using ReplyTextCallback = std::function<void(const std::string& replyText)>;

// A value of a request's `header`: always sent as a JSON string. A text goes
// unchanged; a number as its shortest decimal text, without exponent
// ("1", "657", "0.5").
class HeaderValue {
 public:
  HeaderValue() = default;
  HeaderValue(std::string text) : text_(std::move(text)) {}
  HeaderValue(const char* text) : text_(text ? text : "") {}
  template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
  HeaderValue(T number) : text_(numberText(static_cast<double>(number))) {}

  const std::string& text() const { return text_; }

  static std::string numberText(double v) {
    if (v == 0) return "0";  // also for -0
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
  }

 private:
  std::string text_;
};

// The current question of the riddle request: `question` is set when the
// reply's first record carries a `riddleTime`.
struct QuestionResult {
  bool result = false;
  std::optional<QuestionInfo> question;
};
using QuestionCallback = std::function<void(const QuestionResult& res)>;

// One challenge between two players of the versus mode, every value as text.
struct ChallengeRecord {
  std::string id, update_time, challenger_id, challenger_name, challenger_score, chalengee_id, chalengee_name,
      chalengee_score, challenge_URL, p1_oneSignal;
};
using ChallengesCallback = std::function<void(const std::vector<ChallengeRecord>& challenges)>;

class JsonManagerApi : public engine::Object {
 public:
  // "get_server_time"; on success `serverTime` and `serverDelay`.
  virtual void getServerTime(RequestCallback callback) = 0;
  // "compare_xml_version": stores the programme as EVENTS_FILE_NAME in the
  // documents folder. The two arguments are not sent (the request always
  // carries game_id "1" and xml_version "1").
  virtual void getXMLVerison(RequestCallback callback, const HeaderValue& gameID,
                             const HeaderValue& xmlVersion) = 0;
  // "get_poll_results"; on success `votes`.
  virtual void getPollResults(const HeaderValue& gameID, const HeaderValue& pollId,
                              RequestCallback callback) = 0;

  // "add_a_new_user_if_doesnt_exists_new_version": registers the user with
  // this device (`attempt` 1) or moves the account here (`attempt` 2). The
  // platform's device identifier is sent, never `device_id`. Missing values
  // are sent as: email "Unknown", address "Unknown", phone "1",
  // onesignal_id "NoPush". Sent once. On "new device id" the device alert is
  // shown and `isGuest_AlertShown` set (yes: the same registration with
  // attempt 2; no: `failure`). `success` on "OK" only, after the analytics
  // event "FACEBOOK> Login SUCCESSFULLY"; any other reply and a transport
  // error end in `failure`. Each call ends in at most one callback.
  virtual void addFacebookUser(const HeaderValue& facebook_id, const HeaderValue& attempt,
                               const HeaderValue& device_id, const HeaderValue& full_name,
                               const std::optional<HeaderValue>& email,
                               const std::optional<HeaderValue>& address,
                               const std::optional<HeaderValue>& phone,
                               const std::optional<HeaderValue>& onesignal_id, DoneCallback success,
                               DoneCallback failure = {}) = 0;
  // "insert_user_answer": one answer of a registered player (user_type "1"),
  // sent once. "OK" is accepted. A transport error shows the error screen
  // "scenes/errorScreen". "new device id" shows the device alert unless
  // `isGuest_AlertShown` is set (and sets it); its yes re-binds the account
  // to this device from the session's record and sends the answer once
  // more. Any other reply is logged.
  virtual void updateUserScore(const HeaderValue& gameID, const HeaderValue& facebookID,
                               const HeaderValue& deviceID, const HeaderValue& questionID,
                               const HeaderValue& answer, const HeaderValue& score) = 0;
  // "get_facebook_friends_highscores": `scoreType` 1 daily, 2 weekly,
  // 3 monthly; the ids go as a JSON array of strings in the order given.
  // A reply (any status) goes to `success` as text; a transport error to
  // `failure` when given.
  virtual void getFacebookScore(int scoreType, const std::vector<std::string>& facebookFriends,
                                ReplyTextCallback success, DoneCallback failure = {}) = 0;

  // --- Further operations, kept for the older riddle and versus modes ---
  // "GetCurrentRiddle" by GET, with the read operations' retry rule.
  virtual void getQuestion(QuestionCallback callback) = 0;
  // "GetAllRiddles" by GET, with the retry rule: replaces the global
  // `questions` with the first tournament's riddles when the reply has any;
  // `result` true on every reply.
  virtual void getQuestions(RequestCallback callback) = 0;
  // "insert_user_answer" with the user's details; a reply shows the
  // confirmation alert, a transport error the error screen.
  virtual void inputDeatailes(const HeaderValue& facebookID, const HeaderValue& fullName, const HeaderValue& phone,
                              const HeaderValue& age) = 0;
  // "insert_user_answer_and_vote". With vote_for 3 the callback runs on
  // "ok" and on a transport error; otherwise a transport error shows the
  // error screen. "wrong_device" shows the unregistered-device alert once
  // per run.
  virtual void insert_user_answer_and_vote(const HeaderValue& game_id, const HeaderValue& facebook_id,
                                           const HeaderValue& DeviceID, const HeaderValue& score,
                                           const HeaderValue& user_type, const HeaderValue& vote_for,
                                           DoneCallback callback) = 0;
  // Sends nothing: logs the legacy record's details (phone and e-mail
  // replaced when given), then runs the callback.
  virtual void sendUserInfo(const std::optional<std::string>& newPhone, const std::optional<std::string>& newEmail,
                            DoneCallback callback) = 0;
  // "compare_xml_vs_version": as getXMLVerison, with the values given.
  virtual void getXML_versus_Verison(RequestCallback callback, const HeaderValue& gameID,
                                     const HeaderValue& xmlVersion) = 0;
  // "add_subtract_to_opponent": addOrRemove "1" subtracts, "2" adds; a
  // refusal shows the other-device alert once per run, a transport error
  // the error screen.
  virtual void addOrRemoveFromOpponent(const HeaderValue& gameID, const HeaderValue& addOrRemove,
                                       const HeaderValue& percentage, const HeaderValue& artist_number,
                                       const HeaderValue& facebook_id) = 0;
  // A push notification to one push id; its outcome is shown in an alert.
  virtual void sendOnesignalPushTouser(const std::string& _onesignalID) = 0;
  // "add_new_challenge", then a push notification to the challenged players.
  virtual void challenge_fb_friends(const HeaderValue& challenger_id, const std::vector<std::string>& challengee_list,
                                    const HeaderValue& challenge_id, const HeaderValue& score,
                                    DoneCallback callback) = 0;
  // "get_all_challenges" of the legacy record's user.
  virtual void getAllChallenges(ChallengesCallback callback) = 0;
  // "delete_challenge" of the legacy record's user.
  virtual void deleteChallenge(const HeaderValue& id, DoneCallback callback) = 0;
  // Download the pictures that EXTERNAL_XML, VERSUS_XML or the file
  // "generic_versus_xml.xml" name and the temporary folder lacks; the
  // callback runs once all have ended. A file name that is not a plain
  // token is skipped with a log line.
  virtual void downloadResManager(DoneCallback callback) = 0;
  virtual void download_VERSUS_ResManager(DoneCallback callback) = 0;
  virtual void download_generic_VERSUS_ResManager(DoneCallback callback) = 0;
};

}  // namespace game
