// The GNSS manager on the user-interface thread: the texts of the instrument tool bar's GNSS
// buttons, the position button, the GNSS task menu, the measure button and the reference set-up.
// Every text reads a fresh copy of the driver's published record.

#include <string>

#include "app/gnss/G2.h"
#include "app/gnss/G2Host.h"
#include "app/shell/MenuDlg.h"
#include "platform/system/SystemTime.h"

namespace {

// Values of the profile's GNSSMode that are told apart here. In a mode outside these three,
// Measure opens nothing.
constexpr int kModeRover = 4, kModeReference = 16, kModeDemo = 32;
constexpr int kLBandReceiver = 0x20000001;
// The limit itself is outside the window: a second press after 749 ms still counts as a double
// press, one after 750 ms does not.
constexpr int kFollowDoublePressMs = 750;

CString Text(UINT id) { return TheG2Host().LoadText(id); }

bool IsRoverOrDemo(int mode) { return mode == kModeRover || mode == kModeDemo; }

}  // namespace

// --- Status texts ---------------------------------------------------------------------------------

CString G2::GetSolutionTypeText(int type, int forLists) {
  // Solution types are single bits. The service names fill slots 0 to 5 in order, but their types
  // do not run without a gap: 2048 has a fixed text, so 4096 is slot 3. forLists changes the text
  // of types 2 and 8 only, and an unlisted type, such as 1, gets the default text.
  const G2ReceiverModel& model = m_Config.Model();
  switch (type) {
    case 2: return Text(forLists ? 26447 : 26449);
    case 4: return L"Manual";
    case 8: return Text(forLists ? 26444 : 26450);
    case 16: return Text(26451);
    case 32: return Text(26457);
    case 64: return Text(26452);
    case 128: return Text(26454);
    case 256: return model.ServiceName[0];
    case 512: return model.ServiceName[1];
    case 1024: return model.ServiceName[2];
    case 2048: return Text(26458);
    case 4096: return model.ServiceName[3];
    case 8192: return model.ServiceName[4];
    case 0x4000: return model.ServiceName[5];
    case 0x8000: return Text(26459);
    default: return Text(26448);
  }
}

// Uses the same slots as GetSolutionTypeText, so a service added to one switch needs its case in
// the other. Types 2 and 4 have no case and give 0, like an unknown type.
int G2::GetSolutionCode(int type) {
  const G2ReceiverModel& model = m_Config.Model();
  switch (type) {
    case 8:
    case 16: return 2;
    case 32:
    case 128: return 6;
    case 64: return 7;
    case 256: return model.ServiceCode[0];
    case 512: return model.ServiceCode[1];
    case 1024: return model.ServiceCode[2];
    case 2048: return 3;
    case 4096: return model.ServiceCode[3];
    case 8192: return model.ServiceCode[4];
    case 0x4000: return model.ServiceCode[5];
    case 0x8000: return 4;
    default: return 0;
  }
}

CString G2::GetCurrentSolutionText() {
  G2Base* driver = m_Driver.load();
  if (!IsConnected() || !driver) return CString();
  G2Data data;
  if (GetLatestData(data) != 1) return CString();
  // Type 1 has no case in GetSolutionTypeText, so an inactive port shows the default text and the
  // type in the record is ignored.
  int type = 1;
  if (driver->m_PortActive.load() != 0) {
    // Works on the local copy and must come before the type is read, so that the text reflects the
    // outcome of the age check.
    data.CheckCorrectionAge(m_Config.GetTolerance().Solution, m_MaxCorrectionAge);
    type = data.Position.SolutionType;
    // In reference mode every type above 7 gives one common text; type 4 still reads "Manual".
    if (type > 7 && m_Config.Profile().GNSSMode == kModeReference) return Text(26473);
  }
  return GetSolutionTypeText(type, 0);
}

// Answers 0 only when a connected receiver's record was read and its type is 7 or less. Without a
// connection or a record the answer is 1 as well.
int G2::HasPositionFix() {
  if (!IsConnected()) return 1;
  G2Data data;
  if (GetLatestData(data) != 1) return 1;
  return data.Position.SolutionType <= 7 ? 0 : 1;
}

CString G2::GetSatelliteCountText() {
  G2Data data;
  if (!IsConnected() || GetLatestData(data) != 1) return L"0";
  CString text;
  text.Format(L"%d", data.Satellites.SatellitesUsed);
  return text;
}

void G2::NextDopDisplay() { m_DopIndex = m_DopIndex >= 3 ? 0 : m_DopIndex + 1; }

// Shows the first usable value from m_DopIndex onwards and leaves the index on it, so
// NextDopDisplay continues from what the user sees. With PDOP 0 and HDOP 1.2, index 0 moves to 1
// and the text is "HDOP", a line break and "1.2". If nothing is usable, the index is back at its
// start after four steps and the default text is returned.
CString G2::GetDopText() {
  CString text = Text(26474);
  G2Data data;
  if (!IsConnected() || GetLatestData(data) != 1) return text;
  const G2DataSatelliteList& s = data.Satellites;
  // The loop ends only when the index meets its start again. A start of -1 would never recur, as
  // the index cycles through 0 to 3, and with no usable value the loop would not end.
  if (m_DopIndex < 0 || m_DopIndex > 3) m_DopIndex = 0;
  const int start = m_DopIndex;
  do {
    const wchar_t* name = nullptr;
    double value = 0;
    switch (m_DopIndex) {
      case 0: name = L"PDOP", value = s.PDOP; break;
      case 1: name = L"HDOP", value = s.HDOP; break;
      case 2: name = L"VDOP", value = s.VDOP; break;
      default:
        if (s.FigureOfMerit != 0) {
          text.Format(L"FOM\n%d", s.FigureOfMerit);
          return text;
        }
        break;
    }
    if (name && value > 0) {
      // The decimals are chosen before rounding: 9.96 is below 10 and prints as "10.0", while 12.4
      // prints as "12".
      const std::wstring format = std::wstring(name) + (value < 10 ? L"\n%.1f" : L"\n%.0f");
      text.Format(format.c_str(), value);
      return text;
    }
    m_DopIndex = m_DopIndex >= 3 ? 0 : m_DopIndex + 1;
  } while (m_DopIndex != start);
  return text;
}

// --- The position button --------------------------------------------------------------------------

void G2::OnFollowPosition() {
  const auto tick = [this] { return static_cast<int>(m_tickCount ? m_tickCount() : GetTickCount()); };
  const int now = tick();
  G2Services& s = Services();
  // Ticks wrap; their difference does not.
  if (static_cast<unsigned>(now) - static_cast<unsigned>(m_LastFollowPress) < kFollowDoublePressMs) {
    m_FollowPosition = 1;
    s.CheckPositionButton(1);
  } else {
    // The first press of a double press also runs this branch, so the map is centred before
    // following begins.
    m_FollowPosition = 0;
    CenterMapOnPosition();
    s.ClearOverlay();
    s.CheckPositionButton(0);
  }
  // Reads the clock again instead of storing now, so the time spent centring the map does not use
  // up the double-press window.
  m_LastFollowPress = tick();
}

// --- The task menu ----------------------------------------------------------------------------------

std::vector<G2::TaskMenuItem> G2::TaskMenuItems() {
  // The order of the add calls is the order in the menu. Each value is what RunTask switches on,
  // so a new item needs a case there.
  std::vector<TaskMenuItem> items;
  G2Base* driver = m_Driver.load();
  if (!driver) return items;
  const structProfileG2& p = m_Config.Profile();
  const G2ReceiverModel& model = m_Config.Model();
  const int mode = p.GNSSMode;
  auto add = [&](UINT id, int value, int image) { items.push_back({Text(id), value, image}); };

  add(26437, 9, 3020);
  add(26467, 0, 3021);
  if (driver->HasLinkPage() == 1) add(26431, 8, 3023);
  if (mode != kModeReference && driver->GetCapabilities() != 0) add(26469, 1, 3022);
  add(26470, 2, 3024);
  if (IsRoverOrDemo(mode)) {
    add(26472, 10, 653);
    CString tolerance;
    // The loaded text serves as a format for the tolerance's name, so it must keep exactly one
    // string placeholder.
    tolerance.Format(Text(26432).GetString(), m_Config.GetTolerance().Name.GetString());
    items.push_back({tolerance, 3, 3000});
  }
  if (model.RawLogging) add(26433, 4, 3019);
  if (driver->CanResetRtk() == 1 && mode != kModeReference) add(15142, 12, 3036);
  // MobileMode counts only with CorrectionMode 8 and InternetMode only with 0x400, so a setting
  // left over in the unused one does not bring up the item.
  const bool ntrip = (p.CorrectionMode == 8 && p.MobileMode == 8) || (p.CorrectionMode == 0x400 && p.InternetMode == 8);
  if (ntrip && driver->m_LinkActive.load() == 1) add(26492, 13, 3044);
  // CorrectionMode must equal 0x20 exactly, while OmniStarMode is tested for one bit and may hold
  // others.
  if (p.CorrectionMode == 0x20 && (p.OmniStarMode & 0x10)) {
    add(26434, 5, 3025);
    if (m_StaticInit == 1) add(26435, 6, 3018);
    else add(26436, 7, 3017);
  } else if (p.GNSSModel == kLBandReceiver && mode == kModeRover) {
    add(35566, 14, 3020);
    add(35567, 15, 3021);
    driver->RequestCorrectionInfo();
    G2Data data;
    // State "1" leads to QuickStart with 2 and state "2" to QuickStart with 3, both without a
    // position. Any other state, or no record, offers item 5, where the user picks a point first.
    const CString state = GetLatestData(data) == 1 ? data.LBand.QuickStartState : CString();
    if (state == L"1") add(35568, 16, 593);
    else if (state == L"2") add(35569, 17, 593);
    else add(35564, 5, 3025);
  }
  if (model.Terminal) add(26453, 18, 3055);
  add(25694, 11, 2997);
  return items;
}

void G2::BuildTaskMenu(CMenu1Dlg& menu) {
  menu.SetTitle(Text(26430));
  menu.SetHelpPage(L"select_gps_task.htm");
  for (const TaskMenuItem& item : TaskMenuItems()) menu.AddItem(item.text, item.value, item.image);
}

void G2::ShowTaskMenu() {
  G2Base* driver = m_Driver.load();
  if (!IsConnected() || !driver || driver->m_PortActive.load() == 0) {
    // Nothing delivers data: the way back is choosing the instrument again.
    DisconnectReceiver(0);
    Services().RunInstrumentProfileDialog();
    return;
  }
  CMenu1Dlg menu;
  BuildTaskMenu(menu);
  if (menu.DoModal(0) != kMenuItemSelected) return;
  RunTask(menu.GetSelectedItem());
}

// The values come from TaskMenuItems; an unknown one does nothing. The driver can be null here, so
// each case that uses it checks first.
void G2::RunTask(int value) {
  G2Services& s = Services();
  G2Base* driver = m_Driver.load();
  const structProfileG2& p = m_Config.Profile();
  switch (value) {
    case 9: s.ShowConfigurationMenu(); break;
    case 0: s.RunSensorInfoDialog(); break;
    case 8: s.ShowLinkPage(); break;
    case 1: s.RunLinkInfoDialog(p.CorrectionMode); break;
    case 2: s.RunDatumInfoDialog(); break;
    case 10:
      s.RunAntennaPage(1);
      // Runs before SaveSettings, so the stored profile is one that has been through validation.
      s.ValidateProfile();
      TheG2Host().SaveSettings();
      break;
    case 3: s.SelectToleranceMode(); break;
    case 4: s.RunRawLoggingDialog(); break;
    case 12:
      if (driver) driver->ResetRtk(0);
      break;
    case 13: s.RunNtripDialog(); break;
    case 5: {
      const CString prompt = Text(p.GNSSModel == kLBandReceiver ? 35570 : 26439);
      double lat = 0, lon = 0, h = 0, sigmas[3] = {0, 0, 0};
      if (s.PickGeodeticPoint(prompt, &lat, &lon, &h, sigmas) != 1) break;
      G2DataPosition position;
      position.Latitude = lat;
      position.Longitude = lon;
      // The pick returns height and sigmas in display units and the driver gets metres; latitude
      // and longitude pass unchanged.
      position.Height = s.DisplayToMetres(h);
      position.SigmaNorth = s.DisplayToMetres(sigmas[0]);
      position.SigmaEast = s.DisplayToMetres(sigmas[1]);
      position.SigmaHeight = s.DisplayToMetres(sigmas[2]);
      // The driver may have gone while the pick was open.
      if (G2Base* d = m_Driver.load()) d->QuickStart(&position, 1);
      break;
    }
    case 6:
    case 7:
      // Both menu items run this same toggle; they differ only in the text for the current state.
      // The new state is kept even when no driver is there to receive it.
      m_StaticInit = m_StaticInit == 1 ? 0 : 1;
      if (driver) driver->SetStaticInit(m_StaticInit);
      break;
    case 14:
      s.ShowRadioPage(0x800);
      TheG2Host().SaveSettings();
      break;
    case 15: s.RunLinkInfoDialog(0x800); break;
    case 16:
      if (driver) driver->QuickStart(nullptr, 2);
      break;
    case 17:
      if (driver) driver->QuickStart(nullptr, 3);
      break;
    case 18: s.RunTerminalDialog(); break;
    case 11: DisconnectReceiver(0); break;
    default: break;
  }
}

// --- Measure and the reference set-up ----------------------------------------------------------------

void G2::Measure(int value) {
  // While automatic recording is on, a further call is the stop command: it clears both flags and
  // opens no dialog. A lost connection ends recording the same way.
  if (m_AutoRecord.load() != 0 || !IsConnected()) {
    m_AutoRecord = 0;
    m_Recording = 0;
    return;
  }
  const int mode = m_Config.Profile().GNSSMode;
  if (IsRoverOrDemo(mode)) {
    // Set for as long as the dialog is open, then replaced by the automatic recording flag, so a
    // single measurement leaves it at 0.
    m_Recording = 1;
    Services().RunMeasureDialog(value);
    // The dialog may have switched automatic recording on.
    m_Recording = m_AutoRecord.load();
  } else if (mode == kModeReference) {
    SetupReference();
  }
}

void G2::BuildReferenceMenu(CMenu1Dlg& menu) {
  menu.SetTitle(Text(26476));
  menu.SetHelpPage(L"Reference_Receiver_Position.htm");
  menu.AddItem(Text(26477), 0, 0);
  menu.AddItem(Text(26478), 1, 0);
  menu.AddItem(Text(26479), 2, 0);
}

// The values are those given in BuildReferenceMenu. Items 1 and 2 start the same automatic set-up
// and differ only in its argument.
void G2::RunReferenceItem(int value) {
  G2Services& s = Services();
  if (value == 0) s.StartReferenceKnown();
  if (value == 1) s.StartReferenceAuto(0);
  if (value == 2) s.StartReferenceAuto(1);
}

void G2::SetupReference() {
  CMenu1Dlg menu;
  BuildReferenceMenu(menu);
  // Leaving the menu without a choice starts nothing.
  if (menu.DoModal(0) != kMenuItemSelected) return;
  RunReferenceItem(menu.GetSelectedItem());
}
