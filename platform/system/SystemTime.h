#pragma once
// Clock services: the millisecond tick count, local and universal calendar time, and file
// times (100 ns units since 1601-01-01 UTC, as the controller's file system stamps files).

#include "platform/framework/values/WinTypes.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};
using LPFILETIME = FILETIME*;

// Milliseconds from a monotonic clock; wraps after 49.7 days like the controller's, so
// compare ticks by unsigned difference (now - start >= wait).
DWORD GetTickCount();

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Between universal and local file times with the host's time zone (daylight saving included).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME utc);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// The date as the user's locale writes it (DATE_SHORTDATE: the locale's short date, as the C
// library's "%x" gives it; the locale argument is not used: the process's LC_TIME holds). Null
// date: today. Answers the characters written with the terminator, or with size 0 the size
// needed; 0 on failure (ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER).
constexpr DWORD DATE_SHORTDATE = 0x00000001;
using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, const wchar_t* format, wchar_t* out, int size);

namespace tw {

// A file time from seconds and nanoseconds since 1970-01-01 UTC, and back.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);
long long UnixSecondsFromFileTime(const FILETIME& time);

}  // namespace tw
