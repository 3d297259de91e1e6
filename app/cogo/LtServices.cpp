/*
 * Holds the services object in use; it is not owned, so it must outlive its installation, and null
 * brings back the defaults.
 */
#include "app/cogo/LtServices.h"

namespace {
CLtServices g_none;
CLtServices* g_services = &g_none;
}  // namespace

CLtServices& TheLtServices() { return *g_services; }
void SetLtServices(CLtServices* services) { g_services = services ? services : &g_none; }
