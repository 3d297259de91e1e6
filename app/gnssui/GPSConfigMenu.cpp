// The GNSS configuration menu, the tolerance-mode choice, the check of a profile against its
// receiver model, and the page launchers.
#include "app/gnssui/GPSConfig.h"
#include "app/gnssui/GPSLinkPage.h"
#include "app/gnssui/GPSModemPage.h"
#include "app/gnssui/GPSPages.h"
#include "app/gnssui/GPSRadioPage.h"
#include "app/gnssui/GPSTolerancePages.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

bool Among(uint32_t value, uint32_t mask) { return (value & mask) == value; }

// The first index 0..last whose character is '1', or the value unchanged.
int FirstAvailable(const char* text, int value, int last) {
  if (IsCharSet(text, value)) return value;
  for (int i = 0; i <= last; ++i)
    if (IsCharSet(text, i)) return i;
  return value;
}

bool RoverOrDemo(int mode) { return mode == kModeRover || mode == kModeDemo; }

// Icons of the menu items.
constexpr int kIconSensor = 2913, kIconTolerance = 2918, kIconChoice = 594, kIconReference = 2916, kIconAntenna = 2945,
              kIconAutoRecord = 2919, kIconModem = 2782;
constexpr int kIconActive = 594, kIconInactive = 561;

}  // namespace

void CGPSConfig::SaveSettings() {
  if (m_save) {
    m_save();
    return;
  }
  if (CLindquayApp* app = GetLindquayApp()) app->SaveSettings();
}

void CGPSConfig::ValidateProfile() {
  CLindquayApp* app = GetLindquayApp();
  const bool debug = app && app->GetViewDebug();
  const G2ReceiverModel& row = m_model;
  Edit([&](structProfileG2& p) {
    p.GNSSPort = FirstAvailable(row.PortAvailability, p.GNSSPort, 3);
    p.CorrectionFlow = FirstAvailable(row.CorrectionLinks, p.CorrectionFlow, 7);
    if (!row.PostProcessing && !debug && p.Tolerance >= 0 && p.Tolerance < 3) p.Tol[p.Tolerance].PostProcess = 0;
    for (GnssToleranceBlock& t : p.Tol) {
      if (p.GNSSMode == kModeReference) {
        t.Solution = gnss::kSolAutonomous;
      } else if (!Among(static_cast<uint32_t>(t.Solution), row.SolutionTypes)) {
        if (row.SolutionTypes & gnss::kSolRtkFixed) t.Solution = gnss::kSolRtkFixed;
        else if (row.SolutionTypes & gnss::kSolRtkFloat) t.Solution = gnss::kSolRtkFloat;
        else if (row.SolutionTypes & gnss::kSolDgps) t.Solution = gnss::kSolDgps;
        else t.Solution = gnss::kSolAutonomous;
      }
    }
    if (!Among(static_cast<uint32_t>(p.CorrectionMode), row.CorrectionModes)) p.CorrectionMode = 1;
    if (p.CorrectionMode == 4 && !Among(static_cast<uint32_t>(p.RadioModel), row.RadioModels)) p.CorrectionMode = 1;
    if (!Among(static_cast<uint32_t>(p.MobileMode), row.MobileModes)) {
      if (row.MobileModes & 8) p.MobileMode = 8;
      else if (row.MobileModes & 4) p.MobileMode = 4;
      else if (row.MobileModes & 2) p.MobileMode = 2;
      else p.MobileMode = 1;
    }
  });
}

std::vector<CGPSConfig::MenuItem> CGPSConfig::ConfigurationMenuItems() {
  std::vector<MenuItem> items;
  const structProfileG2& p = m_profile;
  CLindquayApp* app = GetLindquayApp();
  const int mode = p.GNSSMode;
  if (mode != kModeDemo && !TheGnssSeam().IsConnected()) items.push_back({CLoadStr(26515), 0, kIconSensor});
  if (RoverOrDemo(mode)) {
    for (int k = 0; k < 3; ++k) {
      CString text;
      text.Format(L"%ls\n[%ls]", CLoadStr(26516).GetString(), p.Tol[k].Desc);
      items.push_back({text, k + 1, kIconTolerance});
    }
    const int active = p.Tolerance >= 0 && p.Tolerance < 3 ? p.Tolerance : 0;
    CString choice;
    choice.Format(CLoadStr(26513).GetString(), p.Tol[active].Desc);
    items.push_back({choice, 4, kIconChoice});
  }
  if (mode == kModeReference) items.push_back({CLoadStr(26524), 5, kIconReference});
  items.push_back({CLoadStr(26519), 6, kIconAntenna});
  if (RoverOrDemo(mode)) items.push_back({CLoadStr(26517), 7, kIconAutoRecord});
  if (app && app->GetViewDebug()) items.push_back({L"Modem (Debug Only)", 8, kIconModem});
  return items;
}

bool CGPSConfig::HasPage(int menuValue) const {
  switch (menuValue) {
    case 0:  // sensor
    case 1:  // the three tolerance modes
    case 2:
    case 3:
    case 4:  // tolerance choice
    case 5:  // reference limits
    case 8:  // the correction link
    case 6:  // antenna
    case 7:  // auto-record
      return true;
    default: return false;
  }
}

void CGPSConfig::BuildConfigurationMenu(CMenu1Dlg& menu) {
  menu.SetTitle(CLoadStr(26514));
  menu.SetHelpPage(m_profile.GNSSMode == kModeReference ? L"gps_configuration_reference_.htm"
                                                        : L"gps_configuration_rover_.htm");
  for (const MenuItem& item : ConfigurationMenuItems())
    if (HasPage(item.value)) menu.AddItem(item.text, item.value, item.image);
}

void CGPSConfig::ShowConfigurationMenu() {
  for (;;) {
    ValidateProfile();
    CMenu1Dlg menu;
    BuildConfigurationMenu(menu);
    if (menu.DoModal(0) != kMenuItemSelected) return;
    if (!RunMenuItem(menu.GetSelectedItem())) return;
  }
}

bool CGPSConfig::RunMenuItem(int value) {
  CLindquayApp* app = GetLindquayApp();
  auto admin = [app] { return !app || app->IsAdminMode(1) == 1; };
  bool stay = true;
  switch (value) {
    case 0: {
      const int before = TheGnssSeam().IsConnected();
      ShowSensorPage();
      // A receiver connected from the sensor page ends the menu.
      if (!before && TheGnssSeam().IsConnected()) stay = false;
      return stay;  // the launcher validated and saved
    }
    case 1:
    case 2:
    case 3:
      if (admin()) ShowRoverPage(value - 1);
      return true;
    case 4: SelectToleranceMode(); return true;
    case 5:
      if (admin()) ShowReferencePage();
      return true;
    case 6: ShowAntennaPage(0); return true;
    case 8: ShowLinkPage(); return true;
    case 7: ShowAutoRecordPage(); return true;
    default: break;
  }
  ValidateProfile();
  SaveSettings();
  return stay;
}

void CGPSConfig::SelectToleranceMode() {
  CMenu1Dlg menu;
  menu.SetTitle(CLoadStr(26528));
  menu.SetHelpPage(L"Tolerance_Modes.htm");
  for (int k = 0; k < 3; ++k)
    menu.AddItem(m_profile.Tol[k].Desc, k, m_profile.Tolerance == k ? kIconActive : kIconInactive);
  if (menu.DoModal(0) != kMenuItemSelected) return;
  const int chosen = menu.GetSelectedItem();
  if (chosen < 0 || chosen > 2) return;
  Edit([chosen](structProfileG2& p) { p.Tolerance = chosen; });
  SaveSettings();
  if (TheGnssSeam().HasDriver()) TheGnssSeam().ApplyProfile();
}

void CGPSConfig::ShowSensorPage() {
  {
    CPageGPSCfgSen page(this);
    page.DoModal();
  }
  ValidateProfile();
  SaveSettings();
}

void CGPSConfig::ShowAntennaPage(int mode) {
  {
    CPageGPSCfgAnt page(this);
    page.RunModal(mode);
  }
  ValidateProfile();
  SaveSettings();
}

void CGPSConfig::ShowAutoRecordPage() {
  {
    CPageGPSCfgAuto page(this);
    page.DoModal();
  }
  ValidateProfile();
  SaveSettings();
}

void CGPSConfig::ShowRoverPage(int k) {
  {
    CPageGPSCfgRov page(this);
    page.RunModal(k);
  }
  ValidateProfile();
  SaveSettings();
  if (TheGnssSeam().HasDriver()) TheGnssSeam().ApplyProfile();
}

void CGPSConfig::ShowLinkPage() {
  ValidateProfile();
  {
    CPageGPSCfgLnk page(this);
    page.DoModal();
  }
  ValidateProfile();
  SaveSettings();
}

void CGPSConfig::ShowRadioPage(int kind) {
  CPageGPSCfgRad page(this);
  page.RunModal(kind);
}

void CGPSConfig::ShowModemPage() {
  CPageGPSCfgMod page(this);
  page.DoModal();
}

void CGPSConfig::ShowReferencePage() {
  {
    CPageGPSCfgRef page(this);
    page.DoModal();
  }
  ValidateProfile();
  SaveSettings();
}

}  // namespace gnssui
