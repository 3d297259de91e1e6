// Shows the wait dialog of a correction-link set-up in a real window for a look at it: a
// NovAtel modem board (the board's script on a pseudo-terminal) sets up its cellular modem,
// and its modem takes fifteen seconds to connect to the caster, so the link step stays shown.
//   tw_gnss_linkwait_demo
// The link step shows from about 5 s after the start until about 20 s, e.g.
//   xvfb-run -a -s "-screen 0 480x640x24" bash -c 'QT_QPA_PLATFORM=xcb tw_gnss_linkwait_demo & sleep 12;
//     import -window root link.png; wait'

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/gnss/demo/LinkWaitRun.h"
#include "app/gnss/G2.h"
#include "app/gnss/G2Base.h"
#include "app/shell/LindquayApp.h"
#include "platform/system/DevicePath.h"
#include "testing/gnss/DemoShell.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NovatelScript.h"

int main() {
  tw::testing::StartDemoShell("tw-gnss-link-demo");

  tw::testing::NmeaSimulator receiver(9600);
  if (!receiver.ok()) return 1;
  receiver.MapTo(L"COM57:");
  tw::testing::NovatelScript board;
  auto answer = board.Responder();
  receiver.SetResponder([answer](const std::string& line) {
    // The modem's TCP connect (packet type 1) takes its time.
    if (line.rfind("sendhex com2 ", 0) == 0 && line.find("bb88331101000000") != std::string::npos)
      std::this_thread::sleep_for(std::chrono::seconds(15));
    return answer(line);
  });

  G2 g2;
  structProfileG2& p = g2.Config().Profile();
  p.Port = 57;
  p.Baud = 9600;
  p.GNSSModel = 0x1000002;
  p.GNSSMode = 4;
  p.CorrectionMode = 8;
  p.CorrectionPort = 1;
  p.CorrectionBaud = 115200;
  p.MobileMode = 8;
  p.NTRIPIPAddress = L"10.0.0.1";
  p.GSMAPN = L"internet";
  return RunLinkTask(g2, "board");
}
