/*
 * Lets the surveyor choose the instrument type and profile, manage the profiles, and connect or
 * disconnect. The chosen type lives in the program's settings and not in the dialog: the methods
 * read it again through host::InstrumentType, and Refresh redraws the buttons, the list and the
 * keys from it. Types 2 and 3 are served by the instrument calls, types 4, 16 and 32 by the GNSS
 * seam. Changing the type or profile first drops open connections; a successful close saves the
 * settings, updates the instrument bar and menu, and notes the choice in the raw file.
 */
#include "app/measure/InstProfDlg.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/HostCalls.h"
#include "app/measure/MainFrameCalls.h"

using namespace tw::measure;

namespace {
bool IsGnss(int t) { return t == 4 || t == 16 || t == 32; }
// Answers 0 for a control that is not a type button, which is how OnCommand tells the buttons from
// the rest.
int TypeOfRadio(int id) {
  switch (id) {
    case CInstProfDlg::kTotalStation: return 2;
    case CInstProfDlg::kDemo: return 3;
    case CInstProfDlg::kNone: return 64;
    case CInstProfDlg::kRover: return 4;
    case CInstProfDlg::kReference: return 16;
    case CInstProfDlg::kGnssDemo: return 32;
    default: return 0;
  }
}
int RadioOfType(int t) {
  // Searches the mapping of TypeOfRadio backwards, so the ids of all six buttons must lie between
  // these two. Type 16 finds kReference; type 1 has no button, gives 0, and Refresh then checks
  // none.
  for (int id = CInstProfDlg::kTotalStation; id <= CInstProfDlg::kGnssDemo; ++id)
    if (TypeOfRadio(id) == t) return id;
  return 0;
}
CComboBox* Combo(CWnd* dlg) { return static_cast<CComboBox*>(dlg->GetDlgItem(CInstProfDlg::kProfiles)); }
}  // namespace

CInstProfDlg::CInstProfDlg() : CXGDialog(host::IsLandscape() ? kLandscapeTemplate : kPortraitTemplate) {}

int CInstProfDlg::IsConnected() {
  const int t = host::InstrumentType();
  // The demonstration instrument (keyed-in observations) is connected like a total station.
  if (t == 2 || t == 3) return instrument::IsConnected();
  if (IsGnss(t)) return GetSeams().gnss->IsConnected();
  return 0;
}

void CInstProfDlg::ApplyInstrument() {
  const int t = host::InstrumentType();
  if (t == 3) instrument::SelectDemoModel();
  // Type 64 leaves the instrument bar as it is, while the command menu is set for every type.
  if (t == 2 || t == 3 || IsGnss(t)) instrumentbar::RebuildButtons(t);
  mainframe::SetCmdMenu();
}

int CInstProfDlg::Connect(int on) {
  if (on != 1) {
    // Both sides are disconnected whatever the type is, and the result is 0 because nothing is
    // connected afterwards.
    instrument::Disconnect();
    GetSeams().gnss->Disconnect();
    return 0;
  }
  const int t = host::InstrumentType();
  // Starts as success so that a type with nothing to connect, such as 64, still lets OnRightKey
  // close the dialog.
  int ok = 1;
  if (t == 3) instrument::SelectDemoModel();
  if (t == 2 || t == 3) ok = instrument::Connect();
  else if (IsGnss(t)) ok = GetSeams().gnss->Connect();
  // Runs after a failed connection as well: the bar and menu follow the chosen type, not the link.
  ApplyInstrument();
  return ok;
}

CString CInstProfDlg::SelectionNote() {
  const int t = host::InstrumentType();
  CString kind, profile, model;
  // Type 3 gives "Instrument Selected: Type=Total Station,Profile=None,Model=Demo". A type outside
  // these three branches gives an empty text, and LogSelection then writes no note.
  if (t == 2) kind = L"Total Station", profile = instrument::ProfileName(), model = instrument::ModelName();
  else if (t == 3) kind = L"Total Station", profile = L"None", model = L"Demo";
  else if (IsGnss(t)) kind = L"GNSS", profile = GetSeams().gnss->ProfileName(), model = GetSeams().gnss->ModelName();
  else return CString();
  CString note;
  note.Format(L"Instrument Selected: Type=%s,Profile=%s,Model=%s", kind.GetString(), profile.GetString(),
              model.GetString());
  return note;
}

void CInstProfDlg::LogSelection() {
  const CString note = SelectionNote();
  if (!note.IsEmpty()) GetSeams().raw->WriteNote(note);
}

BOOL CInstProfDlg::OnInitDialog() {
  SetTitle(host::Text(28680));
  SetHelpPage(L"Select_Instrument.htm");
  SetLeftKey(CString(), 594);
  SetRightKey(host::Text(28682), 0);
  CXGDialog::OnInitDialog();
  // The name box and its confirm button belong to adding a profile; OnAdd shows them.
  for (int id : {kNewName, kConfirm})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
  Refresh(0);
  return TRUE;
}

void CInstProfDlg::Refresh(int disconnectOnChange) {
  (void)disconnectOnChange;
  const int t = host::InstrumentType();
  for (int id = kTotalStation; id <= kGnssDemo; ++id) CheckDlgButton(id, BST_UNCHECKED);
  if (const int radio = RadioOfType(t)) CheckDlgButton(radio, BST_CHECKED);
  CComboBox* combo = Combo(this);
  // Stays 0 for types without profiles, which disables the list and its buttons below.
  int count = 0;
  if (combo) {
    combo->ResetContent();
    if (t == 2) {
      count = instrument::ProfileCount();
      // Each row carries its profile's index as item data; OnProfileSelected and OnDelete read
      // that index and not the row number.
      for (int k = 0; k < count; ++k)
        combo->SetItemData(combo->AddString(instrument::ProfileAt(k)), static_cast<DWORD_PTR>(k));
      if (instrument::CurrentProfile() >= 0) combo->SetCurSel(instrument::CurrentProfile());
    } else if (IsGnss(t)) {
      // The rows filled here need the profile index as item data too, since the same handlers read
      // it for GNSS types.
      GetSeams().gnss->FillProfileCombo(combo, t);
      count = combo->GetCount();
    }
  }
  const bool profiles = t == 2 || IsGnss(t);
  const int admin = host::IsAdminMode();
  auto enable = [&](int id, bool on) {
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  // Adding and deleting need admin mode and are closed to type 32, whose profiles can still be
  // chosen and configured.
  enable(kAdd, admin && profiles && t != 32);
  enable(kDelete, admin && profiles && t != 32 && count > 0);
  enable(kConfigure, profiles && count > 0);
  enable(kProfiles, profiles && count > 0);
  SetRightKey(host::Text(IsConnected() == 1 ? 28683 : 28682), 0);
  // The key is disabled for type 1 and for a total station without a profile. Types 3 and 64 need
  // no profile and keep it enabled.
  if (CButton* key = GetKey(1)) key->EnableWindow(!(t == 1 || (t == 2 && count == 0)));
}

int CInstProfDlg::AskQuestion(const CString& text) { return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

void CInstProfDlg::OnTypeRadio(int type) {
  // Both links are dropped before the type changes, because IsConnected looks only at the side of
  // the current type: a total station left open would go unnoticed once a GNSS type is set.
  if (instrument::IsConnected()) instrument::Disconnect();
  if (GetSeams().gnss->IsConnected()) GetSeams().gnss->Disconnect();
  host::SetInstrumentType(type);
  Refresh(1);
}

void CInstProfDlg::OnProfileSelected() {
  CComboBox* combo = Combo(this);
  // An empty list or no selected row ends here, before any connection is dropped.
  if (!combo || combo->GetCurSel() < 0) return;
  if (instrument::IsConnected()) instrument::Disconnect();
  if (GetSeams().gnss->IsConnected()) GetSeams().gnss->Disconnect();
  const int index = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
  const int t = host::InstrumentType();
  if (t == 2) instrument::SelectProfile(index);
  else if (IsGnss(t)) GetSeams().gnss->SelectProfile(index);
  Refresh(1);
}

void CInstProfDlg::OnAdd(int adding) {
  SetDlgItemText(kNewName, L"");
  if (CWnd* w = GetDlgItem(kProfiles)) w->ShowWindow(adding ? SW_HIDE : SW_SHOW);
  for (int id : {kNewName, kConfirm})
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(adding ? SW_SHOW : SW_HIDE);
  // While a name is typed the type buttons are disabled, so the type OnConfirm reads is still the
  // one the profile was begun for.
  for (int id : {kAdd, kDelete, kConfigure, kTotalStation, kDemo, kNone, kRover, kReference, kGnssDemo})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!adding);
  for (int k = 0; k < 2; ++k)
    if (CButton* key = GetKey(k)) key->EnableWindow(!adding);
  if (adding) {
    if (CWnd* w = GetDlgItem(kNewName)) w->SetFocus();
  } else {
    // The loops above enabled every control; Refresh disables again those that the type, the admin
    // mode or an empty list forbid.
    Refresh(1);
  }
}

void CInstProfDlg::OnConfirm() {
  CString name;
  GetDlgItemText(kNewName, name);
  // A name of blanks becomes empty here and gets the message instead of a profile.
  name.Trim();
  if (name.IsEmpty()) host::Message(GetTitle(), host::Text(28684));
  else if (host::InstrumentType() == 2) instrument::AddProfile(name);
  else if (IsGnss(host::InstrumentType())) GetSeams().gnss->AddProfile(name, host::InstrumentType());
  // Leaves the adding state after an empty name too, so another try starts from the add button.
  OnAdd(0);
}

void CInstProfDlg::OnDelete() {
  CComboBox* combo = Combo(this);
  if (!combo) return;
  // The last profile cannot be deleted: with two rows one may go, with one left only the message
  // appears.
  if (combo->GetCount() <= 1) {
    host::Message(GetTitle(), host::Text(28685));
    return;
  }
  if (!AskQuestion(host::Text(28686))) return;
  const int t = host::InstrumentType();
  if (combo->GetCurSel() >= 0) {
    const int index = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    // Type 32 is missing on purpose of the same rule as in Refresh, where its delete button is
    // disabled.
    if (t == 2) instrument::DeleteProfile(index);
    else if (t == 4 || t == 16) GetSeams().gnss->DeleteProfile(index);
  }
  Refresh(1);
}

void CInstProfDlg::OnRightKey() {
  // The key has two roles, chosen by the same test that sets its label in Refresh. After
  // disconnecting, the dialog stays open for another choice.
  if (IsConnected() == 1) {
    Connect(0);
    Refresh(1);
    return;
  }
  // Saved before the attempt, so the choice is kept even when connecting fails; the dialog then
  // stays open and no note is written.
  host::SaveSettings();
  if (Connect(1)) {
    LogSelection();
    EndDialog(IDOK);
  }
}

BOOL CInstProfDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  // Only a click on a type button counts; its other notifications go on to the switch and from
  // there to the base class.
  if (const int type = TypeOfRadio(id); type && code == BN_CLICKED) return OnTypeRadio(type), TRUE;
  switch (id) {
    case kProfiles:
      if (code == CBN_SELCHANGE) return OnProfileSelected(), TRUE;
      break;
    case kAdd: return OnAdd(1), TRUE;
    case kConfirm: return OnConfirm(), TRUE;
    case kDelete: return OnDelete(), TRUE;
    case kConfigure:
      if (host::InstrumentType() == 2) {
        instrument::ShowConfiguration();
      } else if (IsGnss(host::InstrumentType())) {
        // The configuration connects the receiver itself; connected there, the choice is made.
        if (GetSeams().gnss->IsConnected()) GetSeams().gnss->Disconnect();
        GetSeams().gnss->ShowConfigurationMenu();
        // Closes through OnOK and not the right key, which would find the receiver connected and
        // disconnect it.
        if (GetSeams().gnss->IsConnected() == 1) return OnOK(), TRUE;
      }
      Refresh(0);
      return TRUE;
    default: break;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CInstProfDlg::OnOK() {
  host::SaveSettings();
  // Does not connect anything itself; it only brings the bar and menu in line with the chosen type
  // before the note is written.
  ApplyInstrument();
  LogSelection();
  EndDialog(IDOK);
}

// The right key connects or disconnects.
void CInstProfDlg::OnCancel() { OnRightKey(); }
