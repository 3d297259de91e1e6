#include "app/roads/RoadsProgram.h"

#include "app/shell/LindquayApp.h"

void InstallRoads(CLindquayApp& app) { (void)app; }
