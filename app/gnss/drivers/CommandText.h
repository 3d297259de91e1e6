#pragma once
// A receiver command from a printf format, cut at the drivers' command size (no command the
// drivers build comes near it; the senders refuse a line that does not fit with its line end).

#include <cstdio>
#include <string>

namespace gnss {

template <class... A>
std::string CommandText(const char* format, A... args) {
  char buffer[2000];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace gnss
