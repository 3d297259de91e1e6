#include "platform/system/SystemTime.h"

#include <time.h>

#include <chrono>
#include <cwchar>

#include "platform/system/SystemError.h"

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr long long kEpochDifference = 116444736000000000LL;

long long ToTicks(const FILETIME& t) {
  return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME FromTicks(long long ticks) {
  FILETIME t;
  const auto u = static_cast<unsigned long long>(ticks);
  t.dwLowDateTime = static_cast<DWORD>(u & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(u >> 32);
  return t;
}

void FromTm(const struct tm& tm, long ms, LPSYSTEMTIME out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

DWORD GetTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(
      static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  FromTm(tm, ts.tv_nsec / 1000000, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  gmtime_r(&ts.tv_sec, &tm);
  FromTm(tm, ts.tv_nsec / 1000000, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime) return FALSE;
  const long long ticks = ToTicks(*fileTime);
  if (ticks < 0) return FALSE;
  const long long since1970 = ticks - kEpochDifference;
  long long seconds = since1970 / 10000000;
  long long rest = since1970 % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  if (!gmtime_r(&t, &tm)) return FALSE;
  FromTm(tm, static_cast<long>(rest / 10000), systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* s, LPFILETIME fileTime) {
  if (!s || !fileTime) return FALSE;
  if (s->wMonth < 1 || s->wMonth > 12 || s->wDay < 1 || s->wDay > 31 || s->wHour > 23 || s->wMinute > 59 ||
      s->wSecond > 59 || s->wMilliseconds > 999 || s->wYear < 1601)
    return FALSE;
  struct tm tm {};
  tm.tm_year = s->wYear - 1900;
  tm.tm_mon = s->wMonth - 1;
  tm.tm_mday = s->wDay;
  tm.tm_hour = s->wHour;
  tm.tm_min = s->wMinute;
  tm.tm_sec = s->wSecond;
  const time_t t = timegm(&tm);
  if (tm.tm_mday != s->wDay) return FALSE;  // 31 April and the like
  *fileTime = FromTicks(static_cast<long long>(t) * 10000000 + kEpochDifference +
                        static_cast<long long>(s->wMilliseconds) * 10000);
  return TRUE;
}

namespace {

// The offset of local time from universal time at a moment, in seconds.
long LocalOffsetAt(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
  if (!utc || !local) return FALSE;
  const long long ticks = ToTicks(*utc);
  const time_t t = static_cast<time_t>((ticks - kEpochDifference) / 10000000);
  *local = FromTicks(ticks + static_cast<long long>(LocalOffsetAt(t)) * 10000000);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc) {
  if (!local || !utc) return FALSE;
  const long long ticks = ToTicks(*local);
  const time_t guess = static_cast<time_t>((ticks - kEpochDifference) / 10000000);
  // The offset belongs to the universal moment, which is near the local one; two steps settle
  // it except within the hour a clock change repeats.
  long offset = LocalOffsetAt(guess);
  offset = LocalOffsetAt(guess - offset);
  *utc = FromTicks(ticks - static_cast<long long>(offset) * 10000000);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const long long x = ToTicks(*a), y = ToTicks(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

namespace tw {

FILETIME FileTimeFromUnix(long long seconds, long nanoseconds) {
  return FromTicks(seconds * 10000000 + nanoseconds / 100 + kEpochDifference);
}

long long UnixSecondsFromFileTime(const FILETIME& time) {
  const long long since1970 = ToTicks(time) - kEpochDifference;
  return since1970 >= 0 ? since1970 / 10000000 : -((-since1970 + 9999999) / 10000000);
}

}  // namespace tw

int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, const wchar_t* format, wchar_t* out, int size) {
  (void)locale;
  // Only the short date of the locale is made; a picture string is not.
  if (format || (flags & ~DATE_SHORTDATE) || size < 0 || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  SYSTEMTIME now;
  if (!date) {
    GetLocalTime(&now);
    date = &now;
  }
  if (date->wMonth < 1 || date->wMonth > 12 || date->wDay < 1 || date->wDay > 31 || date->wYear < 1601) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct tm tm {};
  tm.tm_year = date->wYear - 1900;
  tm.tm_mon = date->wMonth - 1;
  tm.tm_mday = date->wDay;
  tm.tm_wday = date->wDayOfWeek;
  wchar_t text[128];
  const std::size_t n = std::wcsftime(text, 128, L"%x", &tm);
  if (n == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(n) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(out, text, n + 1);
  return needed;
}
