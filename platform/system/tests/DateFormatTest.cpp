// The locale's short date, under the C locale the tests pin.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/system/SystemError.h"
#include "platform/system/SystemTime.h"

namespace {

TEST(DateFormat, ShortDateSizesAndRefusals) {
  // setlocale's result may be overwritten by its next call, so the name is copied before the
  // switch and restored at the end.
  const std::string before = std::setlocale(LC_TIME, nullptr);
  std::setlocale(LC_TIME, "C");
  SYSTEMTIME d;
  d.wYear = 2024, d.wMonth = 3, d.wDay = 7;
  wchar_t out[32];
  // A size of 0 asks for the length needed: the 8 characters of "03/07/24" and the terminator make
  // 9.
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, nullptr, 0), 9);
  ASSERT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, out, 32), 9);
  EXPECT_EQ(std::wstring(out), L"03/07/24");
  EXPECT_GT(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, out, 32), 0) << "today";

  // Room for 8 holds the characters but not the terminator, so the call fails.
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, out, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  SYSTEMTIME bad = d;
  bad.wMonth = 13;
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &bad, nullptr, out, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A format string is refused even with a valid date.
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, L"yyyy", out, 32), 0);
  std::setlocale(LC_TIME, before.c_str());
}

}  // namespace
