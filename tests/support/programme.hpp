// Builds programme documents (events.xml) for tests and benchmarks: a game
// with its start time and a list of events in document order, each with its
// server-clock start, its duration and its options.
#pragma once

#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

// Builds events as plain values and turns them into one XML string. The helpers below fill a
// record with the category, type and options of one kind of event, and programmeXml writes the
// records in the order given, without sorting or checking them. Escaping happens only at that last
// step, so the records hold raw text.
struct ProgrammeEvent {
  double id = 0;
  double start = 0;     // server epoch seconds
  double duration = 0;  // seconds
  int category = 0;
  int type = 0;
  // (EventOption, EventValue, EventOptionId)
  std::vector<std::tuple<std::string, std::string, std::string>> options;
};

// Goes over the input once, so the ampersand of an entity just written is not escaped again: a<b&c
// gives a&lt;b&amp;c. Apostrophes pass unchanged, which suits the double-quoted attributes of
// programmeXml.
inline std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Joins texts by appending (no temporaries of "text" + string).
template <class... Parts>
std::string cat(const Parts&... parts) {
  // Each part must already be text: an int would be appended as the single character with that
  // code, so callers convert numbers first.
  std::string s;
  ((s += parts), ...);
  return s;
}

inline std::string num(double v) {
  std::string s = std::to_string(static_cast<long long>(v));
  // Whole values print without a decimal point, 101 as 101; others get six decimals, 2.5 as
  // 2.500000. The value has to fit a long long.
  return static_cast<double>(static_cast<long long>(v)) == v ? s : std::to_string(v);
}

// A question (or, with poll, a poll) with `answers` answers whose server
// ids are "a1", "a2", ...; imageUrls gives answer k's image at k-1.
inline ProgrammeEvent question(double id, double start, double duration, int answers = 4,
                               std::vector<std::string> imageUrls = {}, bool poll = false) {
  ProgrammeEvent e{id, start, duration, poll ? 5 : 1, 0, {}};
  e.options.emplace_back("question", cat("Question ", num(id)), "");
  for (int k = 1; k <= answers; ++k)
    e.options.emplace_back(cat("answer", std::to_string(k)), cat("Answer ", std::to_string(k)),
                           cat("a", std::to_string(k)));
  // Not bounded by the answer count: three urls with two answers still add an option named
  // "answer3 image url".
  for (std::size_t k = 0; k < imageUrls.size(); ++k)
    e.options.emplace_back(cat("answer", std::to_string(k + 1), " image url"), imageUrls[k], "");
  e.options.emplace_back("right answer", "1", "");
  e.options.emplace_back("score", "100", "");
  return e;
}
inline ProgrammeEvent poll(double id, double start, double duration, int answers = 3,
                           std::vector<std::string> imageUrls = {}) {
  return question(id, start, duration, answers, std::move(imageUrls), true);
}
inline ProgrammeEvent questionResults(double id, double start, double duration) {
  return {id, start, duration, 3, 4, {}};
}
inline ProgrammeEvent pollResults(double id, double start, double duration, double pollId) {
  // num gives the same text here as in the poll's own EventId attribute, so the two can be
  // matched.
  return {id, start, duration, 3, 7, {{"poll event id", num(pollId), ""}}};
}
inline ProgrammeEvent text(double id, double start, double duration, const std::string& message = "hello") {
  return {id, start, duration, 2, 0, {{"text message", message, ""}}};
}
inline ProgrammeEvent picture(double id, double start, double duration, const std::string& url) {
  ProgrammeEvent e{id, start, duration, 4, 5, {}};
  // An empty url leaves the option out altogether, whereas text() writes an empty message as an
  // empty value.
  if (!url.empty()) e.options.emplace_back("image url", url, "");
  return e;
}
inline ProgrammeEvent video(double id, double start, double duration) {
  return {id, start, duration, 4, 8, {{"video url", "http://video.invalid/v.mp4", ""}}};
}
inline ProgrammeEvent recheck(double id, double start, double duration) { return {id, start, duration, 6, 0, {}}; }
inline ProgrammeEvent unknownType(double id, double start, double duration) { return {id, start, duration, 7, 0, {}}; }

inline std::string programmeXml(double gameId, double gameStart, const std::vector<ProgrammeEvent>& events,
                                double xmlVersion = 1) {
  std::string x = cat("<root><Game Id=\"", num(gameId), "\" XmlVersion=\"", num(xmlVersion),
                      "\" Name=\"Test show\" GameType=\"1\" StartTime=\"", num(gameStart), "\">");
  for (const auto& e : events) {
    x += cat("<Event EventId=\"", num(e.id), "\" StartTime=\"", num(e.start), "\" Duration=\"", num(e.duration),
             "\" Category=\"", std::to_string(e.category), "\" Type=\"", std::to_string(e.type), "\">");
    for (const auto& [name, value, optionId] : e.options) {
      x += cat("<EventOptions EventOption=\"", xmlEscape(name), "\" EventValue=\"", xmlEscape(value), "\"");
      // Of the options the helpers make, only the answers have an id; for the rest the attribute
      // is left out, not written empty.
      if (!optionId.empty()) x += cat(" EventOptionId=\"", xmlEscape(optionId), "\"");
      x += "/>";
    }
    x += "</Event>";
  }
  return x += "</Game></root>";
}

}  // namespace testsupport
