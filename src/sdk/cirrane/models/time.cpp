/*
 * Converts between instants and RFC 3339 text, doing the calendar arithmetic itself on whole days
 * counted from 1970-01-01. Formatting adds the zone offset to the UTC seconds, splits the sum into
 * day and second of day, and turns the day into a date. Parsing goes the other way: it checks each
 * field, builds local seconds, then subtracts the offset, so the stored seconds are UTC while the
 * offset is kept for writing the same zone back.
 */
#include "sdk/cirrane/models/time.h"

#include <cstdio>

#include "platform/os/home_dir.h"

namespace vexa::sdk::cirrane::models {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end: 2024-02-29 belongs to year
  // 2023 here and has doy 365.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days; 719468 is the number of days from 0000-03-01 to
  // 1970-01-01. For 2024-02-29, 5 * 146097 + 8765 - 719468 gives 19782.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

Civil civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365, so the last day of a leap year
  // does not spill into the next.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Civil{y + (m <= 2), m, d};
}

// Rounds down where plain division rounds toward zero: second -1 must fall on day -1, leaving
// 86399 seconds, or 23:59:59.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool isLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysIn(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool digits(const std::string& s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

Time Time::UnixLocal(int64_t seconds) {
  return Time{seconds, 0, platform::os::LocalUtcOffsetSeconds(seconds)};
}

Result<std::string> FormatRFC3339(const Time& time) {
  const int64_t local = time.seconds + time.offset;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  const int64_t secs = local - days * kSecondsPerDay;
  const Civil c = civilFromDays(days);
  if (c.year < 0 || c.year > 9999) {
    return Fail("Time.MarshalJSON: year outside of range [0,9999]");
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(c.year), c.month, c.day,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  std::string out = buf;
  if (time.nanos != 0) {
    // Padding to nine digits keeps leading zeros, so 5000000 becomes ".005". The trimming stops
    // because nanos is not zero here.
    std::snprintf(buf, sizeof buf, ".%09d", time.nanos);
    std::string fraction = buf;
    while (fraction.back() == '0') fraction.pop_back();
    out += fraction;
  }
  if (time.offset == 0) {
    out += 'Z';
  } else {
    const int32_t abs = time.offset < 0 ? -time.offset : time.offset;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", time.offset < 0 ? '-' : '+', abs / 3600, abs / 60 % 60);
    out += buf;
  }
  return out;
}

Result<Time> ParseRFC3339(const std::string& s) {
  const auto bad = [&s]() { return Fail("parsing time \"" + s + "\": not an RFC 3339 time"); };
  int year, month, day, hour, minute, second;
  // The size test must come before the direct indexing: 19 characters of date and time plus at
  // least one for the zone.
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) ||
      s[16] != ':' || !digits(s, 17, 2, second)) {
    return bad();
  }
  // The month is checked first because daysIn indexes its table with it. A leap second, written as
  // 60, is refused.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysIn(year, static_cast<unsigned>(month)) ||
      hour > 23 || minute > 59 || second > 59) {
    return bad();
  }
  size_t pos = 19;
  int32_t nanos = 0;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    ++pos;
    int count = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits past the ninth are read but dropped, not rounded; shorter fractions are scaled up
      // below, so ".5" gives 500000000.
      if (count < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return bad();
    for (int i = count; i < 9; ++i) nanos *= 10;
  }
  int32_t offset = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om) ||
        oh > 23 || om > 59) {
      return bad();
    }
    offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();
  const int64_t local = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kSecondsPerDay +
                        hour * 3600 + minute * 60 + second;
  // 12:00:00+02:00 is stored as 10:00:00 UTC with offset 7200.
  return Time{local - offset, nanos, offset};
}

}  // namespace vexa::sdk::cirrane::models
