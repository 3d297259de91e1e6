/*
 * Runs the sensor, antenna and auto-record pages, which are views on the current profile. A user's
 * change is written with the config's Edit, and Refresh then usually fills the controls again from
 * the profile, so a refused or reformatted text is replaced by what is stored. The receiver itself
 * is reached through the GNSS seam: the sensor page connects and disconnects it, and the antenna
 * page passes on the antenna height when it closes.
 */
#include "app/gnssui/GPSPages.h"

#include <cstdio>
#include <cwchar>

#include "app/gnssui/GPSPageText.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

using pages::FormatMetres;
using pages::ItemText;
using pages::ParseMetres;
using pages::Portrait;

// An id that the dialog does not have is ignored.
void ShowItem(CWnd* dlg, int id, bool show) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The make list of the sensor page, in the order it offers them.
struct Make {
  const wchar_t* name;
  uint32_t code;
};
// Each code is a single bit above the low 16. The last one, 0x80000000, does not fit a signed int,
// which is why the profile's model is cast to uint32_t before its make is taken.
constexpr Make kMakes[] = {
    {L"Javad", 0x80000},       {L"Altus", 0x10000},      {L"Topcon", 0x4000000},     {L"Varnel", 0x1000000},
    {L"Leica", 0x100000},      {L"Hemisphere", 0x40000}, {L"Ashtech", 0x200000},     {L"Novatel", 0x800000},
    {L"NMEA", 0x400000},       {L"Trimble", 0x8000000},  {L"Stonex", 0x2000000},     {L"FOIF", 0x20000},
    {L"Champion", 0x10000000}, {L"Pentax", 0x40000000},  {L"Hi-Target", 0x80000000},
};

constexpr int kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

// --- Sensor page ---------------------------------------------------------------------------------

CPageGPSCfgSen::CPageGPSCfgSen(CGPSConfig* config, CWnd* parent)
    : CXGDialog(Portrait() ? 343 : 2129, parent), m_config(config) {}

BOOL CPageGPSCfgSen::OnInitDialog() {
  SetTitle(CLoadStr(27389));
  SetHelpPage(L"gps_model_and_communication.htm");
  SetKeyLayout(1);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  m_make.SubclassDlgItem(kMakeList, this);
  m_model.SubclassDlgItem(kModelList, this);
  m_receiverPort.SubclassDlgItem(kReceiverPort, this);
  m_port.SubclassDlgItem(kPortList, this);
  m_baud.SubclassDlgItem(kBaudList, this);
  m_parity.SubclassDlgItem(kParityList, this);
  m_dataBits.SubclassDlgItem(kDataBitsList, this);
  m_stopBits.SubclassDlgItem(kStopBitsList, this);
  m_connection.SubclassDlgItem(kConnection, this);
  m_connection.SetFontBold(1);
  // The lists must be attached to their controls before this call, because Refresh fills them
  // through the members.
  Refresh();
  return TRUE;
}

// Rebuilds the page from the connection state and the profile. It empties and refills every list,
// so it is called again after changes that alter what other controls offer or show.
void CPageGPSCfgSen::Refresh() {
  GnssSeam& seam = TheGnssSeam();
  const bool connected = seam.IsConnected() == 1;
  m_connection.SetTextColor(connected ? RGB(0, 128, 0) : RGB(255, 0, 0));
  m_connection.SetWindowText(CLoadStr(connected ? 25541 : 25538));
  m_connection.Invalidate();
  // The left key's text and command follow the connection state, and OnOK asks for that state
  // again when the key is pressed.
  SetLeftKey(CLoadStr(connected ? 25542 : 25539), connected ? 2997 : 2998);
  UpdateKeys();

  const structProfileG2& p = m_config->Current();
  const int mode = p.GNSSMode;
  m_make.ResetContent();
  for (const Make& make : kMakes)
    if (m_config->IsMakeAvailable(mode, make.code)) ComboAddItem(&m_make, make.name, make.code);
  m_make.SelectByData(GetMake(static_cast<uint32_t>(p.GNSSModel)), 1);
  // The model row has to be loaded before the receiver ports and the automatic baud entry are
  // built, since both are read from it further down.
  m_config->LoadReceiverModel();
  m_config->FillModelCombo(&m_model, mode, GetMake(static_cast<uint32_t>(p.GNSSModel)));
  m_model.SelectByData(static_cast<uint32_t>(p.GNSSModel), 1);

  const G2ReceiverModel& row = m_config->Model();
  m_receiverPort.ResetContent();
  for (int i = 0; i <= 8; ++i)
    if (IsCharSet(row.PortAvailability, i) && row.PortLabel[i])
      ComboAddItem(&m_receiverPort, row.PortLabel[i], static_cast<unsigned long>(i));
  // A model without any labelled, available port gets neither the port list nor its label.
  const bool ports = m_receiverPort.GetCount() > 0;
  if (ports) m_receiverPort.SelectByData(static_cast<unsigned long>(p.GNSSPort), 1);
  ShowItem(this, kReceiverPort, ports);
  ShowItem(this, kReceiverPortLabel, ports);

  m_port.ResetContent();
  // Bluetooth is port -1. The item data is unsigned, and OnCommand's cast to int turns it back
  // into -1 before it is stored.
  ComboAddItem(&m_port, L"Bluetooth", static_cast<unsigned long>(-1));
  for (int n = 1; n <= 10; ++n) {
    CString name;
    name.Format(L"COM%d", n);
    ComboAddItem(&m_port, name, static_cast<unsigned long>(n));
  }
  m_port.SelectByData(static_cast<unsigned long>(p.Port), 1);
  // Bluetooth needs no serial settings, so those lists give way to the search button and the
  // device line. For a COM port it is the other way round.
  const bool bluetooth = p.Port == -1;
  for (int id :
       {kBaudList, kBaudLabel, kParityList, kParityLabel, kDataBitsList, kDataBitsLabel, kStopBitsList, kStopBitsLabel})
    ShowItem(this, id, !bluetooth);
  ShowItem(this, kSearchButton, bluetooth);
  ShowItem(this, kDeviceLine, bluetooth);

  m_baud.ResetContent();
  ComboAddItem(&m_baud, CLoadStr(27391), 0);
  // In the stored baud value 0 and 1 are choices, not rates: 1 is the automatic setting and is
  // offered only when the model has a working rate. A WorkingBaud of 115200 gives the entry "Auto
  // Set (115200)", which stores 1.
  if (row.WorkingBaud != 0) {
    CString automatic;
    automatic.Format(L"Auto Set (%d)", static_cast<int>(row.WorkingBaud));
    ComboAddItem(&m_baud, automatic, 1);
  }
  for (int rate : kBaudRates) {
    CString text;
    text.Format(L"%d", rate);
    ComboAddItem(&m_baud, text, static_cast<unsigned long>(rate));
  }
  m_baud.SelectByData(static_cast<unsigned long>(p.Baud), 1);
  m_parity.ResetContent();
  for (int i = 0; i < 3; ++i) ComboAddItem(&m_parity, CLoadStr(27392 + i), static_cast<unsigned long>(i));
  m_parity.SelectByData(static_cast<unsigned long>(p.Parity), 1);
  m_dataBits.ResetContent();
  ComboAddItem(&m_dataBits, L"7", 7);
  ComboAddItem(&m_dataBits, L"8", 8);
  m_dataBits.SelectByData(static_cast<unsigned long>(p.DataBits), 1);
  m_stopBits.ResetContent();
  ComboAddItem(&m_stopBits, L"1", 1);
  ComboAddItem(&m_stopBits, L"2", 2);
  m_stopBits.SelectByData(static_cast<unsigned long>(p.StopBits), 1);

  CString device = CLoadStr(25543);
  device += p.BluetoothName[0] ? CString(p.BluetoothName) : CString(CLoadStr(25522));
  if (CWnd* line = GetDlgItem(kDeviceLine)) line->SetWindowText(device);
}

// Changes the receiver model. The steps depend on each other: the row is loaded, its code goes
// into the profile, the profile is validated against the new model, and only then is the page
// filled again.
void CPageGPSCfgSen::ChooseModel(uint32_t code) {
  TheGnssSeam().DisconnectReceiver(0);
  m_config->LoadReceiverModelRow(code);
  // The code is taken from the row that was loaded, not from the argument, so the profile and the
  // loaded row agree even if the config settled on another row.
  const uint32_t loaded = m_config->Model().Code;
  m_config->Edit([loaded](structProfileG2& p) { p.GNSSModel = static_cast<int>(loaded); });
  m_config->ValidateProfile();
  Refresh();
}

void CPageGPSCfgSen::SearchDevice() {
  GnssSeam& seam = TheGnssSeam();
  seam.DisconnectReceiver(0);
  BluetoothDevice device;
  if (seam.SelectBluetoothDevice(5, device) == 1) {
    CString address;
    // The address is stored as text with twelve hexadecimal digits, padded with zeros: 0x1F
    // becomes 0x00000000001F.
    address.Format(L"0x%012llX", device.address);
    // All the Bluetooth fields are replaced in one edit, so the profile does not mix the values of
    // two devices.
    m_config->Edit([&](structProfileG2& p) {
      SetText(p.BluetoothName, device.name.GetString());
      SetText(p.BluetoothAddress, address.GetString());
      SetText(p.BluetoothPIN, device.pin.GetString());
      SetText(p.BluetoothParameter, L"");
    });
    Refresh();
  }
}

BOOL CPageGPSCfgSen::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED && id == kSearchButton) {
    SearchDevice();
    return TRUE;
  }
  if (code != CBN_SELCHANGE) return CXGDialog::OnCommand(wParam, lParam);
  auto value = [](CComboEx& c) { return static_cast<int>(ComboGetSelData(&c)); };
  switch (id) {
    // The make list holds make codes, whose low bits are clear, so adding one asks for the model
    // numbered 1 of that make. Leica, 0x100000, leads to 0x100001.
    case kMakeList: ChooseModel(static_cast<uint32_t>(value(m_make)) + 1); return TRUE;
    case kModelList: ChooseModel(static_cast<uint32_t>(value(m_model))); return TRUE;
    case kDataBitsList: {
      const int bits = value(m_dataBits);
      m_config->Edit([bits](structProfileG2& p) { p.DataBits = bits; });
      return TRUE;
    }
    case kReceiverPort:
    case kPortList:
    case kBaudList:
    case kParityList:
    case kStopBitsList: {
      CComboEx& list = id == kReceiverPort ? m_receiverPort
                       : id == kPortList   ? m_port
                       : id == kBaudList   ? m_baud
                       : id == kParityList ? m_parity
                                           : m_stopBits;
      // Without a selection there is no value to store, and the connection is left as it is.
      if (list.GetCurSel() < 0) return TRUE;
      const int v = value(list);
      // The receiver is disconnected before the edit, so that no connection opened with the old
      // settings stays up beside the new ones.
      TheGnssSeam().DisconnectReceiver(0);
      m_config->Edit([id, v](structProfileG2& p) {
        switch (id) {
          case kReceiverPort: p.GNSSPort = v; break;
          case kPortList: p.Port = v; break;
          case kBaudList: p.Baud = v; break;
          case kParityList: p.Parity = v; break;
          default: p.StopBits = v; break;
        }
      });
      // A new port can swap the serial settings for the Bluetooth controls, and the key has to
      // show that the receiver is now disconnected.
      Refresh();
      return TRUE;
    }
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
}

// The left key disconnects a connected receiver and otherwise tries to connect. After a
// disconnection or a failed attempt the page stays open and shows the present state.
void CPageGPSCfgSen::OnOK() {
  GnssSeam& seam = TheGnssSeam();
  if (seam.IsConnected() == 1) {
    seam.DisconnectReceiver(0);
  } else {
    seam.DisconnectReceiver(0);
    m_config->LoadReceiverModel();
    if (seam.ConnectReceiver() == 1) {
      // A successful connection closes the page with IDCANCEL, so a caller must not read that
      // result as a failure.
      EndDialog(IDCANCEL);
      return;
    }
  }
  Refresh();
}

// --- Antenna page --------------------------------------------------------------------------------

CPageGPSCfgAnt::CPageGPSCfgAnt(CGPSConfig* config, CWnd* parent)
    : CXGDialog(Portrait() ? 342 : 2133, parent), m_config(config) {}

// The mode must be set before the dialog runs, because OnInitDialog calls Refresh, which reads it.
// Only mode 0 lets the values of a user-defined antenna be edited.
INT_PTR CPageGPSCfgAnt::RunModal(int mode) {
  m_mode = mode;
  return DoModal();
}

BOOL CPageGPSCfgAnt::OnInitDialog() {
  SetTitle(CLoadStr(27109));
  SetHelpPage(L"gps_antenna_configuration.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  m_model.SubclassDlgItem(kModelList, this);
  if (CEdit* desc = static_cast<CEdit*>(GetDlgItem(kDesc))) desc->LimitText(99);
  Refresh();
  return TRUE;
}

// Lists the antennas of the receiver's make together with the user-defined ones of any make, and
// shows the profile's values, not those of the antenna table.
void CPageGPSCfgAnt::Refresh() {
  const structProfileG2& p = m_config->Current();
  const uint32_t make = GetMake(m_config->Model().Code);
  m_model.ResetContent();
  int chosen = -1;
  for (int i = 0; i < GetAntennaCount(); ++i) {
    const G2Antenna* a = GetAntenna(i);
    if (a->Make != make && a->UserDefined != 1) continue;
    // The item data is the index in the whole antenna table. Entries are skipped, so the position
    // in the list differs from it: if the first match is table entry 12, it stands at position 0
    // but carries 12.
    ComboAddItem(&m_model, a->Name, static_cast<unsigned long>(i));
    if (std::wcscmp(a->Name, p.AntennaModel) == 0) chosen = m_model.GetCount() - 1;
  }
  // When the profile's antenna is not in the list, the first entry is shown as selected. The
  // profile keeps its own antenna until the user picks one.
  m_model.SetCurSel(chosen >= 0 ? chosen : 0);
  const G2Antenna* row = GetAntenna(static_cast<int>(ComboGetSelData(&m_model)));
  SetDlgItemText(kHeight, FormatMetres(p.AntennaHeight));
  SetDlgItemText(kDesc, p.AntennaDesc);
  const struct {
    int id;
    double value;
  } offsets[] = {{kL1, p.AntennaAPCL1}, {kHorz, p.AntennaARPHorz}, {kVert, p.AntennaARPVert}};
  // The offsets are plain numbers with one decimal, unlike the height above, which is shown in the
  // job's length unit. StoreEdit parses them with the same distinction.
  for (const auto& o : offsets) {
    CString t;
    t.Format(L"%.1f", o.value);
    SetDlgItemText(o.id, t);
  }
  // The height is not among the edits locked here: it can be changed for every antenna and in
  // every mode.
  const bool editable = row && row->UserDefined == 1 && m_mode == 0;
  for (int id : {kDesc, kL1, kHorz, kVert})
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(id))) e->SetReadOnly(editable ? FALSE : TRUE);
}

// Stores one edit. The description is taken as it is; the others must parse as numbers, and the
// Refresh afterwards shows them in their usual format.
void CPageGPSCfgAnt::StoreEdit(int id) {
  const CString text = ItemText(this, id);
  if (id == kDesc) {
    m_config->Edit([&text](structProfileG2& p) { SetText(p.AntennaDesc, text.GetString()); });
    return;
  }
  const double value = id == kHeight ? ParseMetres(text) : CSurveyUtility::ParseNumber(text);
  // A text that is no distance leaves the field as it was (the parser has said why).
  if (!IsDefinedValue(value)) {
    // This puts the stored value back in place of the text that could not be read.
    Refresh();
    return;
  }
  m_config->Edit([id, value](structProfileG2& p) {
    switch (id) {
      case kHeight: p.AntennaHeight = value; break;
      case kL1: p.AntennaAPCL1 = value; break;
      case kHorz: p.AntennaARPHorz = value; break;
      default: p.AntennaARPVert = value; break;
    }
  });
  Refresh();
}

BOOL CPageGPSCfgAnt::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kModelList && code == CBN_SELCHANGE) {
    if (const G2Antenna* row = GetAntenna(static_cast<int>(ComboGetSelData(&m_model)))) m_config->ChooseAntenna(*row);
    Refresh();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == kHeight || id == kDesc || id == kL1 || id == kHorz || id == kVert)) {
    CEdit* e = static_cast<CEdit*>(GetDlgItem(id));
    // Read-only edits lose the focus too. Without this check their rounded text would be written
    // back, turning a stored 12.34 into 12.3 just by passing through.
    if (id == kHeight || !(e && (e->GetStyle() & ES_READONLY))) StoreEdit(id);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CPageGPSCfgAnt::OnCancel() {
  // The focused edit's value counts, as when it loses the focus.
  if (CWnd* focus = GetFocus())
    for (int id : {kHeight, kDesc, kL1, kHorz, kVert})
      if (focus == GetDlgItem(id)) OnCommand(MAKEWPARAM(id, EN_KILLFOCUS), 0);
  // This comes after the focused edit has been stored, so a height typed just before closing is
  // already in the profile. It is skipped when no receiver is connected.
  if (TheGnssSeam().IsConnected() == 1) TheGnssSeam().SetAntennaHeight();
  CXGDialog::OnCancel();
}

// --- Auto-record page ----------------------------------------------------------------------------

CPageGPSCfgAuto::CPageGPSCfgAuto(CGPSConfig* config, CWnd* parent) : CXGDialog(3026, parent), m_config(config) {}

BOOL CPageGPSCfgAuto::OnInitDialog() {
  SetTitle(CLoadStr(15185));
  SetHelpPage(L"GPS_Auto_Recording.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  m_mode.SubclassDlgItem(kModeList, this);
  Refresh();
  return TRUE;
}

// Mode 1 records by distance and any other value by time; only the edit that belongs to the mode
// is enabled, though both show their stored values.
void CPageGPSCfgAuto::Refresh() {
  const structProfileG2& p = m_config->Current();
  m_mode.ResetContent();
  ComboAddItem(&m_mode, CLoadStr(27031), 1);
  ComboAddItem(&m_mode, CLoadStr(27032), 0);
  m_mode.SelectByData(static_cast<unsigned long>(p.AutoRecordMode), 1);
  const bool byDistance = p.AutoRecordMode == 1;
  if (CWnd* w = GetDlgItem(kDistance)) w->EnableWindow(byDistance);
  if (CWnd* w = GetDlgItem(kTime)) w->EnableWindow(!byDistance);
  SetDlgItemText(kDistance, FormatMetres(p.AutoRecordDistance));
  CString time;
  // A time of 5 is shown as 5s, and OnCommand hands this same text to ParseNumber when the edit
  // loses the focus. The format and the parser have to stay in step.
  time.Format(L"%ds", p.AutoRecordTime);
  SetDlgItemText(kTime, time);
}

BOOL CPageGPSCfgAuto::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kModeList && code == CBN_SELCHANGE) {
    const int mode = static_cast<int>(ComboGetSelData(&m_mode));
    m_config->Edit([mode](structProfileG2& p) { p.AutoRecordMode = mode; });
    Refresh();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && (id == kDistance || id == kTime)) {
    const CString text = ItemText(this, id);
    if (id == kDistance) {
      const double metres = ParseMetres(text);
      if (IsDefinedValue(metres)) m_config->Edit([metres](structProfileG2& p) { p.AutoRecordDistance = metres; });
    } else {
      const double seconds = CSurveyUtility::ParseNumber(text);
      // Converting a double outside the range of int is undefined in C++, so such values are
      // refused first. The conversion drops the fraction: 2.9 is stored as 2.
      if (IsDefinedValue(seconds) && seconds > -2147483647.0 && seconds < 2147483647.0)
        m_config->Edit([seconds](structProfileG2& p) { p.AutoRecordTime = static_cast<int>(seconds); });
    }
    // This runs whether or not the text was accepted. After a refused text the edit returns to the
    // stored value.
    Refresh();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

}  // namespace gnssui
