/*
 * Edits the correction link of the current profile and starts or stops it. Refresh rebuilds the
 * controls from the profile and the receiver model's capability masks, working downwards: the mode
 * decides the ports, the port decides the serial settings, and the format decides the RTCM types
 * and reference IDs. OnCommand writes a single choice to the profile and calls Refresh again, so
 * the lists hold no state of their own. Changing a setting first stops a running link. The left
 * key follows m_stop, which Refresh sets, and leads to StopLink or Start.
 */
#include "app/gnssui/GPSLinkPage.h"

#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GPSModemPage.h"
#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

constexpr int kTaskStart = 2, kTaskStop = 3, kTaskMountpoint = 6;
// Offsets that let one list hold plain modes, radio models and mobile models. Radio bit 0x4000 is
// stored as 0x1004000 and mobile kind 4 as 0x2000004. The largest radio bit, 0x40000, stays well
// below the mobile base, so the ranges never meet.
constexpr int kRadioBase = 0x1000000, kMobileBase = 0x2000000;

// Radio models in the list's order, with their texts.
constexpr struct {
  // Tested against the model's RadioModels and kept in the profile as RadioModel. Several entries
  // share a text, such as 8, 16 and 32, so only the bit tells them apart.
  uint32_t bit;
  UINT text;
} kRadios[] = {{2, 27276},    {0x4000, 27281}, {4, 27282},       {0x10000, 27276}, {8, 27279},      {16, 27279},
               {32, 27279},   {64, 27279},     {0x20000, 27279}, {0x800, 27277},   {0x1000, 27277}, {0x2000, 27277},
               {0x80, 27274}, {0x100, 27278},  {0x200, 27280},   {0x400, 27283},   {0x8000, 27287}, {0x40000, 35558}};

// Indexed by the position in CorrectionBaud less one, because position 0 has an entry of its own:
// position 8 is 19200 and position 16 is 460800.
constexpr int kBaudRates[16] = {300,   600,   900,   1200,  2400,   4800,   9600,   19200,
                                38400, 48000, 56000, 57600, 115200, 153600, 230400, 460800};

// True when value has at least one bit and none outside mask: 2 is among 6, but 10 is not, and 0
// never is.
bool Among(uint32_t value, uint32_t mask) { return value != 0 && (value & mask) == value; }

void Show(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* dlg, int id, bool on) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
}

// The reference IDs a message format carries.
void ReferenceRange(int format, int& first, int& last) {
  switch (format) {
    case 1:
    case 32:
    case 64: first = 0, last = 1023; break;
    case 2: first = 0, last = 4095; break;
    case 4:
    case 8: first = 0, last = 31; break;
    case 16: first = 1, last = 31; break;
    case 128: first = 1, last = 1023; break;
    // Any other format, also none at all, leaves the single ID 0.
    default: first = 0, last = 0; break;
  }
}

}  // namespace

CPageGPSCfgLnk::CPageGPSCfgLnk(CGPSConfig* config, CWnd* parent)
    : CXGDialog(pages::Portrait() ? 348 : 2135, parent), m_config(config) {}

BOOL CPageGPSCfgLnk::OnInitDialog() {
  SetTitle(CLoadStr(27160));
  SetHelpPage(L"gps_correction_link.htm");
  SetKeyLayout(1);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  const std::pair<CComboEx*, int> lists[] = {
      {&m_mode, kMode},         {&m_port, kPort},          {&m_baud, kBaud}, {&m_parity, kParity},
      {&m_dataBits, kDataBits}, {&m_stopBits, kStopBits},  {&m_flow, kFlow}, {&m_format, kFormat},
      {&m_rtcm, kRtcm},         {&m_reference, kReference}};
  // The lists must be attached before Refresh, which fills them.
  for (const auto& [list, id] : lists) list->SubclassDlgItem(id, this);
  Refresh();
  return TRUE;
}

void CPageGPSCfgLnk::StopLink() {
  GnssSeam& seam = TheGnssSeam();
  // Does nothing without a driver or an active link, so callers need not check first.
  if (seam.HasDriver() && seam.LinkActive() == 1) seam.StartTask(kTaskStop);
}

void CPageGPSCfgLnk::Refresh() {
  GnssSeam& seam = TheGnssSeam();
  const structProfileG2& p = m_config->Current();
  const G2ReceiverModel& row = m_config->Model();
  const bool rover = p.GNSSMode != kModeReference;
  const int mode = p.CorrectionMode;

  // 1. The left key.
  m_stop = seam.LinkActive() == 1 || (!rover && seam.ReferenceSet() == 0);
  if (m_stop) SetLeftKey(CLoadStr(15187), 3031);
  else if (mode == 1) SetLeftKey(CLoadStr(15269), 594);
  else SetLeftKey(CLoadStr(15186), 3032);
  UpdateKeys();

  // 2. The correction modes.
  m_mode.ResetContent();
  // A reference can get only modes 2 and 4 from the tests below; the others also ask for a rover.
  auto offers = [&row](uint32_t bit) { return (row.CorrectionModes & bit) != 0; };
  if (rover && offers(1)) ComboAddItem(&m_mode, CLoadStr(27163), 1);
  if (offers(2)) ComboAddItem(&m_mode, CLoadStr(27174), 2);
  if (rover && offers(8)) {
    if (row.ModemKinds & 2) ComboAddItem(&m_mode, L"Mobile", kMobileBase + 2);
    if (row.ModemKinds & 4) ComboAddItem(&m_mode, CLoadStr(27175), kMobileBase + 4);
    if (row.ModemKinds & 8) ComboAddItem(&m_mode, CLoadStr(27165), kMobileBase + 8);
  }
  if (offers(4))
    for (const auto& r : kRadios)
      if (row.RadioModels & r.bit) ComboAddItem(&m_mode, CLoadStr(r.text), kRadioBase + r.bit);
  if (rover) {
    const std::pair<uint32_t, UINT> services[] = {{16, 27161},  {32, 27166},  {64, 27167},  {128, 27168},
                                                  {256, 27169}, {512, 27181}, {1024, 27197}};
    for (const auto& [bit, text] : services)
      if (offers(bit)) ComboAddItem(&m_mode, CLoadStr(text), bit);
  }
  // Builds the same number the list entries carry, so that a radio or mobile profile finds its
  // model: mode 4 with RadioModel 0x4000 selects 0x1004000. OnCommand takes the number apart
  // again.
  const unsigned long selected = mode == 4   ? kRadioBase + static_cast<unsigned long>(p.RadioModel)
                                 : mode == 8 ? kMobileBase + static_cast<unsigned long>(p.MobileModel)
                                             : static_cast<unsigned long>(mode);
  m_mode.SelectByData(selected, 1);

  // 3. The set-up button: the modem page for modes 8 and 1024, the radio page for 4, 32, 256, 512.
  Enable(this, kSetup, mode == 8 || mode == 1024 || mode == 4 || mode == 32 || mode == 256 || mode == 512);

  // 4. The receiver port.
  const bool noPort = mode == 1 || mode == 16 || mode == 32 || mode == 256 || mode == 512 ||
                      (mode == 1024 && (p.InternetDataPort == 0 || row.InternetDataPort == 2));
  m_port.ResetContent();
  bool serial = false;
  if (!noPort) {
    for (int pos = 0; pos <= 8; ++pos) {
      // Port positions start at bit 1 of the masks: position 0 is tested with 2, position 3 with
      // 16 and position 8 with 512.
      const uint32_t bit = 2u << pos;
      bool add = false;
      switch (mode) {
        case 2: add = row.CorrectionPortMask[4] & bit; break;
        case 4:
          // A port that is also in mask 0 is offered only for radio models listed in
          // RadioModelsRestricted; ports outside mask 0 are open to each radio model.
          add = (row.CorrectionPortMask[1] & bit) &&
                (!(row.CorrectionPortMask[0] & bit) ||
                 Among(static_cast<uint32_t>(p.RadioModel), row.RadioModelsRestricted));
          break;
        case 8: add = row.CorrectionPortMask[2] & bit; break;
        case 1024: add = row.CorrectionPortMask[3] & bit; break;
        default: break;
      }
      if (add && row.PortLabel[pos]) ComboAddItem(&m_port, row.PortLabel[pos], static_cast<unsigned long>(pos));
    }
    m_port.SelectByData(static_cast<unsigned long>(p.CorrectionPort), 1);
    // If the saved port is not offered in this mode, the first one that is takes its place.
    if (m_port.GetCurSel() < 0 && m_port.GetCount() > 0) m_port.SetCurSel(0);
    const int port = m_port.GetCount() > 0 ? static_cast<int>(ComboGetSelData(&m_port)) : -1;
    // The replacement is written back, so the profile agrees with the list; an empty list gives
    // -1. The profile is edited only on a real difference.
    if (port != p.CorrectionPort) m_config->Edit([port](structProfileG2& q) { q.CorrectionPort = port; });
    // Ports in mask 0 have no serial settings. With no port at all, the test for port >= 0 also
    // keeps the shift from getting a negative count.
    serial = port >= 0 && !(row.CorrectionPortMask[0] & (2u << port));
  }
  Enable(this, kPort, !noPort);

  // 5. The serial settings.
  m_baud.ResetContent();
  m_parity.ResetContent();
  m_dataBits.ResetContent();
  m_stopBits.ResetContent();
  m_flow.ResetContent();
  if (serial) {
    for (int pos = 0; pos <= 16; ++pos)
      if (IsCharSet(row.CorrectionBaud, pos)) {
        if (pos == 0) {
          ComboAddItem(&m_baud, CLoadStr(27170), 0);
        } else {
          CString text;
          text.Format(L"%d", kBaudRates[pos - 1]);
          ComboAddItem(&m_baud, text, static_cast<unsigned long>(kBaudRates[pos - 1]));
        }
      }
    if (row.CorrectionParity)
      for (int i = 0; i < 3; ++i) ComboAddItem(&m_parity, CLoadStr(27171 + i), static_cast<unsigned long>(i));
    if (row.CorrectionDataBits) {
      ComboAddItem(&m_dataBits, L"7", 7);
      ComboAddItem(&m_dataBits, L"8", 8);
    }
    if (row.CorrectionStopBits) {
      ComboAddItem(&m_stopBits, L"1", 1);
      ComboAddItem(&m_stopBits, L"2", 2);
    }
    // The position serves both as the stored value and as the offset of its text: 27178, 27179 and
    // 27180.
    for (int pos = 0; pos <= 2; ++pos)
      if (IsCharSet(row.CorrectionLinks, pos))
        ComboAddItem(&m_flow, CLoadStr(27178 + pos), static_cast<unsigned long>(pos));
  }
  m_baud.SelectByData(static_cast<unsigned long>(p.CorrectionBaud), 1);
  m_parity.SelectByData(static_cast<unsigned long>(p.CorrectionParity), 1);
  m_dataBits.SelectByData(static_cast<unsigned long>(p.CorrectionDataBits), 1);
  m_stopBits.SelectByData(static_cast<unsigned long>(p.CorrectionStopBits), 1);
  m_flow.SelectByData(static_cast<unsigned long>(p.CorrectionFlow), 1);
  for (CComboEx* list : {&m_baud, &m_parity, &m_dataBits, &m_stopBits, &m_flow})
    list->EnableWindow(list->GetCount() > 0 ? TRUE : FALSE);

  // 6. The message format.
  const bool noFormat = mode == 1 || mode == 16 || mode == 32 || mode == 256 || mode == 512;
  m_format.ResetContent();
  const uint32_t f = row.MessageFormats;
  if (rover) {
    if (f & 1) ComboAddItem(&m_format, L"RTCM 2", 1);
    if (f & 2) ComboAddItem(&m_format, L"RTCM 3", 2);
    // A rover sees CMR and CMR+ as one entry stored as 4, if the model has either bit (4 or 8). A
    // reference has to pick the one it sends.
    if (f & 12) ComboAddItem(&m_format, L"CMR/CMR+", 4);
  } else {
    if (f & 1) ComboAddItem(&m_format, L"RTCM 2", 1);
    if (f & 2) ComboAddItem(&m_format, L"RTCM 3", 2);
    if (f & 4) ComboAddItem(&m_format, L"CMR", 4);
    if (f & 8) ComboAddItem(&m_format, L"CMR+", 8);
  }
  const std::pair<uint32_t, const wchar_t*> proprietary[] = {
      {16, L"Leica"}, {32, L"Javad"}, {64, L"Ashtech DBN"}, {128, L"NavCom NCT"}};
  for (const auto& [bit, text] : proprietary)
    if (f & bit) ComboAddItem(&m_format, text, bit);
  m_format.SelectByData(static_cast<unsigned long>(p.CorrectionMsg), 1);
  // For modes without a format the list is still filled and shows the saved choice, but it cannot
  // be changed.
  m_format.EnableWindow(noFormat ? FALSE : TRUE);

  // 7. The RTCM message type of a reference sending RTCM 2.
  const bool rtcm = !rover && p.CorrectionMsg == 1;
  m_rtcm.ResetContent();
  if (rtcm) {
    if (row.Rtcm2Types & 1) ComboAddItem(&m_rtcm, L"RTK", 1);
    if (row.Rtcm2Types & 2) ComboAddItem(&m_rtcm, L"DGPS", 2);
    if (row.Rtcm2Types & 4) ComboAddItem(&m_rtcm, L"RTK & DGPS", 4);
    m_rtcm.SelectByData(static_cast<unsigned long>(p.CorrectionMsgRTCM), 1);
  }
  Show(this, kRtcm, rtcm);
  Show(this, kRtcmLabel, rtcm);

  // 8. The reference station ID of a reference.
  const bool ids = !rover && row.ReferenceIds == 1;
  if (ids) {
    int first = 0, last = 0;
    ReferenceRange(p.CorrectionMsg, first, last);
    // The list can hold 4,096 entries, so it is rebuilt only when the range changes. Going from
    // format 1 to 32 keeps 0 to 1023 as it stands; going to format 2 fills in 0 to 4095.
    if (first != m_refFirst || last != m_refLast) {
      m_refFirst = first, m_refLast = last;
      // Drawing is off while the entries go in, so the list is not repainted for each of them.
      m_reference.SetRedraw(FALSE);
      m_reference.ResetContent();
      CString id;
      for (int n = first; n <= last; ++n) {
        id.Format(L"%d", n);
        ComboAddItem(&m_reference, id, static_cast<unsigned long>(n));
      }
      m_reference.SetRedraw(TRUE);
    }
    m_reference.SelectByData(static_cast<unsigned long>(p.ReferenceID), 1);
    // A saved ID outside the new range falls back to the first one, and the profile is corrected
    // to match. With format 4 (0 to 31), ID 500 becomes 0.
    if (m_reference.GetCurSel() < 0 && m_reference.GetCount() > 0) {
      m_reference.SetCurSel(0);
      const int id0 = static_cast<int>(ComboGetSelData(&m_reference));
      m_config->Edit([id0](structProfileG2& q) { q.ReferenceID = id0; });
    }
  }
  Show(this, kReference, ids);
  Show(this, kReferenceLabel, ids);
}

BOOL CPageGPSCfgLnk::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == kSetup) {
    const int mode = m_config->Current().CorrectionMode;
    if (mode == 8 || mode == 1024) RunModemPage();
    else RunRadioPage(mode);
    // The set-up pages work on the same configuration, so the link's active mark is cleared and
    // the controls are rebuilt when they close.
    TheGnssSeam().ClearLinkActive();
    Refresh();
    return TRUE;
  }
  if (code != CBN_SELCHANGE) return CXGDialog::OnCommand(wParam, lParam);
  // Reads the choice from the list, which has to happen before Refresh empties it.
  auto value = [](CComboEx& c) { return static_cast<int>(ComboGetSelData(&c)); };
  switch (id) {
    case kMode: {
      const int v = value(m_mode);
      StopLink();
      m_config->Edit([v](structProfileG2& p) {
        // The higher base is tested first, because a mobile number is also above the radio base.
        // 0x2000004 becomes mode 8 with MobileModel 4, and 0x1004000 becomes mode 4 with
        // RadioModel 0x4000.
        if (v >= kMobileBase) p.CorrectionMode = 8, p.MobileModel = v - kMobileBase;
        else if (v >= kRadioBase) p.CorrectionMode = 4, p.RadioModel = v - kRadioBase;
        else p.CorrectionMode = v;
      });
      break;
    }
    case kPort: {
      const int v = value(m_port);
      // Picking the same port again leaves a running link alone.
      if (v != m_config->Current().CorrectionPort) StopLink();
      m_config->Edit([v](structProfileG2& p) { p.CorrectionPort = v; });
      break;
    }
    case kFormat: {
      const int v = value(m_format);
      StopLink();
      m_config->Edit([v](structProfileG2& p) {
        p.CorrectionMsg = v;
        // Choosing RTCM 2 resets the message type to 1 (RTK), whatever was selected before.
        if (v == 1) p.CorrectionMsgRTCM = 1;
      });
      break;
    }
    case kBaud:
    case kParity:
    case kDataBits:
    case kStopBits:
    case kFlow:
    case kRtcm:
    case kReference: {
      CComboEx& list = id == kBaud       ? m_baud
                       : id == kParity   ? m_parity
                       : id == kDataBits ? m_dataBits
                       : id == kStopBits ? m_stopBits
                       : id == kFlow     ? m_flow
                       : id == kRtcm     ? m_rtcm
                                         : m_reference;
      // The seven settings differ only in the field they fill, so they share the reading, the stop
      // and the edit.
      const int v = value(list);
      StopLink();
      m_config->Edit([id, v](structProfileG2& p) {
        switch (id) {
          case kBaud: p.CorrectionBaud = v; break;
          case kParity: p.CorrectionParity = v; break;
          case kDataBits: p.CorrectionDataBits = v; break;
          case kStopBits: p.CorrectionStopBits = v; break;
          case kFlow: p.CorrectionFlow = v; break;
          case kRtcm: p.CorrectionMsgRTCM = v; break;
          default: p.ReferenceID = v; break;
        }
      });
      break;
    }
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
  Refresh();
  return TRUE;
}

// Returns 1 for the saved mountpoint, 0 for the NTRIP dialog and -1 when nothing was picked. The
// saved mountpoint is offered only if the profile has one.
int CPageGPSCfgLnk::ChooseNtripStart() {
  CMenu1Dlg menu(this);
  menu.SetTitle(CLoadStr(15188));
  menu.AddItem(CLoadStr(15189), 0, 0);
  const char* mountpoint = m_config->Current().NTRIPCasterMountpoint;
  if (mountpoint[0]) menu.AddItem(CLoadStr(15190) + CString(tw::AnsiToWide(mountpoint).c_str()) + L"'", 1, 0);
  if (menu.DoModal(0) != kMenuItemSelected) return -1;
  return menu.GetSelectedItem();
}

int CPageGPSCfgLnk::RunNtripDialog() {
  CGPSDlgNTRIP dialog(m_config, this);
  return static_cast<int>(dialog.DoModal());
}

void CPageGPSCfgLnk::RunModemPage() {
  CPageGPSCfgMod page(m_config, this);
  page.DoModal();
}

void CPageGPSCfgLnk::RunRadioPage(int kind) { m_config->ShowRadioPage(kind); }

void CPageGPSCfgLnk::Start() {
  GnssSeam& seam = TheGnssSeam();
  const structProfileG2& p = m_config->Current();
  // The role is passed on before the task starts: 2 for a reference, 1 for a rover.
  seam.SetLink(p.GNSSMode == kModeReference ? 2 : 1, nullptr);
  // If the task does not start, the page stays open and is only brought up to date.
  if (seam.StartTask(kTaskStart) != 1) {
    Refresh();
    return;
  }
  // Mode 1 leaves no link marked active, so the mark is cleared before the page closes.
  if (p.CorrectionMode == 1) {
    seam.ClearLinkActive();
    EndDialog(IDOK);
    return;
  }
  // NTRIP is in use only when the sub-mode that belongs to the chosen mode is 8. MobileMode counts
  // for mode 8 and InternetMode for mode 1024; the other one may hold an old value and is ignored.
  const bool ntrip = (p.CorrectionMode == 8 && p.MobileMode == 8) || (p.CorrectionMode == 1024 && p.InternetMode == 8);
  // Brings the left key up to date before the menu opens, since the page may stay open afterwards.
  Refresh();
  if (!ntrip) {
    EndDialog(IDOK);
    return;
  }
  const int choice = ChooseNtripStart();
  bool connected = false;
  if (choice == 1) {
    const structProfileG2 q = m_config->CopyCurrentProfile();
    seam.SetMountpoint(q.NTRIPCasterMountpoint, q.NTRIPCasterFormat, q.NTRIPCasterNMEA);
    connected = seam.StartTask(kTaskMountpoint) == 1;
  } else if (choice == 0) {
    connected = RunNtripDialog() == IDOK;
  }
  // A cancelled menu or a failed connection keeps the page open. The task started above is not
  // undone here; the user can choose again or use the left key.
  if (connected) EndDialog(IDOK);
}

void CPageGPSCfgLnk::OnOK() {
  if (m_stop) {
    StopLink();
    Refresh();
    return;
  }
  Start();
}

}  // namespace gnssui
