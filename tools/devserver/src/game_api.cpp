// The game server's methods. Requests carry {"header":{...},"body":{...}}
// with every header value a JSON string (the high-score friends list is an
// array of strings). JSON replies are {"header":{},"body":[records]}.
//
// Registration binds a Facebook user to one device: a known user on another
// device gets "new device id" unless the request asks to move the account
// (attempt "2"). An answer is stored only from the user's bound device
// ("OK"); from another device it is refused with "new device id", from an
// unknown user with "unknown user". Poll shares are counted from
// the stored answers of the poll's event; high scores are score totals over
// a day, a week, a month or all time.
#include "game_api.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace devserver {

namespace {

using ojson = nlohmann::ordered_json;

ApiReply jsonReply(ojson records, int status = 200) {
  ojson reply;
  reply["header"] = ojson::object();
  reply["body"] = std::move(records);
  return {status, "application/json", reply.dump()};
}

ApiReply resultReply(const std::string& result, int status = 200) {
  return jsonReply(ojson::array({{{"result", result}}}), status);
}

// A header value as text: strings as they are, other scalars in JSON form.
std::string field(const nlohmann::json& header, const char* name) {
  auto it = header.find(name);
  if (it == header.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::int64_t wholeNumber(const std::string& text) {
  try {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    if (used == text.size() && std::isfinite(v)) return static_cast<std::int64_t>(std::llround(v));
  } catch (const std::exception&) {
  }
  return 0;
}

ApiReply serverTime(std::int64_t now) {
  // The client reads the ten digits at a fixed place; keep this layout exact.
  char digits[32];
  std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(now));
  return {200, "application/json", std::string(R"({"header":{},"body":[{"server_time":")") + digits + R"("}]})"};
}

ApiReply registerUser(const nlohmann::json& h, Store& store) {
  UserRecord u{field(h, "facebook_id"), field(h, "device_id"), field(h, "full_name"), field(h, "email"),
               field(h, "address"),     field(h, "phone"),     field(h, "onesignal_id")};
  if (u.facebookId.empty()) return resultReply("missing facebook_id", 400);
  auto known = store.user(u.facebookId);
  if (known && known->deviceId != u.deviceId && field(h, "attempt") != "2") return resultReply("new device id");
  store.putUser(u);
  return resultReply("OK");
}

ApiReply insertAnswer(const nlohmann::json& h, Store& store, std::int64_t now) {
  AnswerRecord a{field(h, "game_id"), field(h, "question_id"), field(h, "facebook_id"), field(h, "device_id"),
                 field(h, "user_type"), field(h, "answer"), wholeNumber(field(h, "score")), now};
  auto known = store.user(a.facebookId);
  if (!known) return resultReply("unknown user");
  if (known->deviceId != a.deviceId) return resultReply("new device id");
  store.addAnswer(a);
  return resultReply("OK");
}

ApiReply pollResults(const nlohmann::json& h, Store& store) {
  auto counts = store.answerCounts(field(h, "game_id"), field(h, "poll_event_id"));
  std::int64_t total = 0;
  for (const auto& c : counts) total += c.votes;
  ojson records = ojson::array();
  for (const auto& c : counts) {
    double share = std::round(1000.0 * static_cast<double>(c.votes) / static_cast<double>(total)) / 10.0;
    records.push_back({{"answer", c.answer}, {"votes", c.votes}, {"percentage", share}});
  }
  return jsonReply(std::move(records));
}

ApiReply friendsHighScores(const nlohmann::json& h, Store& store, std::int64_t now) {
  std::string period = field(h, "friends_list_type");
  std::int64_t since = 0;  // "4" and anything unknown: all time
  if (period == "1") since = now - 86'400;
  if (period == "2") since = now - 7 * 86'400;
  if (period == "3") since = now - 30 * 86'400;
  std::vector<std::string> ids;
  if (auto it = h.find("friends_list"); it != h.end() && it->is_array())
    for (const auto& id : *it)
      if (id.is_string() && std::find(ids.begin(), ids.end(), id.get<std::string>()) == ids.end())
        ids.push_back(id.get<std::string>());
  auto rows = store.scores(ids, since);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ScoreRow& a, const ScoreRow& b) { return a.totalScore > b.totalScore; });
  ojson records = ojson::array();
  for (const auto& r : rows)
    records.push_back({{"facebook_id", r.facebookId}, {"full_name", r.fullName}, {"total_score", r.totalScore}});
  return jsonReply(std::move(records));
}

}  // namespace

ApiReply handleGameApi(const std::string& method, const std::string& body, GameApiContext& ctx) {
  if (method == "get_server_time") return serverTime(ctx.now);
  if (method == "compare_xml_version" || method == "compare_xml_vs_version") {
    auto programme = ctx.programme();
    if (!programme) return {404, "text/plain", "no show loaded\n"};
    return {200, "application/xml", std::move(*programme)};
  }
  if (method == "GetCurrentRiddle" || method == "GetAllRiddles") return *handleOlderApi(method, {}, ctx);
  auto envelope = nlohmann::json::parse(body, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object() || !envelope.contains("header") ||
      !envelope["header"].is_object())
    return resultReply("bad request", 400);
  const auto& h = envelope["header"];
  if (auto older = handleOlderApi(method, h, ctx)) return std::move(*older);
  if (method == "add_a_new_user_if_doesnt_exists_new_version") return registerUser(h, ctx.store);
  if (method == "insert_user_answer") return insertAnswer(h, ctx.store, ctx.now);
  if (method == "get_poll_results") return pollResults(h, ctx.store);
  if (method == "get_facebook_friends_highscores") return friendsHighScores(h, ctx.store, ctx.now);
  return resultReply("unknown method", 404);
}

}  // namespace devserver
