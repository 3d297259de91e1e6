#include "app/shell/MapService.h"

namespace tw::shell {

namespace {
MapService g_default;
MapService* g_service = &g_default;
}  // namespace

MapService& GetMapService() { return *g_service; }
void SetMapService(MapService* service) { g_service = service ? service : &g_default; }

}  // namespace tw::shell
