// HTTP dates and UTC calendar conversion by the proleptic Gregorian
// calendar's day count, so that results depend on nothing of the machine.
#include "engine/httpdate.hpp"

#include <cctype>
#include <cstdio>

namespace engine {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Day 0 of the epoch was a Thursday, so the table starts there and is indexed by the day number
// modulo 7.
constexpr const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // from 1970-01-01

// C++ division truncates toward zero; this takes one off when there is a remainder and the signs
// differ. Second -1 thus falls on day -1, not day 0, which keeps times before 1970 right.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  std::int64_t era = floorDiv(y, 400);
  std::int64_t yoe = y - era * 400;
  // Months since March turn into days before the month: April is 1 and gives 155 / 5 = 31, May is
  // 2 and gives 308 / 5 = 61.
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, which
  // therefore comes out as 0.
  return era * 146097 + doe - 719468;
}

bool leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m indexes the table, so it must lie in 1 to 12.
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

}  // namespace

UtcTime utcFromEpoch(std::int64_t epochSeconds) {
  std::int64_t days = floorDiv(epochSeconds, 86'400);
  std::int64_t secs = epochSeconds - days * 86'400;
  std::int64_t z = days + 719468;
  std::int64_t era = floorDiv(z, 146097);
  std::int64_t doe = z - era * 146097;
  // Taking out the leap days lets a division by 365 find the year within the era. The last term
  // holds day 146096 in year 399: 145999 / 365 is 399, where 146000 would give 400.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  UtcTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Months 0 to 9 since March are March to December; 10 and 11 are January and February, whose
  // calendar year is one higher.
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(secs / 3600);
  t.minute = static_cast<int>(secs / 60 % 60);
  t.second = static_cast<int>(secs % 60);
  return t;
}

std::int64_t epochFromUtc(const UtcTime& t) {
  // The fields are not checked here; a second of 60 simply carries into the next minute.
  return daysFromCivil(t.year, t.month, t.day) * 86'400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string formatHttpDate(std::int64_t epochSeconds) {
  UtcTime t = utcFromEpoch(epochSeconds);
  std::int64_t days = floorDiv(epochSeconds, 86'400);
  char out[64];
  // The remainder is negative before 1970, so 7 is added: day -1 gives index 6, a Wednesday.
  std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[((days % 7) + 7) % 7], t.day,
                kMonths[t.month - 1], t.year, t.hour, t.minute, t.second);
  return out;
}

std::optional<std::int64_t> parseHttpDate(std::string_view s) {
  std::size_t i = 0;
  // The three readers share the position i, so the order of the calls below is the grammar of the
  // date.
  auto letters = [&] {
    std::size_t b = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(b, i - b);
  };
  auto digits = [&](std::int64_t& out) {
    std::size_t b = i;
    out = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      if (i - b >= 9) return false;  // no run of digits this long names a date
      out = out * 10 + (s[i] - '0');
      ++i;
    }
    return i > b;
  };
  auto literal = [&](std::string_view lit) {
    if (s.substr(i, lit.size()) != lit) return false;
    i += lit.size();
    return true;
  };
  std::int64_t day, year, hour, minute, second;
  // The weekday must be present but is not compared with the date; the result rests on the other
  // fields.
  if (letters().empty() || !literal(", ") || !digits(day) || !literal(" ")) return std::nullopt;
  std::string_view monthName = letters();
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (monthName == kMonths[m]) month = m + 1;
  if (!month || !literal(" ") || !digits(year) || !literal(" ") || !digits(hour) || !literal(":") ||
      !digits(minute) || !literal(":") || !digits(second) || !literal(" GMT") || i != s.size())
    return std::nullopt;
  // The month is known to be 1 to 12 by now, as daysInMonth() needs. Second 60 is let through for
  // leap seconds.
  if (day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return epochFromUtc({static_cast<int>(year), month, static_cast<int>(day), static_cast<int>(hour),
                       static_cast<int>(minute), static_cast<int>(second)});
}

}  // namespace engine
