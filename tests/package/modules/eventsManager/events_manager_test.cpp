// The programme module, linked directly with a clock the tests set, and once
// through the built script.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

#include "EventsManager.hpp"
#include "engine/log.hpp"
#include "game/globals.hpp"
#include "support/host_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

// The numbers that records carry in eventType, written out here so that a changed value in the
// module fails the tests.
constexpr int NONE = 0, QUESTION = 1, QUESTION_RESULTS = 2, SURVEY = 3, SURVEY_RESULTS = 4, TEXT = 5,
              PICTURE = 6, VIDEO = 7, CHECK = 8;

struct Programme : ::testing::Test {
  testsupport::TempDir dir;
  // Declared before em, which keeps a pointer to it: members are built in this order and destroyed
  // in reverse.
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  // The clock is read through a lambda at the time of each call, so a test moves time simply by
  // assigning here.
  std::int64_t deviceNow = 1'000'000;
  // How far the device clock is ahead of the server's, in seconds: the server's time is deviceNow
  // - serverDelay. A negative value means the device is behind.
  double serverDelay = 0;
  engine::LogCapture log;
  // The last function gives the least time an event must have left: 7 seconds for a question or
  // survey and 1 for other types.
  game::EventsManager em{{&storage, engine::BaseDir::Documents, "events.xml"},
                         {[this] { return deviceNow; }, [this] { return serverDelay; },
                          [](int type) { return type == QUESTION || type == SURVEY ? 7.0 : 1.0; }}};

  // Replaces the stored document and parses it with the same manager, so a second call in a test
  // shows what survives from the first.
  bool parse(const std::string& xml) {
    storage.write(engine::BaseDir::Documents, "events.xml", xml);
    return em.parseXML().hasEvents;
  }
  // A document of one game with the given children.
  static std::string game(const std::string& body, const std::string& attrs = R"(Id="100")") {
    return "<root><Game " + attrs + ">" + body + "</Game></root>";
  }
  static std::string event(const std::string& attrs, const std::string& options = "") {
    return "<Event " + attrs + ">" + options + "</Event>";
  }
  // The texts are put in unescaped, so a caller has to write entities such as &amp; itself.
  // Without an id the attribute is left out, not written empty.
  static std::string option(const std::string& name, const std::string& value, const std::string& id = "") {
    return R"(<EventOptions EventOption=")" + name + R"(" EventValue=")" + value + "\"" +
           (id.empty() ? "" : R"( EventOptionId=")" + id + "\"") + "/>";
  }
  // One event of the type given by Category and Type, with its options.
  game::EventPtr only(const std::string& categoryType, const std::string& options = "") {
    // EventId and position are both 1 here, though getEvent goes by position.
    EXPECT_TRUE(parse(game(event(R"(EventId="1" StartTime="10" Duration="20" )" + categoryType, options))));
    return em.getEvent(1);
  }
  // Counts lines equal to the whole text, over the entire test so far; the count is not reset
  // between parses.
  int count(const std::string& line) const {
    auto lines = log.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
};

}  // namespace

TEST_F(Programme, EventTypeComesFromCategoryAndType) {
  // Category is compared as a number, so "1.0" is 1, while "1.5" and "one" match nothing. Types 9
  // with category 1 and 4 with category 2 are ignored; categories 3 and 4 need a fitting Type, or
  // the event has no type.
  struct Case {
    const char* attrs;
    int type;
  } cases[] = {
      {R"(Category="1" Type="9")", QUESTION},       {R"(Category="1")", QUESTION},
      {R"(Category="1.0")", QUESTION},              {R"(Category="2" Type="4")", TEXT},
      {R"(Category="3" Type="4")", QUESTION_RESULTS}, {R"(Category="3" Type="7")", SURVEY_RESULTS},
      {R"(Category="3" Type="5")", NONE},           {R"(Category="3")", NONE},
      {R"(Category="4" Type="5")", PICTURE},        {R"(Category="4" Type="8")", VIDEO},
      {R"(Category="4" Type="7")", NONE},           {R"(Category="5" Type="1")", SURVEY},
      {R"(Category="6")", CHECK},                   {R"(Category="7")", NONE},
      {R"(Category="8")", NONE},                    {R"(Type="4")", NONE},
      {R"(Category="one")", NONE},                  {R"(Category="1.5")", NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(only(c.attrs)->eventType, c.type) << c.attrs;
}

TEST_F(Programme, ARecordOfNoKnownTypeHasOnlyTheCommonFields) {
  auto r = only(R"(Category="3" Type="5")", option("text message", "hi") + option("answer1", "A", "1"));
  EXPECT_EQ(r->index, 1);
  EXPECT_EQ(r->id, 1);
  EXPECT_EQ(r->startTime, 10);
  EXPECT_EQ(r->duration, 20);
  // The lists are absent, not just empty, so a reader must test for them before use. The options
  // in the document leave no trace in the record.
  EXPECT_FALSE(r->answers || r->answersId || r->imgsUrl || r->loadedImgsNames || r->options);
  EXPECT_FALSE(r->text || r->question || r->sourceId || r->url);
}

TEST_F(Programme, QuestionOptionsFillTheRecord) {
  // Mixes good options with ones that must be passed over: a seventh answer, a name in another
  // case, an empty image address and an unknown name.
  auto r = only(R"(Category="1")",
                option("answer1", "Red", "007") + option("answer2", "Blue &amp; green", "12") +
                    option("answer6", "Six", "x6") + option("answer7", "Seven", "7") +
                    option("Answer3", "case differs", "3") + option("answer2 image url", "http://h/2.png") +
                    option("answer1 image url", "") +
                    option("question", "Which?") + option("question number", "4") +
                    option("right answer", "2") + option("score", "250") + option("score", "300") +
                    option("right answer", "two") + option("codi", "x"));
  ASSERT_TRUE(r->answers && r->answersId && r->imgsUrl && r->loadedImgsNames && r->options);
  // The lists are keyed by the answer's number, not by position, so answers 1, 2 and 6 leave a
  // gap.
  EXPECT_EQ(*r->answers, (game::TextList{{1, "Red"}, {2, "Blue & green"}, {6, "Six"}}));
  // Answer ids remain text; read as a number, "007" would lose its zeros and "x6" would be lost.
  EXPECT_EQ(*r->answersId, (game::TextList{{1, "007"}, {2, "12"}, {6, "x6"}}));
  EXPECT_EQ(*r->imgsUrl, (game::TextList{{2, "http://h/2.png"}}));
  // Present but empty: the names are entered later through setEventImgName.
  EXPECT_TRUE(r->loadedImgsNames->empty());
  EXPECT_TRUE(r->options->empty());
  EXPECT_EQ(r->question, "Which?");
  EXPECT_EQ(r->questionNumber, 4);
  EXPECT_EQ(r->score, 300);                  // the later option replaces the earlier
  EXPECT_EQ(r->rightAnswer, std::nullopt);  // and a later non-number unsets it
  EXPECT_FALSE(r->displayQuestionText);
  EXPECT_EQ(r->eventType, QUESTION);
}

TEST_F(Programme, FlagsAreSetOnlyByExactlyTrue) {
  struct Case {
    const char* value;
    bool set;
  } cases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"yes", false}, {"1", false}, {"", false}};
  for (const Case& c : cases) {
    auto q = only(R"(Category="1")", option("display question text in client", c.value) +
                                         option("poll question", c.value));
    EXPECT_EQ(q->displayQuestionText, c.set) << c.value;
    // The poll flag changes the event's type, and getNumOfQuestions goes by the type, so a poll no
    // longer counts as a question.
    EXPECT_EQ(q->eventType, c.set ? SURVEY : QUESTION) << c.value;
    EXPECT_EQ(em.getNumOfQuestions(), c.set ? 0 : 1) << c.value;
    auto p = only(R"(Category="4" Type="5")", option("clickable", c.value));
    EXPECT_EQ(p->clickable, c.set) << c.value;
  }
  // A later value other than "true" does not clear a flag.
  auto q = only(R"(Category="1")", option("display question text in client", "true") +
                                       option("display question text in client", "false"));
  EXPECT_TRUE(q->displayQuestionText);
}

TEST_F(Programme, PollQuestionTurnsAQuestionIntoASurveyAndLaterOptionsStillCount) {
  // The poll option stands in the middle on purpose: the answer and the score after it must still
  // be read although the type has already changed.
  auto r = only(R"(Category="1")", option("answer1", "A", "1") + option("poll question", "true") +
                                       option("answer2", "B", "2") + option("score", "10"));
  EXPECT_EQ(r->eventType, SURVEY);
  EXPECT_EQ(*r->answers, (game::TextList{{1, "A"}, {2, "B"}}));
  EXPECT_EQ(r->score, 10);
  auto lines = log.lines();
  auto it = std::find(lines.begin(), lines.end(), "THIS IS A SURVEY QUESTION!!!");
  ASSERT_NE(it, lines.end());
  // Makes sure there is a line on either side before the two checks below look at them.
  ASSERT_TRUE(it != lines.begin() && it + 1 != lines.end());
  EXPECT_EQ(*(it - 1), "");
  EXPECT_EQ(*(it + 1), "");
}

TEST_F(Programme, OtherTypesReadOnlyTheirOwnOptions) {
  auto results = only(R"(Category="3" Type="7")", option("poll event id", "55") + option("text message", "x"));
  EXPECT_EQ(results->sourceId, 55);
  EXPECT_FALSE(results->text);
  EXPECT_TRUE(results->options && !results->answers && !results->imgsUrl);
  EXPECT_EQ(count("eventOption: poll event id eventValue: 55"), 1);
  // An option this type does not use is logged all the same, but it does not reach the record.
  EXPECT_EQ(count("eventOption: text message eventValue: x"), 1);

  auto text = only(R"(Category="2")", option("text message", "Hello &quot;all&quot;") + option("video url", "v"));
  EXPECT_EQ(text->text, "Hello \"all\"");
  EXPECT_FALSE(text->url);

  auto picture = only(R"(Category="4" Type="5")", option("image url", "http://h/p.png") +
                                                      option("external browser", "no") +
                                                      option("link", "http://h/l") + option("text message", "t"));
  // A picture event has a single image, kept under key 1 in the same kind of list that questions
  // use.
  EXPECT_EQ(*picture->imgsUrl, (game::TextList{{1, "http://h/p.png"}}));
  EXPECT_TRUE(picture->loadedImgsNames && picture->loadedImgsNames->empty());
  EXPECT_FALSE(picture->answers);
  EXPECT_EQ(picture->external, "no");
  EXPECT_EQ(picture->link, "http://h/l");
  EXPECT_FALSE(picture->text);
  // Must be checked here: the log is shared by the whole test, and the events further down could
  // add lines of their own.
  EXPECT_EQ(count("1"), 4);  // each option of a picture logs the event's id

  auto video = only(R"(Category="4" Type="8")", option("video url", "http://h/v.mp4"));
  EXPECT_EQ(video->url, "http://h/v.mp4");
  EXPECT_FALSE(video->imgsUrl);

  // Question results and checks take no options, so not even an empty options list is made for
  // them.
  for (const char* quiet : {R"(Category="3" Type="4")", R"(Category="6")"}) {
    auto r = only(quiet, option("text message", "ignored"));
    EXPECT_FALSE(r->options || r->text) << quiet;
  }
  // The later empty address takes the earlier one away, so the list is there with nothing in it.
  auto blank = only(R"(Category="4" Type="5")", option("image url", "http://h/p.png") + option("image url", ""));
  EXPECT_TRUE(blank->imgsUrl && blank->imgsUrl->empty()) << "an empty address is no image";
}

TEST_F(Programme, GameOptionsBetweenEventsShiftNoPositionAndSetTheBanners) {
  // Game options before, between and after the events. Only Event elements may count for
  // positions, or the ids 11 to 13 would not stand at 1 to 3.
  ASSERT_TRUE(parse(game(R"(<GameOptions GameProperty="banner_up_image" PropertyValue="up1"/>)" +
                         event(R"(EventId="11" Category="2")") +
                         R"(<GameOptions GameProperty="codi" PropertyValue="x"/>)" +
                         event(R"(EventId="12" Category="2")") +
                         R"(<GameOptions GameProperty="banner_up_image" PropertyValue="up2"/>)"
                         R"(<GameOptions GameProperty="banner_down_image" PropertyValue="down"/>)"
                         R"(<GameOptions GameProperty="externalUpperLink" PropertyValue="link-up"/>)" +
                         event(R"(EventId="13" Category="2")"))));
  ASSERT_EQ(em.getNumEvents(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(em.getEvent(i)->index, i);
    EXPECT_EQ(em.getEvent(i)->id, 10 + i);
  }
  // The option occurs twice, and the later one in the document wins.
  EXPECT_EQ(em.getUpBannerUrl(), "up2");
  EXPECT_EQ(em.getDownBannerUrl(), "down");
  EXPECT_EQ(em.getUpBannerLink(), std::nullopt);  // links come only from parseBanners

  // A separate pass for the links: only after it does externalUpperLink show, and a link that the
  // document lacks remains unset.
  em.parseBanners();
  EXPECT_EQ(count("in parseBanners()"), 1);
  EXPECT_EQ(em.getUpBannerLink(), "link-up");
  EXPECT_EQ(em.getDownBannerLink(), std::nullopt);

  // A document without banners keeps the last ones.
  ASSERT_TRUE(parse(game(event(R"(Category="2")"))));
  EXPECT_EQ(em.getUpBannerUrl(), "up2");
}

TEST_F(Programme, ABrokenDocumentGivesNoEventsAndKeepsTheGameValues) {
  // A good document first, so there are game values to keep. The faulty ones that carry an Id use
  // 8, so taking over anything from them would show in getGameID().
  ASSERT_TRUE(parse(game(event(R"(EventId="1" Category="2")"),
                         R"(Id="7" XmlVersion="3" Name="Show" GameType="2" StartTime="500" EndTime="900")")));
  struct Case {
    const char* what;
    std::string xml;
  } cases[] = {
      {"not XML", "<root><Game>"},
      {"other document element", R"(<show><Game Id="8"><Event Category="2"/></Game></show>)"},
      {"no Game", "<root/>"},
      {"two Game elements", R"(<root><Game Id="8"><Event/></Game><Game Id="8"><Event/></Game></root>)"},
      {"two root elements", R"(<root><Game Id="8"><Event/></Game></root><root/>)"},
      {"no Event", game(R"(<GameOptions GameProperty="banner_up_image" PropertyValue="u"/>)", R"(Id="8")")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse(c.xml)) << c.what;
    // The events of the last good document are gone at once, while its game values remain.
    EXPECT_EQ(em.getNumEvents(), 0) << c.what;
    EXPECT_FALSE(em.getEvent(1)) << c.what;
    EXPECT_EQ(em.getGameID(), 7) << c.what;
  }
  // Six documents gave no events, but only the one with a proper single Game and no Event in it is
  // logged this way.
  EXPECT_EQ(count("parseXml(): no events"), 1);
  EXPECT_EQ(em.getUpBannerUrl(), std::nullopt);  // options of a document without events are not read

  // A missing file is treated like a broken one: no events, and the values of the first document
  // stay.
  storage.remove(engine::BaseDir::Documents, "events.xml");
  EXPECT_FALSE(em.parseXML().hasEvents);
  EXPECT_EQ(em.getGameID(), 7);
  EXPECT_EQ(em.getXmlVersion(), 3);
  EXPECT_EQ(em.getGameType(), 2);
  EXPECT_EQ(em.getStartTime(), 500);
  EXPECT_EQ(em.getEndTime(), 900);
}

TEST_F(Programme, GameValuesAreReplacedWholeByTheNextParseWithEvents) {
  EXPECT_EQ(em.getGameID(), std::nullopt);
  ASSERT_TRUE(parse(game(event(R"(Category="2")"), R"(Id="7" StartTime="500" EndTime="900")")));
  // Neither time is usable here: the start is no number and the end is missing. Both must become
  // unset and not keep 500 and 900 from the game before.
  ASSERT_TRUE(parse(game(event(R"(Category="2")"), R"(Id="8" StartTime="soon")")));
  EXPECT_EQ(em.getGameID(), 8);
  EXPECT_EQ(em.getStartTime(), std::nullopt);
  EXPECT_EQ(em.getEndTime(), std::nullopt);
}

TEST_F(Programme, AnswerLogIsEmptiedOnlyWhenTheGameIdChanges) {
  auto withId = [](const char* id) { return game(event(R"(EventId="1" Category="1")"), id); };
  // The steps build on one another, as each is compared with the id left by the last parse that
  // had events. The order of the rows therefore matters.
  struct Step {
    std::string xml;
    bool kept;
  } steps[] = {
      {withId(R"(Id="100")"), true},     // same id as the first parse
      {withId(R"(Id="100.0")"), true},   // the same number
      {game(""), true},                  // no events: nothing changes
      {withId(R"(Id="101")"), false},    // another game
      {withId(R"(Name="x")"), false},    // an unset id differs from a number
      {withId(R"(Id="abc")"), true},     // two unset ids are the same game
  };
  ASSERT_TRUE(parse(withId(R"(Id="100")")));
  for (const Step& s : steps) {
    // Entered again before each parse, because an earlier step may have emptied the log.
    em.setEventUserSelection(1, 3);
    parse(s.xml);
    EXPECT_EQ(em.getEventUserSelection(1), s.kept ? std::optional<int>(3) : std::nullopt) << s.xml;
  }
}

TEST_F(Programme, AnswerLogGivesTheFirstChoiceOfAnEvent) {
  EXPECT_EQ(em.getEventUserSelection(5), std::nullopt);
  em.setEventUserSelection(5, 2);
  em.setEventUserSelection(6, 4);
  // A second choice for event 5 is added to the log but does not change the answer: the first one
  // found counts, so the result remains 2.
  em.setEventUserSelection(5, 1);
  EXPECT_EQ(em.getEventUserSelection(5), 2);
  EXPECT_EQ(em.getEventUserSelection(6), 4);
  EXPECT_EQ(em.getEventUserSelection(7), std::nullopt);
  // All three entries are kept, including the repeated one.
  EXPECT_EQ(em.userSelections.size(), 3u);
}

TEST_F(Programme, NextEventIsTheFirstWithMoreThanItsLeastTimeLeft) {
  // Slots end at server second 1000 (question) and 2000 (text).
  ASSERT_TRUE(parse(game(event(R"(EventId="1" Category="1" StartTime="990" Duration="10")") +
                         event(R"(EventId="2" Category="2" StartTime="1990" Duration="10")"))));
  struct Case {
    std::int64_t device;
    double delay;
    std::optional<double> id;
  } cases[] = {
      {500, 0, 1},      // before the slot: still the next one
      {992, 0, 1},      // 8 s left
      {993, 0, 2},      // exactly 7 s left: passed over
      {1997, 0, 2},     // 3 s left for a text
      {1998, 0, 2},     // 2 s left
      {1999, 0, std::nullopt},  // 1 s left: none
      {1002, 10, 1},    // device 10 s ahead of the server: 8 s left
      {983, -10, 2},    // device 10 s behind: 7 s left
  };
  // The time left is the slot's end minus the server's time, and it must be greater than the least
  // time, not equal. With device 1002 and delay 10 the server is at 992, which leaves 8 seconds,
  // more than the 7 a question needs.
  for (const Case& c : cases) {
    deviceNow = c.device;
    serverDelay = c.delay;
    auto r = em.getNextEvent();
    EXPECT_EQ(r ? r->id : std::nullopt, c.id) << c.device << " " << c.delay;
  }
  // Logged once in eight rows, by the one at 1999 where no event is left to give.
  EXPECT_EQ(count("returning NIL !!!"), 1);
}

TEST_F(Programme, NextEventFollowsDocumentOrderNotTime) {
  ASSERT_TRUE(parse(game(event(R"(EventId="1" Category="2" StartTime="3000" Duration="10")") +
                         event(R"(EventId="2" Category="2" StartTime="100" Duration="10")"))));
  // At second 50 the event with id 2 would start and end much sooner, but the one written first
  // still has time left and is taken.
  deviceNow = 50;
  EXPECT_EQ(em.getNextEvent()->id, 1);
}

TEST_F(Programme, AnEventWithoutNumericTimesKeepsItsPlaceButIsNeverChosen) {
  ASSERT_TRUE(parse(game(event(R"(EventId="1" Category="2" StartTime="soon" Duration="10")") +
                         event(R"(EventId="2" Category="2" StartTime="100" Duration="")") +
                         event(R"(EventId="3" Category="2" Duration="10")") +
                         event(R"(EventId="4" Category="2" StartTime="100" Duration="10")"))));
  // Events with unusable times are still counted, so the positions of those after them do not
  // move.
  ASSERT_EQ(em.getNumEvents(), 4);
  EXPECT_EQ(em.getEvent(1)->startTime, std::nullopt);
  EXPECT_EQ(em.getEvent(2)->duration, std::nullopt);
  EXPECT_EQ(em.getEvent(4)->index, 4);
  // At second 0 the fourth slot, ending at 110, is the only one with both times known. An empty
  // Duration counts as unset, not as zero.
  deviceNow = 0;
  EXPECT_EQ(em.getNextEvent()->id, 4);
}

TEST_F(Programme, NextEventOfAnEmptyListIsNone) {
  // Asked before anything was parsed, and again below after a parse that found no events; neither
  // may fail.
  EXPECT_FALSE(em.getNextEvent());
  EXPECT_FALSE(parse("<root><Game/></root>"));
  EXPECT_FALSE(em.getNextEvent());
}

TEST_F(Programme, LookupsByPositionTypeAndSource) {
  // The ids are ten times the positions, so a lookup that confused the two would return the wrong
  // event or none.
  ASSERT_TRUE(parse(game(
      event(R"(EventId="10" Category="1")") +                                               // 1 question
      event(R"(EventId="20" Category="3" Type="7")", option("poll event id", "30")) +      // 2 results of 30
      event(R"(EventId="30" Category="5")") +                                               // 3 survey
      event(R"(EventId="40" Category="1")", option("poll question", "true")) +             // 4 poll question
      event(R"(EventId="50" Category="3" Type="4")") +                                      // 5 question results
      event(R"(EventId="60" Category="3" Type="7")", option("poll event id", "10")) +      // 6 results of a question
      event(R"(EventId="70" Category="3" Type="7")"))));                                    // 7 no source named
  // Positions run from 1 to 7 here; on either side of that range the answer is null.
  EXPECT_FALSE(em.getEvent(0));
  EXPECT_FALSE(em.getEvent(8));
  EXPECT_EQ(em.getEvent(7)->id, 70);

  // The source is looked up by event id in the whole list, not only among the earlier events.
  EXPECT_EQ(em.getSourceEvent(em.getEvent(2)), em.getEvent(3));  // the poll stands after its results
  EXPECT_FALSE(em.getSourceEvent(em.getEvent(6)));                // 10 is a question, not a poll
  EXPECT_FALSE(em.getSourceEvent(em.getEvent(7)));
  EXPECT_FALSE(em.getSourceEvent(em.getEvent(3)));                // not a results event
  EXPECT_FALSE(em.getSourceEvent(nullptr));

  // Searches backwards from the given position. The event at 4 began as a question but became a
  // survey through its poll option, so the search goes on to 1.
  EXPECT_EQ(em.getPrevEventByType(5, QUESTION), em.getEvent(1));  // passes over the poll question
  EXPECT_EQ(em.getPrevEventByType(4, SURVEY), em.getEvent(4));    // the position itself counts
  // A position past the end is allowed, and the search then starts at the last event.
  EXPECT_EQ(em.getPrevEventByType(99, QUESTION_RESULTS), em.getEvent(5));
  EXPECT_FALSE(em.getPrevEventByType(7, VIDEO));
  EXPECT_FALSE(em.getPrevEventByType(0, QUESTION));
  EXPECT_EQ(em.getNumOfQuestions(), 1);
}

TEST_F(Programme, ImageNamesGoOnlyToRecordsThatCarryTheList) {
  // The events have no EventId: image names are assigned by position.
  ASSERT_TRUE(parse(game(event(R"(Category="1")") + event(R"(Category="4" Type="5")") + event(R"(Category="2")"))));
  em.setEventImgName(1, 3, "event1img3.png");
  em.setEventImgName(2, 1, "event2img1.png");
  // A text record has no list of image names, and position 4 below does not exist. Both calls do
  // nothing and must not create a list.
  em.setEventImgName(3, 1, "event3img1.png");
  em.setEventImgName(4, 1, "event4img1.png");
  EXPECT_EQ(*em.getEvent(1)->loadedImgsNames, (game::TextList{{3, "event1img3.png"}}));
  EXPECT_EQ(*em.getEvent(2)->loadedImgsNames, (game::TextList{{1, "event2img1.png"}}));
  EXPECT_FALSE(em.getEvent(3)->loadedImgsNames);
}

TEST_F(Programme, RecordsStayValidForTheirHoldersAfterANewParse) {
  ASSERT_TRUE(parse(game(event(R"(EventId="1" Category="1")", option("answer1", "A", "9")))));
  // A shared pointer, so the record outlives its place in the manager's list.
  game::EventPtr held = em.getEvent(1);
  held->resourcesState = game::EVENT_RESOURCES_STATE_LOADED;
  em.setEventImgName(1, 1, "event1img1.png");

  ASSERT_TRUE(parse(game(event(R"(EventId="2" Category="2")"))));
  // The new parse makes new records and does not refill the old ones, so a holder never sees its
  // event turn into another.
  EXPECT_NE(em.getEvent(1), held);
  EXPECT_EQ(held->id, 1);
  EXPECT_EQ(held->answersId->at(1), "9");
  EXPECT_EQ(held->loadedImgsNames->at(1), "event1img1.png");
  EXPECT_EQ(held->resourcesState, game::EVENT_RESOURCES_STATE_LOADED);

  // A failed parse empties the manager's list too, but not the records someone still holds.
  EXPECT_FALSE(parse("garbage"));
  EXPECT_EQ(held->answers->at(1), "A");
}

TEST_F(Programme, VersionCheckAsksOnlyForARootElement) {
  struct Case {
    // Two Game elements are refused by parseXML but accepted here, since only a well-formed
    // document with the right root is asked for.
    const char* xml;
    bool has;
  } cases[] = {{"<root/>", true}, {"<root><Game/><Game/></root>", true}, {"<other/>", false}, {"<root>", false}};
  for (const Case& c : cases) {
    storage.write(engine::BaseDir::Documents, "events.xml", c.xml);
    EXPECT_EQ(em.parseXMLVersion().hasNewVersion, c.has) << c.xml;
  }
  storage.remove(engine::BaseDir::Documents, "events.xml");
  EXPECT_FALSE(em.parseXMLVersion().hasNewVersion);
}

// The local server's shows, with their placeholders filled in as it does.
TEST_F(Programme, TheDevServerShowsParseIntoTheirIntendedProgrammes) {
  auto load = [&](const char* name) {
    std::string text = testsupport::readFile(std::filesystem::path(SOURCE_DIR) / "tools/devserver/shows" / name);
    std::string out;
    // The first group is the sign and the second the number of seconds from the show's start time
    // T.
    std::regex placeholder(R"(\{\{T([+-])(\d+)\}\})");
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) {
      // Copies the text between the previous placeholder and this one unchanged; last then moves
      // behind the placeholder.
      out.append(last, (*it)[0].first);
      long n = std::stol((*it)[2].str());
      // T is 1'000'000, the fixture's device time, so {{T+30}} becomes 1000030 and {{T-5}} becomes
      // 999995.
      out += std::to_string(1'000'000 + ((*it)[1].str() == "+" ? n : -n));
      last = (*it)[0].second;
    }
    // The rest after the last placeholder, or the whole text if there was none.
    out.append(last, text.cend());
    return std::regex_replace(out, std::regex(R"(\{\{HOST\}\})"), "http://127.0.0.1:1");
  };

  ASSERT_TRUE(parse(load("sample.xml")));
  std::set<int> types;
  // Starts at T, so the first event may not begin before the show does.
  std::int64_t previousEnd = 1'000'000;
  for (int i = 1; i <= em.getNumEvents(); ++i) {
    auto r = em.getEvent(i);
    ASSERT_TRUE(r->startTime && r->duration) << i;
    EXPECT_GE(*r->startTime, previousEnd) << i;  // in time order, no overlaps
    previousEnd = static_cast<std::int64_t>(*r->startTime + *r->duration);
    types.insert(r->eventType);
    if (r->eventType == SURVEY_RESULTS) {
      // A results event without its survey would have nothing to show, so the source must be found
      // for each of them.
      EXPECT_TRUE(em.getSourceEvent(r)) << i;
    } else if (r->eventType == QUESTION_RESULTS) {
      EXPECT_TRUE(em.getPrevEventByType(i, QUESTION)) << i;
    } else if (r->eventType == PICTURE) {
      // rfind with position 0 can match only at the start, so this checks the address's beginning,
      // with the host filled in.
      EXPECT_EQ(r->imgsUrl->at(1).rfind("http://127.0.0.1:1/images/", 0), 0u);
    }
  }
  // The sample has to contain each of the eight known types and no event of unknown type, which
  // would add NONE to the set.
  EXPECT_EQ(types, (std::set<int>{QUESTION, QUESTION_RESULTS, SURVEY, SURVEY_RESULTS, TEXT, PICTURE, VIDEO, CHECK}));
  EXPECT_LE(em.getEndTime().value() - em.getStartTime().value(), 240);
  // The mini-game runs before positions 1 and 11: questions with 18 s of countdown or more.
  EXPECT_EQ(em.getEvent(1)->eventType, QUESTION);
  EXPECT_GE(*em.getEvent(1)->startTime - *em.getStartTime(), 18);
  EXPECT_EQ(em.getEvent(11)->eventType, QUESTION);
  // The free time before position 11 runs from the end of the tenth event to the start of this
  // one.
  EXPECT_GE(*em.getEvent(11)->startTime - (*em.getEvent(10)->startTime + *em.getEvent(10)->duration), 18);
  EXPECT_EQ(em.getNumOfQuestions(), 3);
  EXPECT_EQ(em.getEvent(4)->answersId->at(1), "007");

  ASSERT_TRUE(parse(load("long100.xml")));
  EXPECT_EQ(em.getNumEvents(), 100);
}

namespace {

struct ProgrammeScript : ::testing::Test, testsupport::HostFixture {};

}  // namespace

TEST_F(ProgrammeScript, TheBuiltModuleParsesTheStoredProgrammeAndReadsTheDeviceClock) {
  install(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/eventsManager.so", "modules/eventsManager.so");
  Globals& G = host->globals();
  const auto now = host->loop().deviceEpochSeconds();
  // The first slot ended 80 seconds ago, at now - 80, and the second ends at now + 15.
  host->storage().write(engine::BaseDir::Documents, G.EVENTS_FILE_NAME,
                        "<root><Game Id=\"42\">"
                        "<Event EventId=\"1\" Category=\"1\" StartTime=\"" + std::to_string(now - 100) +
                            "\" Duration=\"20\"/>"
                            "<Event EventId=\"2\" Category=\"2\" StartTime=\"" + std::to_string(now + 10) +
                            "\" Duration=\"5\"><EventOptions EventOption=\"text message\" EventValue=\"hi\"/></Event>"
                            "</Game></root>");
  auto obj = G.deploy->runScript(G.ROOT_PATH + "modules/eventsManager" + SCRIPT_EXT, G.ROOT_DIR);
  auto em = std::dynamic_pointer_cast<game::EventsManagerApi>(obj);
  // The cast gives null if the script returns an object of another kind.
  ASSERT_TRUE(em);
  EXPECT_TRUE(em->parseXML().hasEvents);
  EXPECT_EQ(em->getGameID(), 42);
  ASSERT_TRUE(em->getNextEvent());  // the question has ended; without a gameManager the offset is 0
  EXPECT_EQ(em->getNextEvent()->text, "hi");
  // After 14 seconds the text's slot has 1 second left, which is no longer enough. It also shows
  // that the built module follows the host's device clock.
  host->loop().advance(14'000);
  EXPECT_FALSE(em->getNextEvent());

  em->setEventUserSelection(1, 2);
  // Running the script again makes a separate object with its own answer log; the first one keeps
  // the choice entered above.
  auto again = std::dynamic_pointer_cast<game::EventsManagerApi>(
      G.deploy->runScript(G.ROOT_PATH + "modules/eventsManager" + SCRIPT_EXT, G.ROOT_DIR));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getEventUserSelection(1), std::nullopt);  // a fresh instance
  EXPECT_EQ(em->getEventUserSelection(1), 2);
}
