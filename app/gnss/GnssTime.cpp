/*
 * Converts between calendar fields and 64-bit second counts with integer arithmetic alone, so no
 * time zone setting enters. Both directions go through a count of days from 1970-01-01, to which
 * the time of day is added or from which it is split off. The GPS functions work on the same
 * second counts, and the leap second table stays separate from the week arithmetic.
 */
#include "app/gnss/GnssTime.h"

#include <chrono>
#include <cmath>

namespace gnss {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant, "chrono-Compatible Low-Level
// Date Algorithms", days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // For 1970-01-01 this gives day 306 of year 1969, and the sum below becomes 584388 + 135080 -
  // 719468 = 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  // Integer division truncates toward zero, so negative day counts are shifted first to round
  // down; doe then stays within 0-146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(y + (m <= 2 ? 1 : 0));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// UTC times from which GPS ran one more second ahead (IERS Bulletin C).
constexpr int64_t kLeapSteps[] = {
    362793600,   // 1981-07-01
    394329600,   // 1982-07-01
    425865600,   // 1983-07-01
    489024000,   // 1985-07-01
    567993600,   // 1988-01-01
    631152000,   // 1990-01-01
    662688000,   // 1991-01-01
    709948800,   // 1992-07-01
    741484800,   // 1993-07-01
    773020800,   // 1994-07-01
    820454400,   // 1996-01-01
    867715200,   // 1997-07-01
    915148800,   // 1999-01-01
    1136073600,  // 2006-01-01
    1230768000,  // 2009-01-01
    1341100800,  // 2012-07-01
    1435708800,  // 2015-07-01
    1483228800,  // 2017-01-01
};

}  // namespace

int64_t UtcFromFields(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600LL +
         minute * 60LL + second;
}

void FieldsFromUtc(int64_t time, int* year, int* month, int* day, int* hour, int* minute, int* second) {
  int64_t days = time / 86400;
  int64_t rest = time % 86400;
  // A time before 1970 leaves a negative remainder: -1 becomes day -1 with 86399 seconds, which is
  // 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, year, month, day);
  *hour = static_cast<int>(rest / 3600);
  *minute = static_cast<int>(rest / 60 % 60);
  *second = static_cast<int>(rest % 60);
}

int64_t UtcNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int LeapSeconds(int64_t utc) {
  int n = 0;
  // A step counts from its very second on, so the result is 0 before the first entry and 18 from
  // the last. The count relies on one table row per leap second.
  for (int64_t step : kLeapSteps) n += utc >= step ? 1 : 0;
  return n;
}

unsigned GpsWeek(int64_t time) {
  const int64_t days = (time - kGpsEpoch) / 86400;
  return static_cast<unsigned>(std::floor(static_cast<double>(days) / 7.0));
}

double GpsSecondsOfWeek(int64_t time) {
  // For a time 700000 s after the epoch, 8 whole days give week 1 and 95200 seconds remain.
  return static_cast<double>(time - kGpsEpoch - static_cast<int64_t>(GpsWeek(time)) * 604800);
}

int64_t NearestUtcWithTimeOfDay(int64_t now, int secondsOfDay) {
  int64_t day = now / 86400;
  if (now % 86400 < 0) --day;
  int64_t best = day * 86400 + secondsOfDay;
  // With now 60 s past midnight and a time of day of 86390, today's candidate lies 86330 s ahead
  // and yesterday's 70 s back, so yesterday wins. On an exact tie the strict comparison keeps the
  // day of now.
  for (int64_t d : {day - 1, day + 1}) {
    const int64_t t = d * 86400 + secondsOfDay;
    if (std::llabs(t - now) < std::llabs(best - now)) best = t;
  }
  return best;
}

}  // namespace gnss
