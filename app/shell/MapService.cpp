/*
 * Keeps the pointer to the map service in use, starting with a default object that stands in until
 * SetMapService installs another.
 */
#include "app/shell/MapService.h"

#include "platform/system/SeamInstalls.h"

namespace tw::shell {

namespace {
MapService g_default;
MapService* g_service = &g_default;
const bool mapServiceDeclared = tw::DeclareSeams({"shell::MapService"});
}  // namespace

MapService& GetMapService() { return *g_service; }
void SetMapService(MapService* service) {
  g_service = tw::MarkSeam("shell::MapService", service) ? service : &g_default;
}

}  // namespace tw::shell
