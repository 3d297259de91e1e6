/*
 * Lets the user pick the job's coordinate system and geoid, and holds those two values while the
 * program runs. Opening copies the job's values, or the program defaults if both are empty, into
 * the members. FillLists fills the lists from the members and writes back what the lists really
 * selected; a change of group or system runs it again. OK puts the members into the job and passes
 * them to the raw record writer after the converter has loaded them, while the Default key saves
 * them as program defaults and leaves the job alone.
 */
#include "app/gnssui/GeoSelectDlg.h"

#include <cstring>

#include "app/gnssui/GPSPosition.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/system/SeamInstalls.h"

namespace {

constexpr UINT IDD_GEOSELECT = 2790;
constexpr UINT IDD_GEOSELECT_PORTRAIT = 2791;
constexpr UINT IDS_TITLE = 27222;
constexpr UINT IDS_DEFAULTS_KEY = 27223;
constexpr UINT IDS_ASK_SOUTH = 27224;
constexpr UINT IDS_ASK_NORTH = 27225;
constexpr UINT IDS_LOAD_FAILED_NOTICE = 27226;
constexpr UINT IDS_DEFAULTS_KEPT = 27228;

CString g_jobKey, g_jobGeoid;
CGeoSelectDlg::RawRecordWriter g_raw;
const bool rawWriterDeclared = tw::DeclareSeams({"gnssui::CGeoSelectDlg::RawRecordWriter"});

CString Text(UINT id) {
  CString t;
  // A text that cannot be loaded shows its number, such as "(text 27222)", so the gap can be seen
  // on the screen.
  if (!t.LoadString(id)) t.Format(L"(text %u)", id);
  return t;
}

void CopyAnsi(const CString& text, char (&out)[101]) { CSurveyUtility::WideToAnsi(text, out); }

UINT TemplateId() {
  // The test is strict, so a square screen gets the landscape template.
  return GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN) ? IDD_GEOSELECT_PORTRAIT : IDD_GEOSELECT;
}

CString Selected(CComboEx& combo) {
  CString t;
  if (combo.GetCurSel() >= 0) combo.GetLBText(combo.GetCurSel(), t);
  return t;
}

// The key of the system selected in the list: the list shows code and name, its item data is the
// system's entry in the group.
CString SelectedKey(CComboEx& systems, int groupIndex) {
  // Stays empty when no system is selected; the converter is not asked then.
  CString key;
  if (systems.GetCurSel() >= 0)
    TheConverter().GetSystemKey(groupIndex, static_cast<int>(systems.GetItemData(systems.GetCurSel())), key, nullptr);
  return key;
}

int GroupIndex(CComboEx& groups) {
  // The item data, not the place in the list, is the converter's group index; -1 stands for no
  // selection.
  return groups.GetCurSel() >= 0 ? static_cast<int>(groups.GetItemData(groups.GetCurSel())) : -1;
}

}  // namespace

void SetJobCoordSystem(const CString& key) { g_jobKey = key; }
CString GetJobCoordSystem() { return g_jobKey; }
void SetJobGeoidName(const CString& name) { g_jobGeoid = name; }
CString GetJobGeoidName() { return g_jobGeoid; }

void CGeoSelectDlg::SetRawRecordWriter(RawRecordWriter writer) {
  // The coordinate-system function alone decides whether the seam counts as installed. It must be
  // tested before the move below takes the writer's contents.
  tw::MarkSeam("gnssui::CGeoSelectDlg::RawRecordWriter", writer.writeCoordSystem ? &g_raw : nullptr);
  g_raw = std::move(writer);
}

CGeoSelectDlg::CGeoSelectDlg(CWnd* parent) : CXGDialog(TemplateId(), parent) {}
CGeoSelectDlg::~CGeoSelectDlg() = default;

INT_PTR CGeoSelectDlg::DoModal(int mode) {
  // Must be set before the base call, because OnInitDialog reads it while that call runs.
  m_nMode = mode;
  return CXGDialog::DoModal();
}

int CGeoSelectDlg::AskQuestion(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(text);
}

void CGeoSelectDlg::ShowNotice(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowNotice(text);
}

BOOL CGeoSelectDlg::OnInitDialog() {
  SetTitle(Text(IDS_TITLE));
  SetHelpPage(L"Coordinate_System.htm");
  // OK, Default (keeps the choice for new jobs) and Cancel (leaves the job's system as it was).
  SetKeyLayout(3);
  SetMiddleKey(Text(IDS_DEFAULTS_KEY), -1);
  if (m_nMode == 1) ShowNotice(Text(IDS_LOAD_FAILED_NOTICE));
  CXGDialog::OnInitDialog();
  m_groups.SubclassDlgItem(kGroupList, this);
  m_systems.SubclassDlgItem(kSystemList, this);
  m_geoids.SubclassDlgItem(kGeoidList, this);

  CGPSPosition& conv = TheConverter();
  // A failure here ends the dialog as a cancel before any list is filled, so the job's values stay
  // as they were.
  if (!conv.SetMappingDirectory(GetTitle())) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  CString key = GetJobCoordSystem(), geoid = GetJobGeoidName();
  // The defaults apply only when both values are empty. A job with a key but no geoid keeps its
  // key, and FillLists picks the first geoid.
  if (key.IsEmpty() && geoid.IsEmpty()) {
    if (CLindquayApp* app = GetLindquayApp()) {
      key = app->Settings().datumHorz;
      geoid = app->Settings().datumVert;
    }
  }
  BeginWaitCursor();
  CopyAnsi(key, m_szKey);
  m_strGeoid = geoid;
  CString group;
  // The job stores no group, so it is looked up from the key.
  conv.GetSystemGroup(m_szKey, &group, 0);
  CopyAnsi(group, m_szGroup);
  FillLists();
  EndWaitCursor();
  return TRUE;
}

void CGeoSelectDlg::FillLists() {
  CGPSPosition& conv = TheConverter();
  CString group = CSurveyUtility::AnsiToCString(m_szGroup);
  conv.FillGroupCombo(&m_groups, group.IsEmpty() ? nullptr : group.GetString(), 1);
  // The list has the last word: if it did not select the wanted group, the member takes the text
  // it did select.
  if (group.IsEmpty() || Selected(m_groups) != group) CopyAnsi(Selected(m_groups), m_szGroup);
  const int groupIndex = GroupIndex(m_groups);
  conv.FillSystemCombo(&m_systems, groupIndex, m_szKey);
  // Read back for the same reason: after a change of group the old key may not be in the new list,
  // and the member must match what is shown.
  CopyAnsi(SelectedKey(m_systems, groupIndex), m_szKey);
  m_strDescription = conv.GetSystemDescription(m_szKey);
  SetDlgItemText(kDescription, m_strDescription);

  conv.FillGeoidCombo(&m_geoids, m_strGeoid);
  if (m_strGeoid.IsEmpty() || m_geoids.GetCurSel() < 0) {
    m_geoids.SetCurSel(0);
    m_strGeoid = Selected(m_geoids);
  }

  // A south-oriented projection wants the map turned by 180 degrees, any other by none.
  int south = 0;
  // The key read here is dropped; the call is made for the south flag, which stays 0 when no
  // system is selected.
  if (m_systems.GetCurSel() >= 0) {
    CString k;
    conv.GetSystemKey(groupIndex, static_cast<int>(m_systems.GetItemData(m_systems.GetCurSel())), k, &south);
  }
  const double wanted = south ? 180.0 : 0.0;
  CLindquayApp* app = GetLindquayApp();
  // Asks only when the setting differs: a south system with the setting at 0 asks for 180, and at
  // 180 asks nothing. After a "no" the setting still differs, so the next FillLists asks again.
  if (app && app->Settings().coordinatesOriented != wanted &&
      AskQuestion(Text(south ? IDS_ASK_SOUTH : IDS_ASK_NORTH)) == 1) {
    // Saved at once and apart from the dialog's choice, so a later Cancel does not turn the map
    // back.
    app->SetCoordinatesOriented(wanted);
    app->SaveSettings();
  }
}

void CGeoSelectDlg::KeepAsDefaults() {
  if (CLindquayApp* app = GetLindquayApp()) {
    app->Settings().datumHorz = CSurveyUtility::AnsiToCString(m_szKey);
    app->Settings().datumVert = m_strGeoid;
    app->SaveSettings();
  }
  ShowNotice(Text(IDS_DEFAULTS_KEPT));
}

BOOL CGeoSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  const UINT code = HIWORD(static_cast<DWORD>(wParam));
  if (code == CBN_SELCHANGE && id == kGroupList) {
    CopyAnsi(Selected(m_groups), m_szGroup);
    BeginWaitCursor();
    FillLists();
    EndWaitCursor();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kSystemList) {
    // The key is stored first because FillLists passes it to the system list as the entry to
    // select.
    CopyAnsi(SelectedKey(m_systems, GroupIndex(m_groups)), m_szKey);
    FillLists();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kGeoidList) {
    m_strGeoid = Selected(m_geoids);
    return TRUE;
  }
  if (id == kMiddleKey) {
    KeepAsDefaults();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CGeoSelectDlg::OnOK() {
  const CString group = CSurveyUtility::AnsiToCString(m_szGroup);
  const CString key = CSurveyUtility::AnsiToCString(m_szKey);
  // The old values are kept because the choice has to be in the job before LoadJobSystem, which is
  // given no key itself.
  const CString oldKey = GetJobCoordSystem(), oldGeoid = GetJobGeoidName();
  SetJobCoordSystem(key);
  SetJobGeoidName(m_strGeoid);
  CGPSPosition& conv = TheConverter();
  if (!conv.LoadJobSystem(0)) {
    // Nothing is recorded for a choice the converter cannot use; the surveyor sees why.
    SetJobCoordSystem(oldKey);
    SetJobGeoidName(oldGeoid);
    ShowNotice(conv.GetLastError());
    // Returning without the base OnOK keeps the dialog open for another choice.
    return;
  }
  if (g_raw.writeCoordSystem) g_raw.writeCoordSystem(group, key);
  if (g_raw.writeVertTransform) g_raw.writeVertTransform(0, m_strGeoid);
  CXGDialog::OnOK();
}

void CGeoSelectDlg::OnCancel() { CXGDialog::OnCancel(); }
