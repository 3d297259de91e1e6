#pragma once
// Time values of the GNSS records: 64-bit seconds since 1970-01-01 00:00:00 UTC, built from
// UTC calendar fields whatever zone the controller is set to, so a fix reads the same on every
// machine and after every daylight-saving change. GPS time runs ahead of UTC by the leap
// seconds inserted since 1980 (a table; 18 since 2017).

#include <cstdint>

namespace gnss {

// Seconds of the UTC calendar fields (proleptic Gregorian calendar; month 1-12). The fields are
// not checked: callers test them first.
int64_t UtcFromFields(int year, int month, int day, int hour, int minute, int second);
// The calendar fields of a time value.
void FieldsFromUtc(int64_t time, int* year, int* month, int* day, int* hour, int* minute, int* second);
// The current time as such a value.
int64_t UtcNow();

// 1980-01-06 00:00:00, the start of GPS week 0.
constexpr int64_t kGpsEpoch = 315964800;
// The defaults of the records' time fields.
constexpr int64_t kFileTimeDefault = 283996800;     // 1979-01-01
constexpr int64_t kLicenceTimeDefault = 915148800;  // 1999-01-01

// GPS minus UTC in seconds at the UTC time value.
int LeapSeconds(int64_t utc);
// The week and seconds of week of a time value, counted from kGpsEpoch without leap seconds
// (the week the calendar shows).
unsigned GpsWeek(int64_t time);
double GpsSecondsOfWeek(int64_t time);

// The UTC date nearest to now at which the time of day (seconds 0-86399) fell: a time of day
// just before midnight read just after it belongs to yesterday.
int64_t NearestUtcWithTimeOfDay(int64_t now, int secondsOfDay);

}  // namespace gnss
