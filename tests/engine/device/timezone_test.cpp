// Epoch seconds to the local calendar in several zones: tz database zones
// (their tables and the rule past them), fixed offsets, POSIX rules.
#include <gtest/gtest.h>

#include <thread>

#include "engine/timezone.hpp"

namespace {

// One row of the table: a zone name, an instant, and the calendar fields that zone must give for
// it. The offset is positive east of Greenwich, so Jerusalem's winter is 7200 and Buenos Aires is
// -10800.
struct Expect {
  std::string zone;
  std::int64_t epoch;
  int year, month, day, hour, minute;
  int offset;  // seconds east
  bool dst;
  std::string abbr;
};

}  // namespace

// The same instants pass through several zones, so that the date has to roll as well as the hour:
// 17:00 UTC on 5 March plus Sydney's 11 hours is 04:00 on 6 March. Signs differ by notation:
// "UTC+2" means two hours east, but a POSIX rule counts westward, so "IST-2" is east and "<-03>3"
// is west.
TEST(TimeZone, EpochSecondsBecomeTheLocalDateAndTime) {
  const std::vector<Expect> cases = {
      // 2018-03-05 17:00 UTC, winter in the north, summer in the south.
      {"Asia/Jerusalem", 1520269200, 2018, 3, 5, 19, 0, 7200, false, "IST"},
      {"America/Argentina/Buenos_Aires", 1520269200, 2018, 3, 5, 14, 0, -10800, false, "-03"},
      {"Australia/Sydney", 1520269200, 2018, 3, 6, 4, 0, 39600, true, "AEDT"},
      // 2018-05-31 17:05 UTC.
      {"Asia/Jerusalem", 1527786300, 2018, 5, 31, 20, 5, 10800, true, "IDT"},
      {"America/New_York", 1527786300, 2018, 5, 31, 13, 5, -14400, true, "EDT"},
      // Across new year: 2018-12-31 23:30 UTC.
      {"Asia/Jerusalem", 1546299000, 2019, 1, 1, 1, 30, 7200, false, "IST"},
      {"America/Argentina/Buenos_Aires", 1546299000, 2018, 12, 31, 20, 30, -10800, false, "-03"},
      // Past the zone files' tables: the rule at their end.
      {"Asia/Jerusalem", 2226139200, 2040, 7, 17, 15, 0, 10800, true, "IDT"},
      {"Asia/Jerusalem", 2210241600, 2040, 1, 15, 14, 0, 7200, false, "IST"},
      {"Australia/Sydney", 2210241600, 2040, 1, 15, 23, 0, 39600, true, "AEDT"},
      {"Australia/Sydney", 2226139200, 2040, 7, 17, 22, 0, 36000, false, "AEST"},
      {"America/New_York", 2351073600, 2044, 7, 2, 8, 0, -14400, true, "EDT"},
      // Fixed offsets, east positive.
      {"UTC", 1527786300, 2018, 5, 31, 17, 5, 0, false, "UTC"},
      {"+03:00", 1527786300, 2018, 5, 31, 20, 5, 10800, false, "+03:00"},
      {"-0500", 1527786300, 2018, 5, 31, 12, 5, -18000, false, "-05:00"},
      {"UTC+2", 1527786300, 2018, 5, 31, 19, 5, 7200, false, "+02:00"},
      {"GMT-03:30", 1527786300, 2018, 5, 31, 13, 35, -12600, false, "-03:30"},
      // POSIX rules.
      {"<-03>3", 1527786300, 2018, 5, 31, 14, 5, -10800, false, "-03"},
      {"IST-2IDT,M3.4.4/26,M10.5.0", 1527786300, 2018, 5, 31, 20, 5, 10800, true, "IDT"},
      {"EST5EDT", 1520269200, 2018, 3, 5, 12, 0, -18000, false, "EST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone + " " + std::to_string(c.epoch));
    std::string error;
    auto zone = engine::TimeZone::fromName(c.zone, &error);
    // The zone is dereferenced just below, so a refused name has to stop here. This ends the whole
    // test, not only the current row.
    ASSERT_TRUE(zone) << error;
    engine::CivilTime t = zone->toLocal(c.epoch);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.utcOffsetSeconds, c.offset);
    EXPECT_EQ(t.isDst, c.dst);
    // Fixed offsets get a uniform label instead of echoing their input: "-0500" reads back as
    // "-05:00" and "UTC+2" as "+02:00", while plain "UTC" keeps its name.
    EXPECT_EQ(t.abbreviation, c.abbr);
  }
}

TEST(TimeZone, DaylightSavingChangesAtTheRightSecond) {
  // Jerusalem 2018: summer time from 23 March 02:00 local (00:00 UTC).
  auto il = engine::TimeZone::fromName("Asia/Jerusalem");
  ASSERT_TRUE(il);
  // Two neighbouring seconds pin the change exactly: the first is 23:59:59 UTC on 22 March, still
  // two hours east, and the next is already three.
  EXPECT_EQ(il->utcOffsetAt(1521763199), 7200);
  EXPECT_EQ(il->utcOffsetAt(1521763200), 10800);
  // The same change from the rule alone, in a year past the table (2040: 23 March).
  auto rule = engine::TimeZone::fromName("IST-2IDT,M3.4.4/26,M10.5.0");
  ASSERT_TRUE(rule);
  // M3.4.4/26 is the fourth Thursday of March plus 26 hours. In 2018 that Thursday is the 22nd, so
  // the change falls at 02:00 on Friday the 23rd, the same second the zone file gives.
  EXPECT_EQ(rule->utcOffsetAt(1521763199), 7200);
  EXPECT_EQ(rule->utcOffsetAt(1521763200), 10800);
  EXPECT_EQ(il->utcOffsetAt(2216073599), 7200);   // 2040-03-22 23:59:59 UTC
  EXPECT_EQ(il->utcOffsetAt(2216073600), 10800);  // 2040-03-23 00:00:00 UTC
}

TEST(TimeZone, CivilFieldsIncludeWeekdayAndDayOfYear) {
  // In UTC this instant is still 31 December at 23:30; two hours later it is 1 January. Weekday
  // and day of year must therefore come from the shifted seconds. The day of year counts from 1,
  // unlike tm_yday.
  engine::CivilTime t = engine::civilFromEpoch(1546299000, 7200);  // Tuesday 1 January 2019
  EXPECT_EQ(t.weekday, 2);
  EXPECT_EQ(t.yearDay, 1);
  // One second before the epoch needs division that rounds down. Rounding toward zero would give
  // day 0, in 1970, instead of day -1 with 86399 seconds gone.
  engine::CivilTime before = engine::civilFromEpoch(-1, 0);
  EXPECT_EQ(before.year, 1969);
  EXPECT_EQ(before.hour, 23);
  EXPECT_EQ(before.second, 59);
  EXPECT_EQ(before.yearDay, 365);
}

TEST(TimeZone, UnknownOrUnsafeNamesAreRefused) {
  // Different kinds of bad input: an empty name, an unknown zone, paths that climb or start at the
  // root, an hour out of range, one-digit minutes, a sign without digits, and a word without an
  // offset.
  for (const std::string name : {"", "Nowhere/Special", "../../etc/passwd", "/etc/localtime", "Asia/../../etc",
                                 "+25:00", "UTC+3:7", "GMT+", "abc"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(engine::TimeZone::fromName(name, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(TimeZone, ZonesAreSafeToUseFromSeveralThreads) {
  auto zone = engine::TimeZone::fromName("Asia/Jerusalem");
  ASSERT_TRUE(zone);
  std::vector<std::thread> threads;
  // Four threads may count errors at once, hence the atomic. The result is checked on the main
  // thread after the joins.
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Each thread asks about a different year, from 2018 to 2021. Steps of 365 days land on 30
      // or 31 May, inside summer time, so 20 is the right hour for all of them.
      for (int k = 0; k < 2000; ++k)
        if (zone->toLocal(1527786300 + 86400LL * 365 * i).hour != 20) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST(TimeZone, SystemZoneIsAlwaysUsable) {
  engine::TimeZone z = engine::TimeZone::system();
  EXPECT_FALSE(z.name().empty());
  // The machine's zone is unknown here, so only the year is checked: no offset can move an instant
  // at the end of May 2018 into 2017.
  engine::CivilTime t = z.toLocal(1527786300);
  EXPECT_GE(t.year, 2018);
}
