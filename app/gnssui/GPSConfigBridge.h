#pragma once
// The receiver interface's own copy of the current profile and model row (the record its
// drivers read, held by the GNSS manager), filled from this configuration. Until the manager
// takes this configuration over, the program copies the current profile across whenever it
// changes and no receiver is connected (a connected driver reads its copy without a lock).

#include <functional>

#include "app/gnssui/GPSConfig.h"

class CGPSConfig;
struct G2RadioInfo;

namespace gnssui {

void CopyToReceiverConfig(const structProfileG2& profile, const G2ReceiverModel& model, ::CGPSConfig& out);

// The rate a receiver's automatic baud search found (user-interface thread): the current profile
// takes it, so the next connection opens at that rate, and the settings are written.
void StoreFoundBaud(CGPSConfig& config, int baud);
// The Bluetooth device chosen at a connect: name, address and PIN into the current profile,
// then the settings written.
void StoreBluetoothDevice(CGPSConfig& config, const CString& name, const CString& address, const CString& pin);
// A link start's correction-port rate and flow control (user-interface thread), likewise.
void StoreCorrectionPort(CGPSConfig& config, int baud, int flow);

// The L-band page's exchange (request 3 read, 4 write) through the driver's operation
// startLBand, which reads and writes the receiver interface's copy of the profile while a
// receiver is connected: the page's satellite choice goes into that copy before a write, and
// the satellite a read found comes back into this configuration. 1 when the exchange succeeded.
int ExchangeLBandRecord(CGPSConfig& config, ::CGPSConfig& receiver, int request, G2RadioInfo* record,
                        const std::function<int(int, G2RadioInfo*)>& startLBand);

}  // namespace gnssui
