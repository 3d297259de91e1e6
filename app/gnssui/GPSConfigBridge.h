#pragma once
// The receiver interface's own copy of the current profile and model row (the record its
// drivers read, held by the GNSS manager), filled from this configuration. Until the manager
// takes this configuration over, the program copies the current profile across whenever it
// changes and no receiver is connected (a connected driver reads its copy without a lock).

#include "app/gnssui/GPSConfig.h"

class CGPSConfig;

namespace gnssui {

void CopyToReceiverConfig(const structProfileG2& profile, const G2ReceiverModel& model, ::CGPSConfig& out);

}  // namespace gnssui
