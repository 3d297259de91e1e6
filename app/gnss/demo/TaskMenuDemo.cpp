// Shows the GNSS task menu of a rover with an internet correction link in a real window for a
// look at it: the scripted receiver streams on a pseudo-terminal, the manager connects to it,
// and the menu closes by itself after the given time.
//   tw_gnss_taskmenu_demo [milliseconds]

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/gnss/G2.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "platform/system/DevicePath.h"
#include "testing/gnss/DemoShell.h"
#include "testing/ScriptedDialog.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

int main(int argc, char** argv) {
  if (argc > 1) g_timedQuitAfterMs = static_cast<UINT>(std::atoi(argv[1]));
  tw::testing::StartDemoShell("tw-gnss-menu-demo");

  tw::testing::NmeaSimulator receiver(9600);
  if (!receiver.ok()) return 1;
  receiver.MapTo(L"COM47:");
  receiver.SetScript(
      {tw::testing::Nmea("GPGGA,120000,4916.45000,N,12311.12000,W,4,08,0.9,545.4,M,46.9,M,1.0,0042", true)}, 100);

  G2 g2;
  structProfileG2& p = g2.Config().Profile();
  p.Port = 47;
  p.Baud = 9600;
  p.GNSSModel = 0x400001;
  p.GNSSMode = 4;
  p.CorrectionMode = 0x400;
  p.InternetMode = 8;
  g2.Config().Model().RawLogging = 1;
  g2.Config().Model().Terminal = 1;
  if (g2.ConnectReceiver() != 1) {
    std::fprintf(stderr, "the scripted receiver did not connect\n");
    return 1;
  }
  g2.Driver()->m_LinkActive = 1;  // the caster link runs

  Timed<CMenu1Dlg> menu;
  g2.BuildTaskMenu(menu);
  menu.DoModal(0);
  g2.DisconnectReceiver(0);
  return 0;
}
