/*
 * Copies four GNSS options between the program settings and the manager, in both directions, and
 * finds the manager behind the running application.
 */
#include "app/gnss/G2ShellServices.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/ProgramSettings.h"

void CG2ShellServices::TakeSettings(const ProgramSettings& s) {
  m_g2.m_AutoStats = s.gpsAutoStats;
  m_g2.m_AutoStore = s.gpsAutoStore;
  m_g2.m_MaxCorrectionAge = s.gpsRealTimeMaxAge;
  m_g2.m_PozTagging = s.gpsOnPozTagging;
}

void CG2ShellServices::GiveSettings(ProgramSettings& s) {
  s.gpsAutoStats = m_g2.m_AutoStats;
  s.gpsAutoStore = m_g2.m_AutoStore;
  s.gpsRealTimeMaxAge = m_g2.m_MaxCorrectionAge;
  s.gpsOnPozTagging = m_g2.m_PozTagging;
}

// The cast gives null when the application holds another kind of GNSS services, so callers must
// test the result.
G2* ProgramReceiver() {
  CLindquayApp* app = GetLindquayApp();
  auto* services = app ? dynamic_cast<CG2ShellServices*>(&app->GetGnssServices()) : nullptr;
  return services ? &services->Manager() : nullptr;
}
