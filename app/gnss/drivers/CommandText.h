#pragma once
// A receiver command from a printf format, cut at the drivers' command size (no command the
// drivers build comes near it; the senders refuse a line that does not fit with its line end);
// the one sender of the text drivers whose lines end with CR LF; a profile text as 8-bit text.

#include <cstdio>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/shell/SurveyUtility.h"

namespace gnss {

template <class... A>
std::string CommandText(const char* format, A... args) {
  char buffer[2000];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The line with CR LF through the driver's SendCommand (one attempt, 1000 ms apart): 0 accepted,
// 1 refused, 2 no reply (also a line that does not fit the command buffer).
inline int SendCommandLine(G2Base& driver, const std::string& text, int timeout = -1) {
  const std::string line = text + "\r\n";
  if (line.size() >= static_cast<size_t>(G2Base::kCommandSize)) return 2;
  return driver.SendCommand(line.c_str(), static_cast<int>(line.size()), timeout, 1, 1000);
}

// A setting of the profile as 8-bit text (cut at 511 bytes).
inline std::string AnsiText(const CString& text) {
  char buffer[512];
  CSurveyUtility::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}

}  // namespace gnss
