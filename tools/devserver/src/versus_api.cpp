// The game server's older methods: riddles, user details, live votes, the
// versus mode's opponent shares and challenges between friends. Replies are
// {"header":{},"body":[records]} as for the others.
//
// A riddle's time goes out in the ASP.NET JSON date form "/Date(ms)/". The
// current riddle is the last one that has started, else the next one. A vote
// and an opponent change are taken only from a known user ("wrong_device"
// or "unknown user" otherwise); a challenge is stored once per challenged
// player, and its reply lists them with their push ids.
#include <cmath>
#include <nlohmann/json.hpp>

#include "game_api.hpp"

namespace devserver {

namespace {

using ojson = nlohmann::ordered_json;

// Answers the game's older requests. The dispatcher at the end picks a function by method name;
// that function reads its values from the request's header object, works through the Store and
// wraps its records in the common reply. Refusals are ordinary replies with status 200 and a
// result text, so a client has to read the body. Ordered JSON keeps the fields in the order
// written here.
ApiReply records(ojson body) {
  ojson reply;
  reply["header"] = ojson::object();
  reply["body"] = std::move(body);
  return {200, "application/json", reply.dump()};
}

ApiReply result(const std::string& text) { return records(ojson::array({{{"result", text}}})); }

// Lets clients send numbers or strings alike: 12 and "12" both read as "12". Missing and null
// fields read as empty.
std::string field(const nlohmann::json& header, const char* name) {
  auto it = header.find(name);
  if (it == header.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

ojson riddleRecord(const RiddleRow& r) {
  return {{"id", r.id},
          {"appID", r.appId},
          {"riddleTime", "/Date(" + std::to_string(r.riddleTimeMs) + ")/"},
          {"rightAnswer", r.rightAnswer},
          {"duration", r.duration}};
}

ApiReply currentRiddle(Store& store, std::int64_t now) {
  auto all = store.riddles();
  ojson body = ojson::array();
  const RiddleRow* current = nullptr;
  // Relies on the riddles coming sorted by time, so the last match is the latest one started.
  // Times are in milliseconds and now is in seconds: with now at 100 and riddles at 50000, 90000
  // and 120000, the second is chosen.
  for (const auto& r : all)
    if (r.riddleTimeMs <= now * 1000) current = &r;
  if (!current && !all.empty()) current = &all.front();
  if (current) body.push_back(riddleRecord(*current));
  return records(std::move(body));
}

ApiReply allRiddles(Store& store) {
  ojson body = ojson::array();
  for (const auto& r : store.riddles()) body.push_back(riddleRecord(r));
  return records(std::move(body));
}

ApiReply answerAndVote(const nlohmann::json& h, Store& store, std::int64_t now) {
  auto known = store.user(field(h, "facebook_id"));
  if (!known || known->deviceId != field(h, "device_id")) return result("wrong_device");
  // A score that cannot be parsed stays 0. stod also accepts "nan" and "inf", which llround cannot
  // convert, so those become 0 below as well; "2.5" is stored as 3.
  double score = 0;
  try {
    score = std::stod(field(h, "score"));
  } catch (const std::exception&) {
  }
  // Votes are stored as ordinary answers under the fixed question id "vote", so
  // Store::answerCounts can tally them per game.
  store.addAnswer({field(h, "game_id"), "vote", known->facebookId, known->deviceId, field(h, "user_type"),
                   field(h, "vote_for"), std::isfinite(score) ? std::llround(score) : 0, now});
  return result("ok");
}

ApiReply opponentChange(const nlohmann::json& h, Store& store) {
  OpponentChange c{field(h, "game_id"), field(h, "type"), field(h, "percentage"), field(h, "artist_number"),
                   field(h, "facebook_id")};
  if (!store.user(c.facebookId)) return result("unknown user");
  if (c.type != "1" && c.type != "2") return result("bad type");
  store.addOpponentChange(c);
  return result("OK");
}

ApiReply newChallenge(const nlohmann::json& h, Store& store, std::int64_t now) {
  ojson body = ojson::array();
  auto list = h.find("list_player_2");
  // A missing or malformed list gives an empty body, not an error.
  if (list == h.end() || !list->is_array()) return records(std::move(body));
  for (const auto& id : *list) {
    if (!id.is_string()) continue;
    // The 0 is a placeholder, as the table assigns the id, and the second score starts empty. The
    // challenged player need not be a known user; the push id is then returned empty.
    store.addChallenge({0, field(h, "player_1"), id.get<std::string>(), field(h, "score"), "",
                        field(h, "interaction_id"), now});
    auto user = store.user(id.get<std::string>());
    body.push_back({{"player_2_id", id.get<std::string>()}, {"onesignal_id", user ? user->onesignalId : ""}});
  }
  return records(std::move(body));
}

ApiReply allChallenges(const nlohmann::json& h, Store& store) {
  ojson body = ojson::array();
  for (const auto& c : store.challenges(field(h, "facebook_id"))) {
    auto p1 = store.user(c.player1);
    auto p2 = store.user(c.player2);
    ojson r = {{"id", std::to_string(c.id)},
               {"update_time", std::to_string(c.updateTime)},
               {"player_1_id", c.player1},
               {"full_name_1", p1 ? p1->fullName : ""},
               {"score_1", c.score1},
               {"player_2_id", c.player2},
               {"full_name_2", p2 ? p2->fullName : ""}};
    // Sent only once there is a second score, so a new challenge goes out without this field.
    if (!c.score2.empty()) r["score_2"] = c.score2;
    r["interaction_id"] = c.interactionId;
    r["onesignal_id"] = p1 ? p1->onesignalId : "";
    body.push_back(std::move(r));
  }
  return records(std::move(body));
}

ApiReply removeChallenge(const nlohmann::json& h, Store& store) {
  std::int64_t id = 0;
  try {
    std::size_t used = 0;
    std::string text = field(h, "challenge_id");
    id = std::stoll(text, &used);
    // stoll stops at the first character that is not part of the number. For "12x" it uses 2 of 3
    // characters, so the id is refused and challenge 12 is left alone.
    if (used != text.size()) return result("not found");
  } catch (const std::exception&) {
    return result("not found");
  }
  return result(store.deleteChallenge(id, field(h, "facebook_id")) ? "OK" : "not found");
}

}  // namespace

std::optional<ApiReply> handleOlderApi(const std::string& method, const nlohmann::json& h, GameApiContext& ctx) {
  if (method == "GetCurrentRiddle") return currentRiddle(ctx.store, ctx.now);
  if (method == "GetAllRiddles") return allRiddles(ctx.store);
  // This name is handled here only when the header has userFbId. Otherwise no later branch matches
  // and the caller gets nullopt, the sign that the request was not handled.
  if (method == "insert_user_answer" && h.contains("userFbId")) {
    ctx.store.putDetails(field(h, "userFbId"), field(h, "fullName"), field(h, "phone"), field(h, "age"));
    return result("OK");
  }
  if (method == "insert_user_answer_and_vote") return answerAndVote(h, ctx.store, ctx.now);
  if (method == "add_subtract_to_opponent") return opponentChange(h, ctx.store);
  if (method == "add_new_challenge") return newChallenge(h, ctx.store, ctx.now);
  if (method == "get_all_challenges") return allChallenges(h, ctx.store);
  if (method == "delete_challenge") return removeChallenge(h, ctx.store);
  return std::nullopt;
}

}  // namespace devserver
