/*
 * Hands out the installed host, or a default created on first use, and formats distances for hosts
 * without their own way.
 */
#include "app/mapview/MapHost.h"

#include <cstdio>

namespace tw::mapview {

namespace {
MapHost& DefaultHost() {
  static MapHost host;
  return host;
}
MapHost* g_host = nullptr;
}  // namespace

std::wstring MapHost::FormatDistance(double value, int decimals) {
  wchar_t text[64];
  // Negative decimals mean three: 2.5 becomes 2.500.
  std::swprintf(text, 64, L"%.*f", decimals < 0 ? 3 : decimals, value);
  return text;
}

MapHost& GetMapHost() { return g_host ? *g_host : DefaultHost(); }
void SetMapHost(MapHost* host) { g_host = host; }

}  // namespace tw::mapview
