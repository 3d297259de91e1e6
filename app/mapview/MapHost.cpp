#include "app/mapview/MapHost.h"

namespace tw::mapview {

namespace {
MapHost& DefaultHost() {
  static MapHost host;
  return host;
}
MapHost* g_host = nullptr;
}  // namespace

MapHost& GetMapHost() { return g_host ? *g_host : DefaultHost(); }
void SetMapHost(MapHost* host) { g_host = host; }

}  // namespace tw::mapview
