// The make, model and port page and the radio page of the total-station configuration.
#include <string>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2Tools.h"
#include "app/totalstation/T2UiText.h"
#include "platform/system/Files.h"

namespace {

// The upper 16 bits of a model code are the make and the lower ones the model within it: 0x20001 &
// 0xFFFF0000 gives the make 0x20000. These two models get extra controls on the pages below.
constexpr uint32_t kRobotic = 0x20001, kRobot5600 = 0x80001;

constexpr auto Text = &T2UiText;

// An id the dialog template does not contain is skipped, so callers may pass ids without checking
// for them.
void Show(CWnd* dlg, int id, bool shown) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

// The number is also the entry's data, so SelectByData finds an entry by its value and
// ComboGetSelData returns the value itself, whatever its position in the list.
void AddNumbers(CComboEx& combo, int from, int to) {
  for (int n = from; n <= to; ++n) {
    CString t;
    t.Format(L"%d", n);
    ComboAddItem(&combo, t, static_cast<unsigned long>(n));
  }
}

// "COM1" ... from the port text, which takes the number.
void AddComPorts(CComboEx& combo) {
  const CString pattern = Text(25534, L"COM%d");
  for (int n = 1; n <= 10; ++n) {
    CString t;
    // A port text without %d would make all ten entries read the same, so the built-in pattern
    // takes over.
    t.Format(pattern.Find(L"%d") >= 0 ? pattern.GetString() : L"COM%d", n);
    ComboAddItem(&combo, t, static_cast<unsigned long>(n));
  }
}

// The device text of a Bluetooth port: its name only (the PIN is never shown).
CString DeviceText(const T2PortBlock& b) {
  return Text(25543, L"Device: ") + (b.btName.empty() ? Text(25522, L"(none)") : CString(b.btName.c_str()));
}

}  // namespace

// --- make, model and ports -----------------------------------------------------------------------

CT2CfgMakeDlg::CT2CfgMakeDlg(T2& t2, int landscape, CWnd* parent)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_t2(t2), m_landscape(landscape) {}

// Without an application object the model is 0, and the radio port lookup is then asked with that
// 0.
int CT2CfgMakeDlg::ControllerModel() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetSurveyUtility().m_nModelCode : 0;
}

bool CT2CfgMakeDlg::HasRadioSwitch() {
  return tw::FileExists(L"\\SystemCF\\PackEnable\\PackEnable.exe") ||
         tw::FileExists(L"\\SystemCF\\Utilities\\PackEnable.exe");
}

// The radio page works on the same T2 and writes straight to the current profile, so no result is
// copied back here.
void CT2CfgMakeDlg::RunRadioPage() {
  CT2CfgRadioDlg page(m_t2, this);
  page.DoModal();
}

BOOL CT2CfgMakeDlg::OnInitDialog() {
  SetTitle(Text(25521, L"Instrument and ports"));
  SetKeyLayout(4);
  SetMiddleKey(Text(25544, L"Radio"), 0);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"model_and_communication.htm");
  CXGDialog::OnInitDialog();
  m_bt1.Initialize(this, kBluetooth1, 0, L"...");
  m_bt2.Initialize(this, kBluetooth2, 0, L"...");
  m_make.SubclassDlgItem(kMake, this);
  m_model.SubclassDlgItem(kModel, this);
  m_state.SubclassDlgItem(kState, this);
  m_state.SetFontBold(1);
  m_port.SubclassDlgItem(kPort, this);
  m_baud.SubclassDlgItem(kBaud, this);
  m_parity.SubclassDlgItem(kParity, this);
  m_dataBits.SubclassDlgItem(kDataBits, this);
  m_stopBits.SubclassDlgItem(kStopBits, this);
  m_port2.SubclassDlgItem(kPort2, this);
  Fill();
  return TRUE;
}

// True only for a radio port with fixed line settings. Fill then disables the serial controls and
// PortChosen writes the fixed values. A lookup result of 0 means no radio, so port 0 never matches
// it.
bool CT2CfgMakeDlg::IsControllerRadio(int port) {
  const int radio = t2tools::ControllerRadioPort(ControllerModel(), HasRadioSwitch());
  // Model 5 offers its radio on port 2 but keeps its serial settings free.
  return radio != 0 && port == radio && ControllerModel() != 5;
}

// A profile without a model (code 0) falls back to the model T2 itself reports, so the make and
// model lists still have something to select.
uint32_t CT2CfgMakeDlg::CurrentModelCode() const {
  const uint32_t code = m_t2.CurrentProfile().modelCode;
  return code != 0 ? code : m_t2.ModelCode();
}

// Rebuilds the page from the current profile. The handlers change the profile first and then call
// this, so the controls never hold a setting of their own that could drift from it.
void CT2CfgMakeDlg::Fill() {
  const structProfileT2 p = m_t2.CurrentProfile();
  const uint32_t code = CurrentModelCode();
  const uint32_t makeBit = code & 0xFFFF0000u;

  m_make.ResetContent();
  for (uint32_t bit : t2tools::kMakeOrder) {
    // The make's text falls back to the name of its first model, which NextModelCode finds when it
    // is given the bare make bit.
    const int id = t2models::MakeNameId(bit);
    const std::wstring first = t2models::ModelName(t2models::NextModelCode(bit));
    ComboAddItem(&m_make, Text(static_cast<UINT>(id), first.c_str()), bit);
  }
  m_make.SelectByData(makeBit, 1);
  m_model.ResetContent();
  // The walk starts at the make bit, which is no model itself, and each code leads to the next
  // until kNoModel. Starting at a model code would leave out that model and those before it.
  for (uint32_t c = t2models::NextModelCode(makeBit); c != t2models::kNoModel; c = t2models::NextModelCode(c))
    ComboAddItem(&m_model, CString(t2models::ModelName(c).c_str()), c);
  m_model.SelectByData(code, 1);

  const bool connected = m_t2.IsConnected() == 1;
  m_state.SetTextColor(connected ? RGB(0, 128, 0) : RGB(255, 0, 0));
  m_state.SetWindowText(connected ? Text(25541, L"Connected") : Text(25538, L"Not connected"));
  m_state.Invalidate();
  SetLeftKey(connected ? Text(25542, L"Disconnect") : Text(25539, L"Connect"), connected ? 2997 : 2998);
  UpdateKeys();

  const T2PortBlock& first = p.ports[0];
  m_port.ResetContent();
  // Bluetooth is stored as port -1. The cast to unsigned long is undone when the selection is read
  // back as an int, so the sign tests below work.
  ComboAddItem(&m_port, L"Bluetooth", static_cast<unsigned long>(-1));
  // The radio entry carries its real port number. With a radio on port 2, "Radio" and "COM2" both
  // hold 2, and choosing either one is treated the same by PortChosen.
  if (const int radio = t2tools::ControllerRadioPort(ControllerModel(), HasRadioSwitch()))
    ComboAddItem(&m_port, L"Radio", static_cast<unsigned long>(radio));
  AddComPorts(m_port);
  m_port.SelectByData(static_cast<unsigned long>(first.port), 1);
  const bool bt1 = first.port < 0;
  Show(this, kBluetooth1, bt1);
  Show(this, kBluetoothText1, bt1);
  SetDlgItemText(kBluetoothText1, bt1 ? DeviceText(first) : CString());

  // Bluetooth hides the serial controls, while a fixed radio port shows them disabled, so its
  // settings can be read but not changed.
  const bool serial = first.port >= 0;
  const bool radioPort = IsControllerRadio(first.port);
  const int serialIds[] = {kBaud, kParity, kDataBits, kStopBits, 2971, 2972, 2970, 1178};
  for (int id : serialIds) {
    Show(this, id, serial);
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!radioPort);
  }
  m_baud.ResetContent();
  for (int rate : {1200, 2400, 4800, 9600, 19200, 38400, 115200}) {
    CString t;
    t.Format(L"%d", rate);
    ComboAddItem(&m_baud, t, static_cast<unsigned long>(rate));
  }
  m_baud.SelectByData(static_cast<unsigned long>(first.baud), 1);
  m_parity.ResetContent();
  ComboAddItem(&m_parity, Text(25535, L"None"), 0);
  ComboAddItem(&m_parity, Text(25536, L"Odd"), 1);
  ComboAddItem(&m_parity, Text(25537, L"Even"), 2);
  m_parity.SelectByData(static_cast<unsigned long>(first.parity), 1);
  m_dataBits.ResetContent();
  AddNumbers(m_dataBits, 7, 8);
  m_dataBits.SelectByData(static_cast<unsigned long>(first.dataBits), 1);
  m_stopBits.ResetContent();
  AddNumbers(m_stopBits, 1, 2);
  m_stopBits.SelectByData(static_cast<unsigned long>(first.stopBits), 1);

  // Only this model has a second port. For others the list is hidden and not refilled, and its old
  // entries do not matter.
  const bool second = code == kRobotic;
  Show(this, kPort2, second);
  Show(this, kPort2Label, second);
  const T2PortBlock& two = p.ports[1];
  if (second) {
    m_port2.ResetContent();
    ComboAddItem(&m_port2, L"None", 0);
    ComboAddItem(&m_port2, L"Bluetooth", static_cast<unsigned long>(-1));
    AddComPorts(m_port2);
    m_port2.SelectByData(static_cast<unsigned long>(two.port), 1);
  }
  // The model is tested as well as the port, so a -1 left in the second block shows no Bluetooth
  // controls for a model without that port.
  const bool bt2 = second && two.port < 0;
  Show(this, kBluetooth2, bt2);
  Show(this, kBluetoothText2, bt2);
  SetDlgItemText(kBluetoothText2, bt2 ? DeviceText(two) : CString());
}

// A combo also reports the entry it already shows (a list of one entry reports it when the page
// fills it): only a real change reaches the profile and disconnects.
void CT2CfgMakeDlg::EditPort(int index, const std::function<void(T2PortBlock&)>& edit) {
  structProfileT2 p = m_t2.CurrentProfile();
  const T2PortBlock before = p.ports[index];
  edit(p.ports[index]);
  const T2PortBlock& after = p.ports[index];
  // Only these five fields count as a change. An edit that touched just the Bluetooth name would
  // return here and be lost, so a new field edited through this method must join the comparison.
  if (after.port == before.port && after.baud == before.baud && after.parity == before.parity &&
      after.dataBits == before.dataBits && after.stopBits == before.stopBits)
    return;
  m_t2.SetCurrentProfile(p);
  m_t2.Disconnect();
}

// A new first port: the controller's radio takes its fixed line settings and its own link kind;
// any other port the plain link (channel and addresses stay).
void CT2CfgMakeDlg::PortChosen(int port) {
  structProfileT2 p = m_t2.CurrentProfile();
  // Reporting the port already in use must stop here: the branches below would reset a link kind
  // picked on the radio page, for example from 7 to 6 or from 3 to 1.
  if (p.ports[0].port == port) return;
  p.ports[0].port = port;
  // Controller model 5 takes the else branch even on its radio port, because IsControllerRadio
  // excludes it: it keeps its line settings and gets link kind 1.
  if (IsControllerRadio(port)) {
    p.ports[0].baud = 9600;
    p.ports[0].dataBits = 8;
    p.ports[0].stopBits = 1;
    p.ports[0].parity = 0;
    p.radioConnection = 6;
  } else {
    p.radioConnection = 1;
  }
  m_t2.SetCurrentProfile(p);
  m_t2.Disconnect();
}

// Combo changes go to the profile and then through Fill, since one choice can alter which other
// controls are shown or enabled. Ids not handled here go to the base class.
BOOL CT2CfgMakeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kMake: {
        const uint32_t bit = static_cast<uint32_t>(ComboGetSelData(&m_make));
        if (bit == (CurrentModelCode() & 0xFFFF0000u)) return TRUE;
        const uint32_t first = t2models::NextModelCode(bit);
        // A make without models changes nothing; the Fill after the switch puts the list back on
        // the current make.
        if (first == t2models::kNoModel) break;
        m_t2.SelectModel(first, 1);
        m_t2.Disconnect();
        [[fallthrough]];
      }
      // Arriving from kMake, id is still kMake, so the model comes from the profile: the model
      // list holds the old make's entries until Fill runs.
      case kModel: {
        const uint32_t model =
            id == kModel ? static_cast<uint32_t>(ComboGetSelData(&m_model)) : m_t2.CurrentProfile().modelCode;
        // Returning before Fill matters here: a make with a single model reports its entry while
        // the list is being filled, and calling Fill again would repeat that without end.
        if (id == kModel && model == CurrentModelCode()) return TRUE;
        m_t2.SelectModel(model, 1);
        // A newly chosen model starts with port 0, the "None" entry of the second port list.
        EditPort(1, [](T2PortBlock& b) { b.port = 0; });
        break;
      }
      case kPort: PortChosen(static_cast<int>(ComboGetSelData(&m_port))); break;
      case kBaud: EditPort(0, [&](T2PortBlock& b) { b.baud = static_cast<int32_t>(ComboGetSelData(&m_baud)); }); break;
      case kParity:
        EditPort(0, [&](T2PortBlock& b) { b.parity = static_cast<int32_t>(ComboGetSelData(&m_parity)); });
        break;
      case kDataBits:
        EditPort(0, [&](T2PortBlock& b) { b.dataBits = static_cast<int32_t>(ComboGetSelData(&m_dataBits)); });
        break;
      case kStopBits:
        EditPort(0, [&](T2PortBlock& b) { b.stopBits = static_cast<int32_t>(ComboGetSelData(&m_stopBits)); });
        break;
      case kPort2:
        EditPort(1,
                 [&](T2PortBlock& b) { b.port = static_cast<int32_t>(static_cast<int>(ComboGetSelData(&m_port2))); });
        break;
      default: return CXGDialog::OnCommand(wParam, lParam);
    }
    Fill();
    return TRUE;
  }
  // The link is closed before the device is chosen, whatever the choice brings. Index 0 or 1 picks
  // the port block, and the page is refilled only when a device was taken.
  if (code == BN_CLICKED && (id == kBluetooth1 || id == kBluetooth2)) {
    m_t2.Disconnect();
    if (m_t2.ChooseBluetoothDevice(id == kBluetooth1 ? 0 : 1) == 1) Fill();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kRadio) {
    RunRadioPage();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// Works as a connect and disconnect switch and does not close the page, as the base OnOK is not
// called. The result of Connect is not looked at here; Fill asks IsConnected and shows the
// outcome.
void CT2CfgMakeDlg::OnOK() {
  if (m_t2.IsConnected() == 1) {
    m_t2.Disconnect();
  } else {
    // Any state other than 1 lands here, so the link is closed first, and the profile's model is
    // selected before Connect runs.
    m_t2.Disconnect();
    m_t2.SelectModel(m_t2.CurrentProfile().modelCode, 0);
    m_t2.Connect();
  }
  Fill();
}

// --- radio ---------------------------------------------------------------------------------------

CT2CfgRadioDlg::CT2CfgRadioDlg(T2& t2, CWnd* parent) : CXGDialog(kTemplate, parent), m_t2(t2) {}

BOOL CT2CfgRadioDlg::OnInitDialog() {
  SetTitle(Text(25562, L"Radio"));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"radio_configuration.htm");
  CXGDialog::OnInitDialog();
  m_channel.SubclassDlgItem(kChannel, this);
  m_station.SubclassDlgItem(kStation, this);
  m_remote.SubclassDlgItem(kRemote, this);
  const uint32_t code = m_t2.ModelCode();
  struct Caption {
    int id;
    UINT text;
    const wchar_t* fallback;
  };
  // The first kind is offered for every model, the others by model. The same button can stand for
  // different link kinds: kKind2 is 3 for kRobotic but 2 for kRobot5600.
  std::vector<Caption> captions = {{kKind1, 25563, L"Cable"}};
  if (code == kRobotic) {
    captions.push_back({kKind2, 25565, L"Remote link"});
    captions.push_back({kKind3, 25566, L"Controller radio"});
    captions.push_back({kKind4, 25576, L"Radio modem"});
  } else if (code == kRobot5600) {
    captions.push_back({kKind2, 25564, L"Radio"});
  }
  for (int id : {kKind1, kKind2, kKind3, kKind4}) Show(this, id, false);
  for (const Caption& c : captions) {
    SetDlgItemText(c.id, Text(c.text, c.fallback));
    Show(this, c.id, true);
  }
  Fill();
  return TRUE;
}

// Turns the stored link kind into a button and shows the lists that kind needs. OnCommand holds
// the reverse mapping, so a new kind must be added in both.
void CT2CfgRadioDlg::Fill() {
  const structProfileT2 p = m_t2.CurrentProfile();
  const uint32_t code = m_t2.ModelCode();
  int checked = kKind1;
  if (code == kRobotic) {
    checked = p.radioConnection == 3   ? kKind2
              : p.radioConnection == 6 ? kKind3
              : p.radioConnection == 7 ? kKind4
                                       : kKind1;
  } else if (code == kRobot5600) {
    // A kind this model does not offer, such as 6, gives 0, and the buttons are then left as they
    // are.
    checked = p.radioConnection == 2 ? kKind2 : p.radioConnection == 1 ? kKind1 : 0;
  }
  if (checked) CheckRadioButton(kKind1, kKind4, checked);
  // Everything is hidden and emptied first, because the previous kind may have shown lists the new
  // one does not use, and refilling would otherwise add the numbers twice.
  for (int id : {kChannel, kStation, kRemote, kChannelLabel, kStationLabel, kRemoteLabel}) Show(this, id, false);
  for (CComboEx* c : {&m_channel, &m_station, &m_remote}) c->ResetContent();
  auto showChannel = [&](int last) {
    Show(this, kChannelLabel, true);
    Show(this, kChannel, true);
    SetDlgItemText(kChannelLabel, Text(25569, L"Channel"));
    AddNumbers(m_channel, 1, last);
    // Channels start at 1 and list positions at 0, so channel 5 selects position 4. The addresses
    // below start at 0 and need no shift.
    m_channel.SetCurSel(p.radioChannel - 1);
  };
  if (code == kRobot5600) {
    showChannel(12);
    for (int id : {kStation, kRemote, kStationLabel, kRemoteLabel}) Show(this, id, true);
    SetDlgItemText(kStationLabel, Text(25570, L"Station address"));
    SetDlgItemText(kRemoteLabel, Text(25571, L"Remote address"));
    AddNumbers(m_station, 0, 99);
    AddNumbers(m_remote, 0, 99);
    m_station.SetCurSel(p.radioAddressStation);
    m_remote.SetCurSel(p.radioAddressRemote);
  } else if (code == kRobotic && (p.radioConnection == 6 || p.radioConnection == 7)) {
    showChannel(20);
  }
}

BOOL CT2CfgRadioDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  const uint32_t model = m_t2.ModelCode();
  // The range test needs the four button ids to be consecutive, as does CheckRadioButton in Fill.
  // A click stores the kind and disconnects, even when that kind was already set.
  if (code == BN_CLICKED && id >= kKind1 && id <= kKind4) {
    int kind = 1;
    if (id == kKind2) kind = model == kRobotic ? 3 : model == kRobot5600 ? 2 : 1;
    if (id == kKind3) kind = model == kRobotic ? 6 : 1;
    if (id == kKind4) kind = model == kRobotic ? 7 : 1;
    structProfileT2 p = m_t2.CurrentProfile();
    p.radioConnection = kind;
    m_t2.SetCurrentProfile(p);
    m_t2.Disconnect();
    Fill();
    return TRUE;
  }
  // A channel or address is only stored. The link is not closed here, and no refill is needed
  // because the list already shows the choice.
  if (code == CBN_SELCHANGE && (id == kChannel || id == kStation || id == kRemote)) {
    structProfileT2 p = m_t2.CurrentProfile();
    if (id == kChannel) p.radioChannel = static_cast<int32_t>(ComboGetSelData(&m_channel));
    if (id == kStation) p.radioAddressStation = static_cast<int32_t>(ComboGetSelData(&m_station));
    if (id == kRemote) p.radioAddressRemote = static_cast<int32_t>(ComboGetSelData(&m_remote));
    m_t2.SetCurrentProfile(p);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
