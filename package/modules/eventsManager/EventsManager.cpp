// The programme module: reads the stored programme document into shared
// event records and the game values, answers the game's queries on them and
// keeps the answer log.
//
// Only attributes carry data. A number that does not read as a decimal number
// leaves its field unset; a flag is set only by the exact text "true". An
// event without a numeric start or duration stays in the list (its position
// counts) but is never chosen as the next event.
#include "EventsManager.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/log.hpp"
#include "game/events.hpp"

namespace game {

namespace {

// Turns the stored XML programme into a list of shared event records plus the game's header
// values, and answers lookups on them. parseXML() loads the document, refreshes the header and
// banner values and rebuilds `events` through readEvent(), and the queries then walk that list.
// parseBanners() rereads only the banner properties and is the one path that takes in the banner
// links. Positions count from 1. Records are shared pointers, so a holder sees later changes to
// its record, while a new parse builds fresh records. The answer log survives a new parse unless
// the game id changes.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A decimal number, whole or with a fraction (surrounding blanks allowed);
// anything else, "inf", "nan" and hexadecimal included, is no number.
std::optional<double> toNumber(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  // The scan takes an optional sign, digits and an optional point with more digits. An exponent is
  // refused: for "1e3" it stops with i = 1 while the size is 3.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // One digit is enough on either side of the point, so "5." and ".5" pass, while "", "-" and "."
  // have none and are refused.
  if (digits == 0 || i != s.size()) return std::nullopt;
  // Ids, times and counts are whole numbers: read them without the general parser.
  if (digits == s.size() && digits <= 15) {
    // digits equals the size only when there is neither sign nor point. Fifteen digits stay below
    // 2^53, so the double holds the value exactly; "042" gives 42.
    std::int64_t whole = 0;
    for (char c : s) whole = whole * 10 + (c - '0');
    return static_cast<double>(whole);
  }
  // std::from_chars accepts a leading minus but no plus, so "+2.5" must lose its sign first.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value out of range for a double sets ec, so a string of 400 nines is no number either.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A string_view owns nothing, so the text is copied for the record to keep after the parse. An
// absent attribute stays unset; an empty one becomes an empty string.
std::optional<std::string> toText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

bool isTrue(std::optional<std::string_view> text) { return text && *text == "true"; }

// Whole numbers print without a fraction, as the server wrote them.
std::string numberText(std::optional<double> v) {
  if (!v) return "";
  char buf[32];
  if (std::nearbyint(*v) == *v && std::fabs(*v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", *v);
  else
    std::snprintf(buf, sizeof buf, "%.14g", *v);
  return buf;
}

// Categories 1, 2, 5 and 6 decide alone, while 3 and 4 also need a matching Type. An unset Type
// equals no number, so category 4 without one gives EVENT_TYPE_NONE.
int eventTypeOf(std::optional<double> category, std::optional<double> type) {
  if (!category) return EVENT_TYPE_NONE;
  if (*category == 1) return EVENT_TYPE_QUESTION;
  if (*category == 2) return EVENT_TYPE_TEXT;
  if (*category == 3 && type == 4.0) return EVENT_TYPE_QUESTION_RESULTS;
  if (*category == 3 && type == 7.0) return EVENT_TYPE_SURVEY_RESULTS;
  if (*category == 4 && type == 5.0) return EVENT_TYPE_PICTURE;
  if (*category == 4 && type == 8.0) return EVENT_TYPE_VIDEO;
  if (*category == 5) return EVENT_TYPE_SURVEY;
  if (*category == 6) return EVENT_TYPE_CHECK_XML_VERSION;
  return EVENT_TYPE_NONE;
}

// "answer<k>" and "answer<k> image url" with k from 1 to 6: k, else 0.
int answerNumber(std::string_view name, std::string_view suffix) {
  constexpr std::string_view prefix = "answer";
  // The length leaves room for exactly one digit, so "answer12" is refused here, and
  // name[prefix.size()] below is sure to exist. With the suffix " image url", "answer3 image url"
  // gives 3.
  if (name.size() != prefix.size() + 1 + suffix.size()) return 0;
  if (name.substr(0, prefix.size()) != prefix || name.substr(prefix.size() + 1) != suffix) return 0;
  char k = name[prefix.size()];
  return k >= '1' && k <= '6' ? k - '0' : 0;
}

// The last option for a number wins, even one without a value: that one removes what an earlier
// option stored.
void assign(TextList& list, int k, std::optional<std::string_view> value) {
  if (value)
    list[k] = std::string(*value);
  else
    list.erase(k);
}

// An empty address is no image: there is nothing to download for it.
void assignImage(TextList& list, int k, std::optional<std::string_view> value) {
  assign(list, k, value && !value->empty() ? value : std::nullopt);
}

// Dereferences the answer, id and image lists unchecked, so they must exist already; readEvent()
// creates them for both types it sends here.
void readQuestionOption(EventRecord& r, std::string_view name, std::optional<std::string_view> value,
                        std::optional<std::string_view> optionId) {
  if (int k = answerNumber(name, "")) {
    assign(*r.answers, k, value);
    assign(*r.answersId, k, optionId);
  } else if (int k = answerNumber(name, " image url")) {
    assignImage(*r.imgsUrl, k, value);
  } else if (name == "question") {
    r.question = toText(value);
  } else if (name == "question number") {
    r.questionNumber = toNumber(value);
  } else if (name == "right answer") {
    r.rightAnswer = toNumber(value);
  } else if (name == "score") {
    r.score = toNumber(value);
  } else if (name == "display question text in client") {
    // Another value leaves the flag alone, so a later "false" does not undo an earlier "true".
    if (isTrue(value)) r.displayQuestionText = true;
  } else if (name == "poll question") {
    if (isTrue(value)) {
      // From here on getNumOfQuestions() no longer counts the record and getSourceEvent() can find
      // it as a poll.
      r.eventType = EVENT_TYPE_SURVEY;
      engine::log("");
      engine::log("THIS IS A SURVEY QUESTION!!!");
      engine::log("");
    }
  }
}

void logOption(std::string_view name, std::optional<std::string_view> value) {
  std::string line = "eventOption: ";
  line += name;
  line += " eventValue: ";
  line += value.value_or("");
  engine::log(line);
}

bool readsOptions(int type) {
  return type == EVENT_TYPE_QUESTION || type == EVENT_TYPE_SURVEY || type == EVENT_TYPE_SURVEY_RESULTS || type == EVENT_TYPE_TEXT ||
         type == EVENT_TYPE_PICTURE || type == EVENT_TYPE_VIDEO;
}

}  // namespace

ProgrammeClock gameClock(const engine::Loop& loop, std::function<GameManagerApi*()> game) {
  // The closure keeps the loop's address, so the loop must outlive the clock.
  const engine::Loop* l = &loop;
  return ProgrammeClock{
      [l] { return l->deviceEpochSeconds(); },
      [game] {
        auto* gm = game();
        return gm ? gm->getServerDelay() : 0.0;
      },
      [game](int type) -> double {
        if (auto* gm = game()) return gm->getEventMinDuration(type);
        // gameManager's least times, used only while none is loaded.
        return eventMinDuration(type);
      },
  };
}

EventsManager::EventsManager(ProgrammeSource source, ProgrammeClock clock)
    : source_(std::move(source)), clock_(std::move(clock)) {}

std::unique_ptr<engine::XmlDocument> EventsManager::loadDocument() const {
  // No document is kept between calls: each parse method loads it afresh and takes null as a
  // failed load.
  if (!source_.storage) return nullptr;
  return engine::XmlDocument::load(*source_.storage, source_.dir, source_.fileName);
}

engine::XmlNode EventsManager::gameElement(const engine::XmlDocument& doc) {
  // A missing root gives an empty node, which tests false just as a missing Game does, so callers
  // need one check.
  engine::XmlNode root = doc.child("root");
  return root ? root.child("Game") : engine::XmlNode();
}

ParseXmlResult EventsManager::parseXML() {
  // Emptied before loading, so a failed parse leaves no events, while the header values, banners
  // and answer log keep what they held.
  events.clear();
  auto doc = loadDocument();
  if (!doc) return {false};
  engine::XmlNode game = gameElement(*doc);
  if (!game) return {false};
  engine::XmlNodes eventElements = game.children("Event");
  if (eventElements.empty()) {
    engine::log("parseXml(): no events");
    return {false};
  }

  // Saved before the overwrite below, since the comparison decides whether the answer log is kept.
  std::optional<double> previousId = gameId_;
  gameId_ = toNumber(game.attributeView("Id"));
  xmlVersion_ = toNumber(game.attributeView("XmlVersion"));
  gameName_ = toText(game.attributeView("Name"));
  gameType_ = toNumber(game.attributeView("GameType"));
  startTime_ = toNumber(game.attributeView("StartTime"));
  endTime_ = toNumber(game.attributeView("EndTime"));
  // Unset differs from any id; two unset ids are the same game.
  if (gameId_ != previousId) userSelections.clear();

  readGameOptions(game, false);

  int index = 0;
  // The index is raised before use, so records are numbered from 1 in document order and match the
  // position getEvent() takes.
  for (engine::XmlNode element : eventElements) events.push_back(readEvent(element, ++index));
  return {true};
}

void EventsManager::readGameOptions(const engine::XmlNode& game, bool withLinks) {
  for (engine::XmlNode option : game.children("GameOptions")) {
    auto property = option.attributeView("GameProperty");
    auto value = option.attributeView("PropertyValue");
    if (!property || !value) continue;  // a banner keeps its last value
    if (*property == "banner_up_image")
      upBannerUrl_ = std::string(*value);
    else if (*property == "banner_down_image")
      downBannerUrl_ = std::string(*value);
    else if (withLinks && *property == "externalUpperLink")
      upBannerLink_ = std::string(*value);
    else if (withLinks && *property == "externalDownLink")
      downBannerLink_ = std::string(*value);
    // "codi" and any other property: nothing to do.
  }
}

EventPtr EventsManager::readEvent(const engine::XmlNode& element, int index) const {
  static constexpr std::string_view kEventAttributes[] = {"EventId", "StartTime", "Duration", "Category", "Type"};
  // The results follow the order of the names, so a[3] is Category and a[4] is Type; a change to
  // the name list must be matched in the indices below.
  std::optional<std::string_view> a[std::size(kEventAttributes)];
  element.attributeViews(kEventAttributes, a);
  auto r = std::make_shared<EventRecord>();
  r->index = index;
  r->id = toNumber(a[0]);
  r->startTime = toNumber(a[1]);
  r->duration = toNumber(a[2]);
  r->eventType = eventTypeOf(toNumber(a[3]), toNumber(a[4]));

  // The table of options is chosen by the type from Category and Type; a
  // "poll question" only turns a question into a survey, which shares it.
  const int table = r->eventType;
  if (table == EVENT_TYPE_QUESTION || table == EVENT_TYPE_SURVEY) {
    r->answers.emplace();
    r->answersId.emplace();
    r->imgsUrl.emplace();
    r->loadedImgsNames.emplace();
  } else if (table == EVENT_TYPE_PICTURE) {
    r->imgsUrl.emplace();
    r->loadedImgsNames.emplace();
  }
  if (!readsOptions(table)) return r;
  // Set even when the element has no EventOptions children; the types returned above leave it
  // unset.
  r->options.emplace();

  static constexpr std::string_view kOptionAttributes[] = {"EventOption", "EventValue", "EventOptionId"};
  for (engine::XmlNode option : element.children("EventOptions")) {
    std::optional<std::string_view> o[std::size(kOptionAttributes)];
    option.attributeViews(kOptionAttributes, o);
    // An option without a name reads as "" and matches no name below, so it sets no field.
    std::string_view name = o[0].value_or("");
    auto value = o[1];
    switch (table) {
      case EVENT_TYPE_QUESTION:
      case EVENT_TYPE_SURVEY:
        readQuestionOption(*r, name, value, o[2]);
        break;
      case EVENT_TYPE_SURVEY_RESULTS:
        logOption(name, value);
        if (name == "poll event id") r->sourceId = toNumber(value);
        break;
      case EVENT_TYPE_TEXT:
        logOption(name, value);
        if (name == "text message") r->text = toText(value);
        break;
      case EVENT_TYPE_VIDEO:
        logOption(name, value);
        if (name == "video url") r->url = toText(value);
        break;
      case EVENT_TYPE_PICTURE:
        engine::log(numberText(r->id));
        // A picture event has a single image, kept under key 1.
        if (name == "image url")
          assignImage(*r->imgsUrl, 1, value);
        else if (name == "clickable" && isTrue(value))
          r->clickable = true;
        else if (name == "external browser")
          r->external = toText(value);
        else if (name == "link")
          r->link = toText(value);
        break;
      default:
        break;
    }
  }
  return r;
}

ParseXmlVersionResult EventsManager::parseXMLVersion() {
  auto doc = loadDocument();
  // Needs only a document that loads and has a root element. No version is read and no member
  // changes.
  return {doc && !doc->children("root").empty()};
}

void EventsManager::parseBanners() {
  engine::log("in parseBanners()");
  auto doc = loadDocument();
  if (!doc) return;
  if (engine::XmlNode game = gameElement(*doc)) readGameOptions(game, true);
}

EventPtr EventsManager::getNextEvent() {
  // The delay is device minus server, so this gives server time: device 1000 with a delay of 20 is
  // 980.
  const double now = static_cast<double>(clock_.deviceSeconds()) - clock_.serverDelay();
  for (const EventPtr& r : events) {
    if (!r->startTime || !r->duration) continue;  // no slot to measure
    const double end = *r->startTime + *r->duration;
    // Returns the first match in list order, not the earliest by start time. With start 1000,
    // duration 60 and a least time of 10 the limit is 1050: the event is returned at 1049 but not
    // at 1050.
    if (end - clock_.minDuration(r->eventType) > now) return r;
  }
  engine::log("returning NIL !!!");
  return nullptr;
}

EventPtr EventsManager::getEvent(int position) {
  // Checked before the subtraction, so position 0 cannot wrap round to a huge index.
  if (position < 1 || position > getNumEvents()) return nullptr;
  return events[static_cast<std::size_t>(position - 1)];
}

EventPtr EventsManager::getSourceEvent(const EventPtr& record) {
  if (!record || record->eventType != EVENT_TYPE_SURVEY_RESULTS) return nullptr;
  // An unset sourceId names no poll (and so never matches a poll without id).
  if (!record->sourceId) return nullptr;
  // Should several polls share the id, the first in the list is returned.
  for (const EventPtr& r : events)
    if (r->eventType == EVENT_TYPE_SURVEY && r->id == record->sourceId) return r;
  return nullptr;
}

EventPtr EventsManager::getPrevEventByType(int position, int eventType) {
  // Searches backwards and includes the given position itself. One past the end starts at the last
  // event; one below 1 finds nothing.
  for (int p = std::min(position, getNumEvents()); p >= 1; --p) {
    const EventPtr& r = events[static_cast<std::size_t>(p - 1)];
    if (r->eventType == eventType) return r;
  }
  return nullptr;
}

void EventsManager::setEventImgName(int position, int imageNumber, const std::string& name) {
  EventPtr r = getEvent(position);
  // A bad position or a record without this list is ignored. The name lives in the record, so it
  // is gone after the next parseXML().
  if (r && r->loadedImgsNames) (*r->loadedImgsNames)[imageNumber] = name;
}

int EventsManager::getNumOfQuestions() {
  int n = 0;
  for (const EventPtr& r : events) n += r->eventType == EVENT_TYPE_QUESTION;
  return n;
}

void EventsManager::setEventUserSelection(std::optional<double> eventId, int selection) {
  // Appends without looking for an earlier entry. The lookup returns the first match, so a second
  // answer to the same event does not replace the first.
  userSelections.push_back({eventId, selection});
}

std::optional<int> EventsManager::getEventUserSelection(std::optional<double> eventId) {
  // Two unset ids compare equal, so an answer logged without an id is found by asking without one.
  for (const UserSelection& s : userSelections)
    if (s.eventId == eventId) return s.userSelection;
  return std::nullopt;
}

}  // namespace game
