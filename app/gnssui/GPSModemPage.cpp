/*
 * Builds an option tree from the current profile and the receiver model's option bits, and writes
 * the rows back to the profile when the page closes. Build creates the rows and keeps pointers to
 * them in m_items; a row that does not apply stays null, and the helpers take null to mean that
 * the profile value is kept. OnNotify stores a new source type at once, because ApplyVisibility
 * reads the type from the profile, not from the list. OnCancel runs FindRefused before Store, and
 * Store relies on that order.
 */
#include "app/gnssui/GPSModemPage.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "app/shell/OptionTree.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

// The code Leica also has in the sensor page's make list. Build compares it with the make of the
// profile's model to choose the modem list and to offer either a network type or the Send GGA box.
constexpr uint32_t kMakeLeica = 0x100000;

// One line of a list: the text shown and the number the profile stores for it.
struct Entry {
  CString text;
  int value;
};

// Adds a list row and selects the entry whose number equals value. The number travels as item
// data, so the order of the entries can change without touching stored profiles.
COptionTreeItemComboBox* AddCombo(COptionTree* tree, COptionTreeItem* group, const CString& label,
                                  const std::vector<Entry>& entries, int value) {
  auto* row = new COptionTreeItemComboBox;
  tree->InsertItem(row, group, label);
  if (row->CreateComboItem(0)) {
    for (const Entry& e : entries) ComboAddItem(row, e.text, static_cast<unsigned long>(e.value));
    // With no match the list stays without a selection, and Selected then keeps the profile's
    // number. A Leica subtype of 7, which the modem list does not have, therefore survives a visit
    // to the page.
    row->SetCurSel(-1);
    for (int i = 0; i < row->GetCount(); ++i)
      if (static_cast<int>(row->GetItemData(i)) == value) row->SetCurSel(i);
  }
  return row;
}

// An edit of an 8-bit profile text; at most width - 1 characters can be typed.
COptionTreeItemEdit* AddEdit(COptionTree* tree, COptionTreeItem* group, const CString& label, DWORD options,
                             const char* value, std::size_t width) {
  auto* row = new COptionTreeItemEdit;
  tree->InsertItem(row, group, label);
  if (row->CreateEditItem(options, 0)) {
    // One place of the field is left for the terminating zero, so a 32-character field takes 31
    // typed characters. FindRefused applies the same limit to the converted bytes.
    row->LimitText(static_cast<int>(width - 1));
    row->SetWindowText(CString(tw::AnsiToWide(value).c_str()));
  }
  return row;
}

// Port 0 stands for no port: it is shown as an empty edit, and ParsePort turns an empty text back
// into 0.
COptionTreeItemEdit* AddPort(COptionTree* tree, COptionTreeItem* group, const CString& label, unsigned short port) {
  auto* row = new COptionTreeItemEdit;
  tree->InsertItem(row, group, label);
  if (row->CreateEditItem(OT_EDIT_NUMERICAL, 0)) {
    // Five digits are enough for 65535 but also allow 99999, so the range still has to be checked
    // in ParsePort.
    row->LimitText(5);
    CString text;
    if (port != 0) text.Format(L"%d", port);
    row->SetWindowText(text);
  }
  return row;
}

// Returns the selected entry's number, or keep when the row was not created or nothing is
// selected. Store passes the field's present value as keep, so rows that do not apply to this
// receiver leave their fields unchanged.
int Selected(COptionTreeItemComboBox* row, int keep) {
  if (!row || row->GetCurSel() < 0) return keep;
  return static_cast<int>(row->GetItemData(row->GetCurSel()));
}

// Windows-1252 bytes of a text that has no control characters; false otherwise.
bool ToProfileText(const CString& text, std::string& out) {
  out.clear();
  for (int i = 0; i < text.GetLength(); ++i) {
    const wchar_t ch = text[i];
    // Besides the ASCII control characters this refuses 0x80 to 0x9F, which are control codes in
    // Unicode although Windows-1252 uses those byte values for printable characters. The euro sign
    // is U+20AC as a wide character, so it is not caught here.
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return false;
    const char b = tw::AnsiCharFromWide(ch);
    // A question mark that was not typed as one is the converter's substitute for a character
    // outside the code page. Refusing it keeps an address or password from being stored silently
    // altered.
    if (b == '?' && ch != L'?') return false;
    out += b;
  }
  return true;
}

// A port text: empty is 0; otherwise a whole number 0..65535.
bool ParsePort(const CString& text, int& port) {
  CString t = text;
  t.Trim();
  if (t.IsEmpty()) return port = 0, true;
  long long v = 0;
  for (int i = 0; i < t.GetLength(); ++i) {
    if (t[i] < L'0' || t[i] > L'9') return false;
    v = v * 10 + (t[i] - L'0');
    // Checking after each digit keeps v small however long the text is. For 70000 the fifth digit
    // makes v 70000 and the text is refused; port is then left as the caller had it.
    if (v > 65535) return false;
  }
  port = static_cast<int>(v);
  return true;
}

}  // namespace

CPageGPSCfgMod::CPageGPSCfgMod(CGPSConfig* config, CWnd* parent) : CXGDialog(2890, parent), m_config(config) {}

// The tree object can exist without a window when Create failed in OnInitDialog, hence the
// separate handle check. The window is destroyed before its object is deleted.
CPageGPSCfgMod::~CPageGPSCfgMod() {
  if (m_tree) {
    if (m_tree->GetSafeHwnd()) m_tree->DestroyWindow();
    delete m_tree;
  }
}

bool CPageGPSCfgMod::IsShown(const COptionTreeItem* item) { return item && !item->m_bHidden; }

void CPageGPSCfgMod::ShowNotice(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowNotice(text);
}

BOOL CPageGPSCfgMod::OnInitDialog() {
  SetTitle(CLoadStr(15191));
  SetHelpPage(L"gps_modem.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  CRect rc;
  GetClientRect(&rc);
  rc.DeflateRect(20, 20);
  m_tree = new COptionTree;
  if (!m_tree->Create(WS_CHILD | WS_VISIBLE, rc, this, OT_OPTIONS_NOTIFY, kTree)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // The tree reports changes to this page, where OnNotify picks out those of the source row.
  m_tree->SetNotifyTarget(TRUE, this);
  Build();
  return TRUE;
}

// Fills the tree from the profile. Correction mode 8 adds the modem rows, mode 1024 the data port,
// and the source rows are created in every mode and then shown or hidden. Only the choice of a
// replacement source type writes to the profile here.
void CPageGPSCfgMod::Build() {
  const structProfileG2& p = m_config->Current();
  const G2ReceiverModel& row = m_config->Model();
  const int mode = p.CorrectionMode;
  const bool leica = GetMake(static_cast<uint32_t>(p.GNSSModel)) == kMakeLeica;
  m_tree->ShowWindow(SW_HIDE);
  m_tree->DeleteAllItems();
  // The pointers are cleared together with the rows, so none refers to a row of an earlier build.
  // Rows that are not created below stay null, which Store and FindRefused depend on.
  m_items = Items();
  COptionTree* t = m_tree;

  if (mode == 8) {
    COptionTreeItem* modem = t->InsertItem(new COptionTreeItem, nullptr, CLoadStr(15193));
    // The bits of ModemOptions decide which rows the receiver gets. With MobileModel 4, a value of
    // 72 (64 + 8) gives the band and data rate lists but no PIN, protocol or model row.
    if (row.ModemOptions & 512) {
      if (leica)
        m_items.model = AddCombo(t, modem, CLoadStr(15194),
                                 {{L"AirLink CDMA", 50},
                                  {L"Motorola", 51},
                                  {L"MultiTech Bell", 13},
                                  {L"MultiTech Verizon", 12},
                                  {L"MultiTech AllTel", 15},
                                  {L"Nokia", 52},
                                  {L"Siemens MC45", 9},
                                  {L"Siemens MC75", 14},
                                  {L"Sony Ericsson", 53},
                                  {L"User Defined", 0}},
                                 p.MobileModelSubType);
      else m_items.model = AddCombo(t, modem, CLoadStr(15194), {{CLoadStr(15195), 0}}, 0);
    }
    // The band, PIN, protocol, data rate, element, APN and log-in rows exist only for MobileModel
    // 4. For another value their pointers stay null and Store leaves those fields alone.
    if (p.MobileModel == 4) {
      if (row.ModemOptions & 64)
        m_items.band = AddCombo(t, modem, L"Band", {{L"850/1900 MHz (NA)", 0}, {L"900/1800 MHz (EU)", 1}}, p.GSMBand);
      if (row.ModemOptions & 4)
        m_items.pin =
            AddEdit(t, modem, CLoadStr(15196), OT_EDIT_NUMERICAL | OT_EDIT_PASSWORD, p.GSMPIN, std::size(p.GSMPIN));
      if (row.ModemOptions & 32)
        m_items.protocol = AddCombo(t, modem, CLoadStr(15203), {{L"Analog", 0}, {L"ISDN v.110", 1}, {L"ISDN v.120", 2}},
                                    p.GSMProtocol);
      if (row.ModemOptions & 8)
        m_items.dataRate = AddCombo(t, modem, CLoadStr(15204),
                                    {{L"Autobauding", 0},
                                     {L"2400", 5},
                                     {L"4800", 6},
                                     {L"9600", 7},
                                     {L"19200", 8},
                                     {L"38400", 9},
                                     {L"48000", 10},
                                     {L"56000", 11}},
                                    p.GSMDataRate);
      if (row.ModemOptions & 16)
        m_items.element =
            AddCombo(t, modem, CLoadStr(15205), {{CLoadStr(15206), 0}, {CLoadStr(15207), 1}}, p.GSMElement);
      m_items.apn = AddEdit(t, modem, CLoadStr(15199), 0, p.GSMAPN, std::size(p.GSMAPN));
      m_items.user = AddEdit(t, modem, CLoadStr(15197), 0, p.GSMUsername, std::size(p.GSMUsername));
      m_items.password = AddEdit(t, modem, CLoadStr(15198), OT_EDIT_PASSWORD, p.GSMPassword, std::size(p.GSMPassword));
    }
  }
  // Two values share a name here: the model row's InternetDataPort is a set of bits (1 offers the
  // list, 2 adds the Shared entry), while the profile's is the chosen port number, with 0 for
  // Shared.
  if (mode == 1024 && (row.InternetDataPort & 1)) {
    COptionTreeItem* ports = t->InsertItem(new COptionTreeItem, nullptr, L"Port Options");
    std::vector<Entry> entries;
    if (row.InternetDataPort & 2) entries.push_back({L"Shared", 0});
    for (int n = 1; n <= 10; ++n) {
      // The COM port the profile already uses for the receiver cannot carry the data as well. With
      // Port 2 and both bits set, the list holds Shared, COM1 and COM3 to COM10.
      if (n == p.Port) continue;
      CString name;
      name.Format(L"COM%d", n);
      entries.push_back({name, n});
    }
    m_items.dataPort = AddCombo(t, ports, L"Data Port", entries, p.InternetDataPort);
    // A stored port that is no longer offered, such as the one just left out, is replaced by the
    // first entry. The profile takes this over only in Store.
    if (m_items.dataPort->GetCurSel() < 0 && m_items.dataPort->GetCount() > 0) m_items.dataPort->SetCurSel(0);
  }

  COptionTreeItem* source = t->InsertItem(new COptionTreeItem, nullptr, L"Data Source");
  // The source types are the ones the model row allows for the current mode, and their numbers
  // equal the bits tested: 2 dial-up, 4 network server, 8 NTRIP caster. In any other mode the list
  // stays empty.
  std::vector<Entry> kinds;
  int current = 0;
  if (mode == 8) {
    if (row.MobileModes & 2) kinds.push_back({CLoadStr(15200), 2});
    if (row.MobileModes & 4) kinds.push_back({CLoadStr(15208), 4});
    if (row.MobileModes & 8) kinds.push_back({CLoadStr(15216), 8});
    current = p.MobileMode;
  } else if (mode == 1024) {
    // NTRIP comes first for the internet connection, so it is also the replacement when the stored
    // type is not offered. With both bits set, a stored InternetMode of 2 becomes 8.
    if (row.InternetModes & 8) kinds.push_back({CLoadStr(15216), 8});
    if (row.InternetModes & 4) kinds.push_back({CLoadStr(15208), 4});
    current = p.InternetMode;
  }
  m_items.source = AddCombo(t, source, L"Source Type", kinds, current);
  if (m_items.source->GetCurSel() < 0 && m_items.source->GetCount() > 0) {
    m_items.source->SetCurSel(0);
    const int first = Selected(m_items.source, current);
    // The replacement must reach the profile now. ApplyVisibility below asks SourceType, which
    // reads the profile, and would otherwise show the rows of the old type or none at all.
    m_config->Edit([mode, first](structProfileG2& q) { (mode == 8 ? q.MobileMode : q.InternetMode) = first; });
  }
  // From here on the rows of all three source types are created, whichever is chosen. A change of
  // type then only hides and shows rows, and what was typed for the other types is not lost.
  m_items.dial = AddEdit(t, source, CLoadStr(15201), 0, p.MobileDialNumber, std::size(p.MobileDialNumber));
  if (row.ModemOptions & 256)
    m_items.retries = AddCombo(t, source, CLoadStr(15202), {{L"1", 1}, {L"2", 2}, {L"3", 3}, {L"4", 4}, {L"5", 5}},
                               p.MobileDialRetry);
  // Just one of networkType and sendGga exists, depending on the make; the other stays null and
  // its profile field is not written.
  if (leica)
    m_items.networkType =
        AddCombo(t, source, CLoadStr(15209),
                 {{CLoadStr(15210), 0}, {CLoadStr(15211), 1}, {L"i-MAX", 2}, {L"MAX", 3}, {L"VRS", 4}, {L"FKP", 5}},
                 p.NetworkType);
  else {
    m_items.sendGga = new COptionTreeItemCheckBox;
    t->InsertItem(m_items.sendGga, source, L"Send GGA");
    m_items.sendGga->CreateCheckBoxItem(p.NetworkNMEA ? TRUE : FALSE, OT_CHECKBOX_SHOWCHECK);
  }
  m_items.netAddress = AddEdit(t, source, CLoadStr(15214), 0, p.NetworkIPAddress, std::size(p.NetworkIPAddress));
  m_items.netPort = AddPort(t, source, CLoadStr(15215), p.NetworkPort);
  m_items.netUser = AddEdit(t, source, CLoadStr(15212), 0, p.NetworkUsername, std::size(p.NetworkUsername));
  m_items.netPassword =
      AddEdit(t, source, CLoadStr(15213), OT_EDIT_PASSWORD, p.NetworkPassword, std::size(p.NetworkPassword));
  m_items.casterAddress = AddEdit(t, source, CLoadStr(15214), 0, p.NTRIPIPAddress, std::size(p.NTRIPIPAddress));
  m_items.casterPort = AddPort(t, source, CLoadStr(15215), p.NTRIPPort);
  m_items.casterUser = AddEdit(t, source, CLoadStr(15212), 0, p.NTRIPUsername, std::size(p.NTRIPUsername));
  m_items.casterPassword =
      AddEdit(t, source, CLoadStr(15213), OT_EDIT_PASSWORD, p.NTRIPPassword, std::size(p.NTRIPPassword));
  ApplyVisibility();
  t->ExpandAllItems();
  t->UpdateView();
  t->ShowWindow(SW_SHOW);
}

// Gives 0 in a mode other than 8 and 1024. That equals none of the types 2, 4 and 8, so no source
// group is shown.
int CPageGPSCfgMod::SourceType() const {
  const structProfileG2& p = m_config->Current();
  return p.CorrectionMode == 8 ? p.MobileMode : p.CorrectionMode == 1024 ? p.InternetMode : 0;
}

// Shows the group of rows that belongs to the stored source type and hides the other two. It only
// sets flags, so a caller must update the tree's view afterwards. Null rows are skipped.
void CPageGPSCfgMod::ApplyVisibility() {
  const int mode = m_config->Current().CorrectionMode;
  const bool linked = mode == 8 || mode == 1024;
  const int type = SourceType();
  auto show = [](COptionTreeItem* item, bool on) {
    if (item) item->m_bHidden = !on;
  };
  for (COptionTreeItem* item : std::initializer_list<COptionTreeItem*>{m_items.dial, m_items.retries})
    show(item, linked && type == 2);
  for (COptionTreeItem* item :
       std::initializer_list<COptionTreeItem*>{m_items.networkType, m_items.sendGga, m_items.netAddress,
                                               m_items.netPort, m_items.netUser, m_items.netPassword})
    show(item, linked && type == 4);
  for (COptionTreeItem* item : std::initializer_list<COptionTreeItem*>{m_items.casterAddress, m_items.casterPort,
                                                                       m_items.casterUser, m_items.casterPassword})
    show(item, linked && type == 8);
}

BOOL CPageGPSCfgMod::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMOPTIONTREE*>(lParam);
  // Notices from other controls go to the base class. Those of the tree are always answered here,
  // even when they carry no item.
  if (!nm || nm->hdr.idFrom != kTree) return CXGDialog::OnNotify(wParam, lParam, result);
  *result = 0;
  if (!nm->otiItem) return TRUE;
  if (static_cast<int>(nm->hdr.code) == OT_NOTIFY_ITEMCHANGED && nm->otiItem == m_items.source) {
    const int mode = m_config->Current().CorrectionMode;
    const int type = Selected(m_items.source, SourceType());
    // The type goes into the field of the current correction mode, so the modem and the internet
    // connection each keep their own choice. This has to happen before ApplyVisibility, which
    // reads it back.
    m_config->Edit([mode, type](structProfileG2& p) {
      if (mode == 8) p.MobileMode = type;
      else if (mode == 1024) p.InternetMode = type;
    });
    ApplyVisibility();
    m_tree->UpdateView();
  }
  return TRUE;
}

// Checks the rows in the order of the table, then the two ports, and stops at the first that
// fails. Hidden rows are checked as well, because Store writes them too.
COptionTreeItem* CPageGPSCfgMod::FindRefused(CString& message) const {
  const structProfileG2& p = m_config->Current();
  const std::pair<COptionTreeItemEdit*, std::size_t> texts[] = {
      {m_items.pin, std::size(p.GSMPIN)},
      {m_items.apn, std::size(p.GSMAPN)},
      {m_items.user, std::size(p.GSMUsername)},
      {m_items.password, std::size(p.GSMPassword)},
      {m_items.dial, std::size(p.MobileDialNumber)},
      {m_items.netAddress, std::size(p.NetworkIPAddress)},
      {m_items.netUser, std::size(p.NetworkUsername)},
      {m_items.netPassword, std::size(p.NetworkPassword)},
      {m_items.casterAddress, std::size(p.NTRIPIPAddress)},
      {m_items.casterUser, std::size(p.NTRIPUsername)},
      {m_items.casterPassword, std::size(p.NTRIPPassword)},
  };
  std::string bytes;
  for (const auto& [e, width] : texts) {
    if (!e) continue;
    if (!ToProfileText(e->GetWindowText(), bytes)) {
      message = CLoadStr(15217);
      return e;
    }
    // The bytes need one place less than the width, for the terminating zero. The message names
    // the longest length that fits, such as 31 for a width of 32.
    if (bytes.size() >= width) {
      message.Format(CLoadStr(15219).GetString(), static_cast<int>(width - 1));
      return e;
    }
  }
  for (COptionTreeItemEdit* e : {m_items.netPort, m_items.casterPort}) {
    int port = 0;
    if (e && !ParsePort(e->GetWindowText(), port)) {
      message = CLoadStr(15218);
      return e;
    }
  }
  return nullptr;
}

// Writes the rows back in one edit. It must run only after FindRefused returned null, since the
// conversion results are not looked at again here.
void CPageGPSCfgMod::Store() {
  const int mode = m_config->Current().CorrectionMode;
  auto text = [](COptionTreeItemEdit* e, auto& field) {
    if (!e) return;
    std::string bytes;
    // ToProfileText stops at a character it refuses and leaves the part before it in bytes.
    // Without the earlier check a shortened text would be stored.
    ToProfileText(e->GetWindowText(), bytes);
    SetText(field, bytes.c_str());
  };
  auto port = [](COptionTreeItemEdit* e, unsigned short& field) {
    int v = 0;
    if (e && ParsePort(e->GetWindowText(), v)) field = static_cast<unsigned short>(v);
  };
  // The passwords and PIN as they were: a new one that cannot be stored is said at once, not
  // found missing at the next start.
  const structProfileG2& before = m_config->Current();
  // These have to be copies: before refers to the profile that the edit below changes, so
  // comparing through it afterwards would find no difference.
  const std::string secrets[] = {before.GSMPIN, before.GSMPassword, before.NetworkPassword, before.NTRIPPassword};
  m_config->Edit([&](structProfileG2& p) {
    const int type = Selected(m_items.source, mode == 8 ? p.MobileMode : p.InternetMode);
    if (mode == 8) p.MobileMode = type;
    else if (mode == 1024) p.InternetMode = type;
    // For a make other than Leica the model list has the single entry 0, so storing sets the
    // subtype to 0 whenever that row exists.
    p.MobileModelSubType = Selected(m_items.model, p.MobileModelSubType);
    p.InternetDataPort = Selected(m_items.dataPort, p.InternetDataPort);
    text(m_items.pin, p.GSMPIN);
    text(m_items.apn, p.GSMAPN);
    text(m_items.user, p.GSMUsername);
    text(m_items.password, p.GSMPassword);
    p.GSMProtocol = Selected(m_items.protocol, p.GSMProtocol);
    p.GSMDataRate = Selected(m_items.dataRate, p.GSMDataRate);
    p.GSMElement = Selected(m_items.element, p.GSMElement);
    p.GSMBand = Selected(m_items.band, p.GSMBand);
    text(m_items.dial, p.MobileDialNumber);
    p.MobileDialRetry = Selected(m_items.retries, p.MobileDialRetry);
    p.NetworkType = Selected(m_items.networkType, p.NetworkType);
    if (m_items.sendGga) p.NetworkNMEA = m_items.sendGga->GetCheck() ? 1 : 0;
    text(m_items.netUser, p.NetworkUsername);
    text(m_items.netPassword, p.NetworkPassword);
    text(m_items.netAddress, p.NetworkIPAddress);
    port(m_items.netPort, p.NetworkPort);
    text(m_items.casterUser, p.NTRIPUsername);
    text(m_items.casterPassword, p.NTRIPPassword);
    text(m_items.casterAddress, p.NTRIPIPAddress);
    port(m_items.casterPort, p.NTRIPPort);
  });
  const structProfileG2& after = m_config->Current();
  const char* const now[] = {after.GSMPIN, after.GSMPassword, after.NetworkPassword, after.NTRIPPassword};
  bool changed = false;
  // A secret counts as new only when it is not empty and differs from its copy. Clearing a
  // password or leaving it alone brings no notice.
  for (std::size_t i = 0; i < std::size(now); ++i) changed = changed || (now[i][0] && secrets[i] != now[i]);
  CString message;
  if (changed && !m_config->CanStoreNewSecrets(message)) ShowNotice(message);
}

void CPageGPSCfgMod::OnCancel() {
  CString message;
  // A refused text keeps the page open, and none of the edits is stored, not even those that would
  // fit. A source type chosen earlier is already in the profile and stays there.
  if (COptionTreeItem* refused = FindRefused(message)) {
    ShowNotice(message);
    m_tree->EnsureItemVisible(refused);
    // The selection of the whole tree is cleared first, so that only the refused row is marked
    // when it gets the focus.
    m_tree->SelectBranch(m_tree->GetRootItem(), FALSE);
    refused->Select(TRUE);
    m_tree->SetFocusedItem(refused);
    return;
  }
  Store();
  EndDialog(IDOK);
}

}  // namespace gnssui
