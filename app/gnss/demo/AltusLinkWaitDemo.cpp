// Shows the wait dialog of a receiver-modem link set-up in a real window for a look at it: a
// Septentrio-style receiver (its script on a pseudo-terminal) sets up its internal GSM module,
// and the module takes fifteen seconds to report its signal, so the signal step stays shown.
//   tw_gnss_altus_linkwait_demo
// The signal step shows from a few seconds after the start for fifteen seconds, e.g.
//   xvfb-run -a -s "-screen 0 480x640x24" bash -c 'QT_QPA_PLATFORM=xcb tw_gnss_altus_linkwait_demo &
//     sleep 12; import -window root link.png; wait'

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/gnss/demo/LinkWaitRun.h"
#include "app/gnss/G2.h"
#include "app/gnss/G2Base.h"
#include "testing/gnss/AltusScript.h"
#include "testing/gnss/DemoShell.h"
#include "testing/gnss/NmeaSimulator.h"

int main() {
  tw::testing::StartDemoShell("tw-gnss-altus-link-demo");

  tw::testing::NmeaSimulator receiver(9600);
  if (!receiver.ok()) return 1;
  receiver.MapTo(L"COM58:");
  tw::testing::AltusScript script;
  auto answer = script.Responder();
  receiver.SetResponder([answer](const std::string& line) {
    // The module looks for the network a while before it reports its signal.
    if (line == "at+csq") std::this_thread::sleep_for(std::chrono::seconds(15));
    return answer(line);
  });

  G2 g2;
  structProfileG2& p = g2.Config().Profile();
  p.Port = 58;
  p.Baud = 9600;
  p.GNSSModel = 0x10002;
  p.GNSSMode = 4;
  p.CorrectionMode = 8;
  p.CorrectionPort = 2;
  p.CorrectionMsg = 2;
  p.MobileMode = 8;
  p.NTRIPIPAddress = L"10.0.0.1";
  p.GSMAPN = L"internet";
  return RunLinkTask(g2, "receiver");
}
