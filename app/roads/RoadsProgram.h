#pragma once
// Installs the road editors in the application: the program's main file calls this once the
// shell, the job model and the stake-out manager are in place.

class CLindquayApp;

void InstallRoads(CLindquayApp& app);
