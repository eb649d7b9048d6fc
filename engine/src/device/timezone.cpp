// Time zones without the C library's global state: TZif files of the tz
// database are parsed here (version 1 and 2+ data, and the POSIX rule at the
// end that covers the times after the table), as are fixed offsets and POSIX
// TZ rules given by name.
#include "engine/timezone.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {
namespace {

// Turns a zone name or a TZif file into a TimeZone and converts epoch seconds to local civil time
// with it. fromName tries a fixed offset, then a file below this directory, then a POSIX rule;
// system starts from the TZ variable and /etc/localtime and ends at UTC. Each route fills a
// TimeZone::Data, whose at picks the offset for a moment from the transition table or the rule,
// and toLocal passes that offset to civilFromEpoch. Offsets are stored in seconds with east
// positive, while POSIX text is written with west positive and is negated while parsing.
constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo";
constexpr std::int64_t kDay = 86400;

// Division that rounds down for negative values too: -1 / 86400 is 0 in C++, but the remainder and
// the divisor differ in sign, so the result is -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01, negative for earlier dates.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

bool isLeap(int y) { return std::chrono::year{y}.is_leap(); }

// One date rule of a POSIX TZ string: "Jn", "n" or "Mm.w.d", with its time.
struct DateRule {
  enum Kind { JulianNoLeap, JulianZero, MonthWeekDay } kind = MonthWeekDay;
  int n = 0, month = 1, week = 1, wday = 0;
  int timeSeconds = 7200;

  // Seconds from the start of the year (local time) to the rule's moment.
  std::int64_t secondsIntoYear(int y) const {
    std::int64_t dayOfYear = 0;
    if (kind == JulianNoLeap) {
      dayOfYear = n - 1;
      // This form never counts February 29, so day 60 is March 1 in each year. In a leap year
      // March 1 has zero-based index 60 rather than 59, hence the extra day.
      if (isLeap(y) && n >= 60) ++dayOfYear;
    } else if (kind == JulianZero) {
      // The zero-based form does count February 29, so n is already the index.
      dayOfYear = n;
    } else {
      using namespace std::chrono;
      std::int64_t first = daysFromCivil(y, static_cast<unsigned>(month), 1);
      int firstWday = static_cast<int>(weekday{sys_days{days{first}}}.c_encoding());
      // The first wanted weekday of the month plus whole weeks. For M3.2.0 in 2024, March 1 is a
      // Friday (5), so this is 1 + (0 - 5 + 7) % 7 + 7 = 10, March 10.
      int dayOfMonth = 1 + (wday - firstWday + 7) % 7 + (week - 1) * 7;
      int monthLen = static_cast<int>(static_cast<unsigned>(
          (year{y} / std::chrono::month{static_cast<unsigned>(month)} / last).day()));
      while (dayOfMonth > monthLen) dayOfMonth -= 7;
      dayOfYear = first - daysFromCivil(y, 1, 1) + dayOfMonth - 1;
    }
    return dayOfYear * kDay + timeSeconds;
  }
};

struct PosixRule {
  std::string stdAbbr, dstAbbr;
  int stdOff = 0, dstOff = 0;  // east positive
  bool hasDst = false;
  DateRule start, end;
};

// Reads a POSIX TZ string from left to right, with at_ as the cursor that the helpers move
// forward. It keeps a reference to the string, which must outlive the parser, and since at_ is not
// reset a parser serves for one parse.
class PosixParser {
 public:
  explicit PosixParser(const std::string& s) : s_(s) {}

  std::optional<PosixRule> parse() {
    PosixRule r;
    if (!name(r.stdAbbr)) return std::nullopt;
    int west = 0;
    if (!offset(west, 24)) return std::nullopt;
    // POSIX offsets count west: "EST5EDT" gives west = 18000 and stdOff = -18000.
    r.stdOff = -west;
    if (at_ < s_.size()) {
      if (!name(r.dstAbbr)) return std::nullopt;
      r.hasDst = true;
      // Daylight time is one hour ahead of standard time unless the text gives its own offset, so
      // "EST5EDT" gets -14400.
      r.dstOff = r.stdOff + 3600;
      if (at_ < s_.size() && s_[at_] != ',') {
        if (!offset(west, 24)) return std::nullopt;
        r.dstOff = -west;
      }
      if (at_ < s_.size()) {
        if (s_[at_++] != ',' || !date(r.start) || at_ >= s_.size() || s_[at_++] != ',' || !date(r.end))
          return std::nullopt;
      } else {  // the POSIX default: the US rule
        r.start = {DateRule::MonthWeekDay, 0, 3, 2, 0, 7200};
        r.end = {DateRule::MonthWeekDay, 0, 11, 1, 0, 7200};
      }
    }
    // Text left over makes the whole string invalid, so a rule is not accepted on its beginning
    // alone.
    if (at_ != s_.size()) return std::nullopt;
    return r;
  }

 private:
  bool name(std::string& out) {
    if (at_ < s_.size() && s_[at_] == '<') {
      auto close = s_.find('>', at_);
      // The quoted form needs at least three characters between the brackets: "<+03>" has its
      // closing bracket 4 places after the opening one.
      if (close == std::string::npos || close - at_ < 4) return false;
      out = s_.substr(at_ + 1, close - at_ - 1);
      at_ = close + 1;
      return true;
    }
    std::size_t b = at_;
    while (at_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[at_]))) ++at_;
    out = s_.substr(b, at_ - b);
    return out.size() >= 3;
  }
  bool number(int& v, int max) {
    std::size_t b = at_;
    v = 0;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])) && at_ - b < 4) v = v * 10 + (s_[at_++] - '0');
    return at_ > b && v <= max;
  }
  // [+-]hh[:mm[:ss]] in seconds (as written: west positive for offsets).
  bool offset(int& seconds, int maxHours) {
    int sign = 1;
    if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) sign = s_[at_++] == '-' ? -1 : 1;
    int h = 0, m = 0, sec = 0;
    if (!number(h, maxHours)) return false;
    if (at_ < s_.size() && s_[at_] == ':') {
      ++at_;
      if (!number(m, 59)) return false;
      if (at_ < s_.size() && s_[at_] == ':') {
        ++at_;
        if (!number(sec, 59)) return false;
      }
    }
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
  }
  bool date(DateRule& d) {
    if (at_ >= s_.size()) return false;
    if (s_[at_] == 'J') {
      ++at_;
      d.kind = DateRule::JulianNoLeap;
      if (!number(d.n, 365) || d.n < 1) return false;
    } else if (s_[at_] == 'M') {
      ++at_;
      d.kind = DateRule::MonthWeekDay;
      if (!number(d.month, 12) || d.month < 1 || at_ >= s_.size() || s_[at_++] != '.') return false;
      if (!number(d.week, 5) || d.week < 1 || at_ >= s_.size() || s_[at_++] != '.') return false;
      if (!number(d.wday, 6)) return false;
    } else {
      d.kind = DateRule::JulianZero;
      if (!number(d.n, 365)) return false;
    }
    // A rule without "/time" takes effect at 02:00 local time.
    d.timeSeconds = 7200;
    if (at_ < s_.size() && s_[at_] == '/') {
      ++at_;
      // Here the sign means earlier or later than midnight, not west or east. Up to 167 hours lets
      // a rule reach into the days around its date.
      if (!offset(d.timeSeconds, 167)) return false;
    }
    return true;
  }

  const std::string& s_;
  std::size_t at_ = 0;
};

struct LocalType {
  int offset = 0;
  bool dst = false;
  std::string abbr;
};

std::optional<std::string> readSmallFile(const std::filesystem::path& p) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
  auto size = std::filesystem::file_size(p, ec);
  // Limits the read to 1 MiB, so a wrong path cannot pull a huge file into memory.
  if (ec || size > (1u << 20)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string fixedAbbreviation(int offset) {
  if (offset == 0) return "UTC";
  // Works on the absolute value, as division and remainder of a negative number would give
  // negative parts: -12600 becomes 3 and 30, written "-03:30".
  int a = offset < 0 ? -offset : offset;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", offset < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
  return buf;
}

// "UTC", "Z", "+03:00", "-0500", "+3", "UTC+2", "GMT-03:30": east positive.
std::optional<int> parseFixedOffset(const std::string& name) {
  std::string rest = name;
  bool prefixed = false;
  for (const char* p : {"UTC", "GMT", "Z"}) {
    std::string pre = p;
    if (rest.rfind(pre, 0) == 0) {
      rest = rest.substr(pre.size());
      prefixed = true;
      break;
    }
  }
  // A bare prefix such as "UTC" is offset 0. A name like "Zulu" loses its Z, fails the sign test
  // below and goes on to be looked up as a zone name.
  if (rest.empty()) return prefixed ? std::optional<int>(0) : std::nullopt;
  if (rest[0] != '+' && rest[0] != '-') return std::nullopt;
  int sign = rest[0] == '-' ? -1 : 1;
  std::string digits;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    // A colon is accepted in one place, after exactly two hour digits. "-03:30" yields the digits
    // "0330", then h = 3 and m = 30, which is -12600 seconds.
    if (rest[i] == ':' && i == 3 && digits.size() == 2) continue;
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return std::nullopt;
    digits += rest[i];
  }
  int h = 0, m = 0;
  // One or two digits are hours and four are hours and minutes. Three are refused, since the split
  // would be ambiguous.
  if (digits.size() == 1 || digits.size() == 2) h = std::stoi(digits);
  else if (digits.size() == 4) h = std::stoi(digits.substr(0, 2)), m = std::stoi(digits.substr(2));
  else return std::nullopt;
  if (h > 14 || m > 59) return std::nullopt;
  return sign * (h * 3600 + m * 60);
}

bool isZoneName(const std::string& name) {
  // A leading slash would make the path join drop kZoneInfoDir, and ".." would climb out of it.
  // Commas are refused below, so a full POSIX rule is not tried as a file name.
  if (name.empty() || name.size() > 255 || name[0] == '/' || name.find("..") != std::string::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '+' || c == '/';
  });
}

}  // namespace

struct TimeZone::Data {
  // Moments in epoch seconds, which must ascend because at() searches them by halving. typeOf runs
  // parallel to it and holds indexes into types.
  std::vector<std::int64_t> transitions;
  std::vector<std::uint8_t> typeOf;  // per transition
  std::vector<LocalType> types;      // at least one
  std::optional<PosixRule> rule;

  LocalType fromRule(std::int64_t t) const {
    const PosixRule& r = *rule;
    if (!r.hasDst) return {r.stdOff, false, r.stdAbbr};
    // The rule applies per local year, found here with the standard offset.
    int y = civilFromEpoch(t, r.stdOff).year;
    std::int64_t yearStart = daysFromCivil(y, 1, 1) * kDay;
    // Each switch is given in the local time in force just before it, so the start is converted
    // with the standard offset and the end with the daylight one. At -18000 and -14400, 02:00
    // local becomes 07:00 UTC for the start and 06:00 UTC for the end.
    std::int64_t s = yearStart + r.start.secondsIntoYear(y) - r.stdOff;
    std::int64_t e = yearStart + r.end.secondsIntoYear(y) - r.dstOff;
    // When the end falls before the start in the year, as in the southern hemisphere, daylight
    // time is everything outside the span from e to s.
    bool dst = s < e ? (t >= s && t < e) : !(t >= e && t < s);
    return dst ? LocalType{r.dstOff, true, r.dstAbbr} : LocalType{r.stdOff, false, r.stdAbbr};
  }

  LocalType at(std::int64_t t) const {
    // From the last transition on, the rule takes over if there is one; without it the last
    // transition's type stays in force.
    if (rule && (transitions.empty() || t >= transitions.back())) return fromRule(t);
    if (transitions.empty() || t < transitions.front()) return types.front();
    auto it = std::upper_bound(transitions.begin(), transitions.end(), t);
    // upper_bound finds the first transition after t, so the one before it applies. With
    // transitions 100 and 200, t = 100 finds index 1 and uses entry 0: a moment equal to a
    // transition already belongs to the new type.
    return types[typeOf[static_cast<std::size_t>(it - transitions.begin() - 1)]];
  }
};

namespace {

std::shared_ptr<TimeZone::Data> parseTzif(const std::string& f) {
  auto u8 = [&](std::size_t at) { return static_cast<std::uint8_t>(f[at]); };
  auto be32 = [&](std::size_t at) {
    return static_cast<std::int32_t>((std::uint32_t{u8(at)} << 24) | (std::uint32_t{u8(at + 1)} << 16) |
                                     (std::uint32_t{u8(at + 2)} << 8) | std::uint32_t{u8(at + 3)});
  };
  auto be64 = [&](std::size_t at) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(be32(at))) << 32) |
                                     static_cast<std::uint32_t>(be32(at + 4)));
  };
  struct Counts {
    std::size_t isut, isstd, leap, time, type, chars;
  };
  auto header = [&](std::size_t at, Counts& c) {
    // A header has 44 bytes: the magic, the version, reserved bytes and six 32-bit counts from
    // byte 20. The length test must come first, because u8 and be32 do not check bounds.
    if (f.size() < at + 44 || f.compare(at, 4, "TZif") != 0) return false;
    std::size_t v[6];
    for (int i = 0; i < 6; ++i) {
      std::int32_t n = be32(at + 20 + 4 * static_cast<std::size_t>(i));
      // Negative counts are refused before the cast to an unsigned size, and the upper limit keeps
      // the size sums below from overflowing.
      if (n < 0 || n > 100000) return false;
      v[i] = static_cast<std::size_t>(n);
    }
    c = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return c.type >= 1 && c.chars >= 1;
  };

  Counts c{};
  if (!header(0, c)) return nullptr;
  char version = f[4];
  std::size_t at = 44;
  std::size_t timeSize = 4;
  if (version >= '2') {
    // From version 2 on, the file repeats its data with 8-byte times. The first block is skipped:
    // five bytes per transition (a 4-byte time and a type index), six per type, eight per leap
    // second, and the rest one byte each.
    std::size_t v1 = c.time * 5 + c.type * 6 + c.chars + c.leap * 8 + c.isstd + c.isut;
    at += v1;
    if (!header(at, c)) return nullptr;
    at += 44;
    timeSize = 8;
  }
  std::size_t need = c.time * (timeSize + 1) + c.type * 6 + c.chars + c.leap * (timeSize + 4) + c.isstd + c.isut;
  // This single test covers the indexed reads of the tables below, so need has to include each
  // table they touch.
  if (f.size() < at + need) return nullptr;

  auto data = std::make_shared<TimeZone::Data>();
  for (std::size_t i = 0; i < c.time; ++i)
    data->transitions.push_back(timeSize == 8 ? be64(at + 8 * i) : be32(at + 4 * i));
  at += c.time * timeSize;
  for (std::size_t i = 0; i < c.time; ++i) {
    // An index outside the type table refuses the file here, so at() can use typeOf without
    // checking.
    if (u8(at + i) >= c.type) return nullptr;
    data->typeOf.push_back(u8(at + i));
  }
  at += c.time;
  std::size_t typesAt = at, charsAt = at + c.type * 6;
  for (std::size_t i = 0; i < c.type; ++i) {
    LocalType t;
    t.offset = be32(typesAt + 6 * i);
    t.dst = u8(typesAt + 6 * i + 4) != 0;
    std::size_t desig = u8(typesAt + 6 * i + 5);
    if (desig >= c.chars) return nullptr;
    std::string chars = f.substr(charsAt, c.chars);
    // Abbreviations share one block of NUL-ended strings and desig is the start of this one. If no
    // NUL follows, substr stops at the end of the block.
    t.abbr = chars.substr(desig, chars.find('\0', desig) - desig);
    data->types.push_back(std::move(t));
  }
  // at has already moved past the times and type indexes, so adding the remainder of need lands
  // just after the block, where the newline of the footer is expected.
  at += need - c.time * (timeSize + 1);
  if (version >= '2' && at < f.size() && f[at] == '\n') {
    auto end = f.find('\n', at + 1);
    // An empty or unreadable footer leaves rule unset, and the table alone then decides.
    if (end != std::string::npos && end > at + 1) data->rule = PosixParser(f.substr(at + 1, end - at - 1)).parse();
  }
  return data;
}

}  // namespace

CivilTime civilFromEpoch(std::int64_t epochSeconds, int utcOffsetSeconds) {
  using namespace std::chrono;
  std::int64_t local = epochSeconds + utcOffsetSeconds;
  std::int64_t days = floorDiv(local, kDay);
  // Lies between 0 and 86399 because days was rounded down: epoch -1 at offset 0 gives day -1 and
  // second 86399, 23:59:59 on December 31, 1969.
  std::int64_t secs = local - days * kDay;
  sys_days sd{std::chrono::days{days}};
  year_month_day ymd{sd};
  CivilTime c;
  c.year = static_cast<int>(ymd.year());
  c.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  c.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  c.hour = static_cast<int>(secs / 3600);
  c.minute = static_cast<int>((secs / 60) % 60);
  c.second = static_cast<int>(secs % 60);
  c.weekday = static_cast<int>(weekday{sd}.c_encoding());
  // Counted from 1, so January 1 is day 1. The weekday above counts from 0 for Sunday.
  c.yearDay = static_cast<int>(days - daysFromCivil(c.year, 1, 1) + 1);
  c.utcOffsetSeconds = utcOffsetSeconds;
  return c;
}

std::optional<TimeZone> TimeZone::fromName(const std::string& name, std::string* error) {
  if (auto fixed = parseFixedOffset(name)) {
    auto data = std::make_shared<Data>();
    // A single type with no transitions and no rule, so at() returns it for each moment.
    data->types.push_back({*fixed, false, fixedAbbreviation(*fixed)});
    return TimeZone(name, std::move(data));
  }
  // "UTC+3" style names are fixed offsets, east positive, and nothing else
  // (as a POSIX rule the same text would mean three hours west).
  bool offsetLike = (name.rfind("UTC", 0) == 0 || name.rfind("GMT", 0) == 0) && name.size() > 3 &&
                    (name[3] == '+' || name[3] == '-');
  if (offsetLike) {
    if (error) *error = "bad offset \"" + name + "\"";
    return std::nullopt;
  }
  if (isZoneName(name)) {
    if (auto file = readSmallFile(std::filesystem::path(kZoneInfoDir) / name)) {
      if (auto data = parseTzif(*file)) return TimeZone(name, std::move(data));
      // A file that exists but does not parse ends the search; the name is not tried as a POSIX
      // rule afterwards.
      if (error) *error = "not a time zone file: " + name;
      return std::nullopt;
    }
  }
  if (auto rule = PosixParser(name).parse()) {
    auto data = std::make_shared<Data>();
    // types must hold at least one entry, although with no transitions the rule answers for all
    // times. It is filled before rule is moved from.
    data->types.push_back({rule->stdOff, false, rule->stdAbbr});
    data->rule = std::move(rule);
    return TimeZone(name, std::move(data));
  }
  if (error) *error = "unknown time zone \"" + name + "\"";
  return std::nullopt;
}

TimeZone TimeZone::utc() {
  auto data = std::make_shared<Data>();
  data->types.push_back({0, false, "UTC"});
  return TimeZone("UTC", std::move(data));
}

TimeZone TimeZone::system() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    // POSIX allows a colon before the name; it is dropped. An absolute path is then read directly,
    // since fromName does not accept one.
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (!name.empty() && name[0] == '/') {
      if (auto file = readSmallFile(name))
        if (auto data = parseTzif(*file)) return TimeZone(name, std::move(data));
    } else if (auto zone = fromName(name)) {
      return *zone;
    }
  }
  // Also reached when TZ is set but cannot be used, so a bad value falls back to the machine's own
  // zone.
  if (auto file = readSmallFile("/etc/localtime")) {
    if (auto data = parseTzif(*file)) {
      std::error_code ec;
      std::string name = std::filesystem::read_symlink("/etc/localtime", ec).string();
      auto cut = name.find("zoneinfo/");
      // "zoneinfo/" has 9 characters, so "/usr/share/zoneinfo/Europe/Paris" yields "Europe/Paris".
      // If the path is a plain file and not a link, read_symlink sets ec and the name becomes
      // "localtime".
      name = (ec || cut == std::string::npos) ? "localtime" : name.substr(cut + 9);
      return TimeZone(name, std::move(data));
    }
  }
  return utc();
}

CivilTime TimeZone::toLocal(std::int64_t epochSeconds) const {
  LocalType t = data_->at(epochSeconds);
  CivilTime c = civilFromEpoch(epochSeconds, t.offset);
  // civilFromEpoch knows just the offset, so the daylight flag and the abbreviation are added from
  // the type that at() chose.
  c.isDst = t.dst;
  c.abbreviation = t.abbr;
  return c;
}

}  // namespace engine
