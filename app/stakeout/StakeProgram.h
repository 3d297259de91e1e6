#pragma once
// Stake-out in the program: the stake-out manager installed as the application's stake-out
// services, with its station and road seams; the application, its main frame and screens, the
// map, the job's points and stake list, the raw file (HostCalls.h, MapCalls.h, JobCalls.h) and
// the total station and the GNSS receiver (InstrumentCalls.h) are called directly. Station set-up, road screens and the local
// transformation have not landed; their seams stay at "none" (a GNSS stake-out needs no set-up
// station).

#include <memory>

class CLindquayApp;
class StkManager;
namespace tw::jobdata {
class ModelPeersSeam;
}

// Makes the manager with its seams and hands it to the application; they live until the
// program ends. Call once, before the framework's entry.
StkManager& InstallStakeout(CLindquayApp& app);

// The job model's peers as stake-out answers them: the manager's alignment; every other
// question goes on to next (the peers installed before), when there is one.
std::unique_ptr<tw::jobdata::ModelPeersSeam> MakeStakePeers(StkManager& manager, tw::jobdata::ModelPeersSeam* next);
