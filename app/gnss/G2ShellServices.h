#pragma once
// The shell's view of the GNSS manager: the program installs one (CLindquayApp::SetGnssServices)
// over its G2, so the shell's connection test, shut-down and settings reach the manager.

#include "app/gnss/G2.h"
#include "app/shell/GnssServices.h"

class CG2ShellServices : public CGnssServices {
 public:
  explicit CG2ShellServices(G2& manager) : m_g2(manager) {}
  int IsConnected() override { return m_g2.IsConnected(); }
  int DisconnectReceiver(int powerOff) override { return m_g2.DisconnectReceiver(powerOff); }
  void TakeSettings(const ProgramSettings& settings) override;
  void GiveSettings(ProgramSettings& settings) override;
  // The manager these services forward to.
  G2& Manager() { return m_g2; }

 private:
  G2& m_g2;
};

// The program's GNSS manager: the one behind the application's GNSS services; none without an
// application or until the program gives them.
G2* ProgramReceiver();
