/*
 * Lets the user edit the EDM, tolerance and search settings of a total station, and runs the menus
 * that open these pages or switch instrument functions directly. A typed value is parsed when its
 * field loses the focus and handed to the T2 object; the EDM and search pages then refill from the
 * current profile, so the screen shows what was kept. The search page edits a shared working
 * record that is copied from the profile on each fill and sent back on each store. Once the pages
 * have closed, the menu functions call StoreCurrentProfile.
 */
#include "app/totalstation/T2Pages.h"

#include <cmath>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2UiText.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Tools.h"
#include "platform/framework/values/NullValue.h"

namespace {

// The unit code given to the formatter and the parser, so that every distance handled here is in
// metres and only the text is in the job's unit.
constexpr int kMetre = 1;
constexpr UINT kUnreadable = 25062;

constexpr auto Text = &T2UiText;

// Null when there is no application object; the helpers below then show and read plain numbers
// without unit conversion.
CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}

// Metres shown in the job's length unit.
CString JobDistance(double metres, int decimals) {
  if (CSurveyUtility* u = Units()) return u->FormatDistance(metres, kMetre, 0, decimals);
  CString s;
  s.Format(decimals < 0 ? L"%.3f" : L"%.*f", decimals < 0 ? 3 : decimals, metres);
  return s;
}

// A distance typed in the job's unit, in metres; false (the parser has said why) when unreadable.
bool ReadJobDistance(const CString& text, double* metres) {
  // Without the unit helper the text is read as a plain number and taken to be metres already.
  CSurveyUtility* u = Units();
  if (!u) return t2tools::ReadPlainNumber(text.str(), metres);
  const double v = u->ParseDistance(text, 0, kMetre);
  // The parser marks failure with kNullValue; infinities and NaN are refused as well. The caller's
  // variable is left untouched in both cases.
  if (v == kNullValue || !std::isfinite(v)) return false;
  *metres = v;
  return true;
}

CString ShowAngle(double degrees) {
  if (CSurveyUtility* u = Units()) return u->FormatAngle(degrees);
  CString s;
  s.Format(L"%.4f", degrees);
  return s;
}

// Works like ReadJobDistance, but in degrees: on a failed parse the caller's value stays as it
// was, which the search page relies on to keep the old angle.
bool ReadAngle(const CString& text, double* degrees) {
  CSurveyUtility* u = Units();
  if (!u) return t2tools::ReadPlainNumber(text.str(), degrees);
  const double v = u->ParseAngle(text);
  if (v == kNullValue || !std::isfinite(v)) return false;
  *degrees = v;
  return true;
}

// A plain number typed into a field; unreadable text is refused with the reason.
bool ReadNumber(const CString& text, double* value) {
  // For values that have no job unit, such as prism offsets, the timeout and the angle tolerances.
  // Unlike the unit parsers, ReadPlainNumber leaves the message to this function.
  if (t2tools::ReadPlainNumber(text.str(), value)) return true;
  ShellShowMessage(Text(35500, L"Total station"), Text(kUnreadable, L"The value could not be read."));
  return false;
}

void Show(CWnd* dlg, int id, bool shown) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}
void Enable(CWnd* dlg, int id, bool enabled) {
  if (CWnd* w = dlg->GetDlgItem(id)) w->EnableWindow(enabled ? TRUE : FALSE);
}
// Ids without a control are passed over, but the cast is unchecked, so each id given must belong
// to an edit control.
void Limit(CWnd* dlg, std::initializer_list<int> ids) {
  for (int id : ids)
    if (CEdit* e = static_cast<CEdit*>(dlg->GetDlgItem(id))) e->LimitText(256);
}
CString FieldText(CWnd* dlg, int id) {
  CString t;
  dlg->GetDlgItemText(id, t);
  return t;
}
void SetNumber(CWnd* dlg, int id, const wchar_t* pattern, double value) {
  CString t;
  t.Format(pattern, value);
  dlg->SetDlgItemText(id, t);
}

// The settings pages call this before the base OnInitDialog, so the title, key layout, help page
// and right key are already set when the base class runs.
void PageKeys(CXGDialog& dlg, UINT title, const wchar_t* fallback, const wchar_t* help) {
  dlg.SetTitle(Text(title, fallback));
  dlg.SetKeyLayout(2);
  dlg.SetHelpPage(help);
  dlg.SetRightKey(dlg.GetAltRightKeyText(), 595);
}

}  // namespace

// --- EDM settings ------------------------------------------------------------------------------

CT2CfgEDMDlg::CT2CfgEDMDlg(T2& t2, int landscape, CWnd* parent)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_t2(t2) {}

// Both combo boxes must be attached before Fill, which empties and refills them through their
// members.
BOOL CT2CfgEDMDlg::OnInitDialog() {
  PageKeys(*this, 25471, L"EDM settings", L"edm_settings.htm");
  CXGDialog::OnInitDialog();
  m_edm.SubclassDlgItem(kEdmCombo, this);
  m_guide.SubclassDlgItem(kGuideCombo, this);
  Limit(this, {kPrismFS, kPrismBS, kPrismRL, kTimeOut, kDistMin, kDistMax, kStdDev});
  Fill();
  return TRUE;
}

// Rebuilds the whole page from the model and the current profile. The handlers call it after a
// change, so a value that was refused or adjusted is replaced on screen by the one in the profile.
void CT2CfgEDMDlg::Fill() {
  const T2Model m = m_t2.ModelCopy();
  const structProfileT2 p = m_t2.CurrentProfile();
  // The profile holds offsets in metres and the page shows millimetres: 0.0344 appears as 34.4.
  // LeaveField divides by 1000 on the way back.
  SetNumber(this, kPrismFS, L"%.1f", p.prismOffsetFS * 1000.0);
  SetNumber(this, kPrismBS, L"%.1f", p.prismOffsetBS * 1000.0);
  SetNumber(this, kPrismRL, L"%.1f", p.prismOffsetRL * 1000.0);
  // A model without a prism constant of its own has nothing to apply, so the box is shown cleared
  // and disabled whatever the profile says; the profile's flag is not changed here.
  const bool apply = m.instrumentPrismConstant != 0;
  CheckDlgButton(kApply, apply && p.prismOffsetApply ? BST_CHECKED : BST_UNCHECKED);
  Enable(this, kApply, apply);

  m_edm.ResetContent();
  m_edm.EnableWindow(TRUE);
  // Modes are numbered from 0 and the list ends at the first empty name, or after ten. The number
  // is kept as item data and is what the selection handler passes to SetEdmMode.
  for (int i = 0; i < 10; ++i) {
    const std::wstring name = t2models::EdmModeName(m, i);
    if (name.empty()) break;
    ComboAddItem(&m_edm, CString(name.c_str()), static_cast<unsigned long>(i));
  }
  // With no modes the list gets a single placeholder and is disabled, which is why it is enabled
  // again at the start of each fill.
  if (m_edm.GetCount() == 0) {
    ComboAddItem(&m_edm, Text(25472, L"No EDM modes"), 0);
    m_edm.EnableWindow(FALSE);
  }
  m_edm.SelectByData(static_cast<unsigned long>(p.edmMode), 1);

  const bool guide = t2models::HasGuideLight(m);
  Show(this, kGuideLabel, guide);
  m_guide.ShowWindow(guide ? SW_SHOW : SW_HIDE);
  if (guide) {
    m_guide.ResetContent();
    const UINT names[3] = {25473, 25474, 25475};
    const wchar_t* fallback[3] = {L"Low", L"Medium", L"High"};
    // A level is listed only if the instrument accepts it, so merely filling the page sends up to
    // three level commands.
    for (int level = 1; level <= 3; ++level)
      if (m_t2.SetGuideLightLevel(level) == 1)
        ComboAddItem(&m_guide, Text(names[level - 1], fallback[level - 1]), static_cast<unsigned long>(level));
    // Probing changed the level: put the saved one back (a level the model lacks stays changed).
    m_t2.SetGuideLightLevel(p.eglLevel);
    // The profile is read anew because p was copied before the probing and may no longer match the
    // level now in force.
    m_guide.SelectByData(static_cast<unsigned long>(m_t2.CurrentProfile().eglLevel), 1);
  }

  // A negative timeout stands for the model's default: that default is displayed, the field is
  // locked and the box is ticked.
  if (p.edmTimeOut < 0) {
    Enable(this, kTimeOut, false);
    SetNumber(this, kTimeOut, L"%.0f", t2models::DefaultEdmTimeout(m));
    CheckDlgButton(kDefaultTimeOut, BST_CHECKED);
  } else {
    Enable(this, kTimeOut, true);
    SetNumber(this, kTimeOut, L"%.0f", p.edmTimeOut);
    CheckDlgButton(kDefaultTimeOut, BST_UNCHECKED);
  }
  SetDlgItemText(kDistMin, JobDistance(p.edmDistMin, 0));
  SetDlgItemText(kDistMax, JobDistance(p.edmDistMax, 0));
  // The standard deviation belongs to a single model code; for the others its field is emptied,
  // disabled and hidden together with its labels.
  const bool stdDev = m.code == 0x80001;
  SetDlgItemText(kStdDev, stdDev ? JobDistance(p.edmDistStdDev, -1) : CString());
  Enable(this, kStdDev, stdDev);
  for (int id : {kStdDev, kStdDevLabel1, kStdDevLabel2}) Show(this, id, stdDev);
}

// Converts by field: prism offsets from millimetres to metres, distances from the job's unit to
// metres. The refill at the end also follows unreadable text, which puts the stored value back.
// Ids not handled here return without a refill.
void CT2CfgEDMDlg::LeaveField(int id) {
  const CString text = FieldText(this, id);
  double v = 0;
  switch (id) {
    case kPrismFS:
    case kPrismBS:
    case kPrismRL:
      if (ReadNumber(text, &v)) m_t2.SetPrismOffset(v / 1000.0, id == kPrismFS ? 1 : id == kPrismBS ? 2 : 3);
      break;
    case kTimeOut:
      if (ReadNumber(text, &v)) {
        structProfileT2 p = m_t2.CurrentProfile();
        // The value is clamped to -1 through 86400 and its fraction dropped: 90.7 is stored as 90,
        // and -5 becomes -1, which the page treats as the default timeout.
        p.edmTimeOut = static_cast<int32_t>(std::fmax(-1.0, std::fmin(v, 86400.0)));
        m_t2.SetCurrentProfile(p);
      }
      break;
    case kDistMin:
    case kDistMax:
    case kStdDev:
      // The second argument picks the limit: 1 to 3 on this page, 4 to 6 on the tolerance page.
      if (ReadJobDistance(text, &v)) m_t2.SetTolerance(v, id == kDistMin ? 1 : id == kDistMax ? 2 : 3);
      break;
    default: return;
  }
  Fill();
}

BOOL CT2CfgEDMDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == kEdmCombo) {
    m_t2.SetEdmMode(static_cast<int>(ComboGetSelData(&m_edm)));
    Fill();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kGuideCombo) {
    m_t2.SetGuideLightLevel(static_cast<int>(ComboGetSelData(&m_guide)));
    Fill();
    return TRUE;
  }
  if (code == EN_KILLFOCUS) {
    LeaveField(id);
    return TRUE;
  }
  if (code == BN_CLICKED && id == kDefaultTimeOut) {
    structProfileT2 p = m_t2.CurrentProfile();
    // Ticking stores -1. Clearing the box stores the model's default as an ordinary number, so the
    // field unlocks with that figure as its starting point.
    p.edmTimeOut =
        IsDlgButtonChecked(kDefaultTimeOut) == BST_CHECKED ? -1 : t2models::DefaultEdmTimeout(m_t2.ModelCopy());
    m_t2.SetCurrentProfile(p);
    Fill();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kApply) {
    structProfileT2 p = m_t2.CurrentProfile();
    // No refill is needed, since the box already shows the new state and no other field depends on
    // it.
    p.prismOffsetApply = IsDlgButtonChecked(kApply) == BST_CHECKED ? 1 : 0;
    m_t2.SetCurrentProfile(p);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- measurement tolerances ----------------------------------------------------------------------

CT2CfgToleranceDlg::CT2CfgToleranceDlg(T2& t2, CWnd* parent) : CXGDialog(kTemplate, parent), m_t2(t2) {}

BOOL CT2CfgToleranceDlg::OnInitDialog() {
  PageKeys(*this, 25626, L"Measurement tolerances", L"measurement_tolerance.htm");
  CXGDialog::OnInitDialog();
  Limit(this, {kHorz, kVert, kDistance});
  const structProfileT2& p = m_t2.CurrentProfile();
  SetNumber(this, kHorz, L"%.1f", p.toleranceHorzAngle);
  SetNumber(this, kVert, L"%.1f", p.toleranceVertAngle);
  SetDlgItemText(kDistance, JobDistance(p.toleranceDistance, -1));
  return TRUE;
}

// A stored value is kept (and shown again) when the text does not read.
void CT2CfgToleranceDlg::LeaveField(int id) {
  double v = 0;
  const CString text = FieldText(this, id);
  const structProfileT2& p = m_t2.CurrentProfile();
  if (id == kHorz || id == kVert) {
    // Accepted text stays exactly as typed, as this page has no refill; only a failed read
    // rewrites the field. The two angles are read as plain numbers and do not go through the angle
    // parser.
    if (ReadNumber(text, &v)) m_t2.SetTolerance(v, id == kHorz ? 4 : 5);
    else SetNumber(this, id, L"%.1f", id == kHorz ? p.toleranceHorzAngle : p.toleranceVertAngle);
  } else if (id == kDistance) {
    if (ReadJobDistance(text, &v)) m_t2.SetTolerance(v, 6);
    else SetDlgItemText(kDistance, JobDistance(p.toleranceDistance, -1));
  }
}

BOOL CT2CfgToleranceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == EN_KILLFOCUS) {
    LeaveField(LOWORD(wParam));
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- search settings -----------------------------------------------------------------------------

namespace {
// The modes in list order with their texts.
struct SearchModeText {
  // This value is kept as item data in the list and stored in the search record, so the list
  // position never matters.
  int mode;
  UINT text;
  const wchar_t* fallback;
};
// Entries are added in table order, not by value: 0x1000 comes before 0x800. Fill leaves out those
// the model does not support.
constexpr SearchModeText kSearchModes[] = {
    {0x4, 25588, L"Lock only"},        {0x8, 25589, L"Spiral"},         {0x10, 25590, L"Window"},
    {0x20, 25591, L"Window, centred"}, {0x40, 25592, L"Horizontal"},    {0x80, 25593, L"Vertical"},
    {0x100, 25594, L"Window search"},  {0x200, 25595, L"Range search"}, {0x400, 25596, L"Remote search"},
    {0x1000, 25611, L"Quick search"},  {0x800, 25610, L"Wide search"}};

// The working record, shared by every opening of the page and refreshed from the profile.
T2SearchRecord& WorkingSearch() {
  // Created on first use and kept until the program ends. Every fill overwrites it, so edits that
  // were not stored do not survive a reopening of the page.
  static T2SearchRecord record;
  return record;
}
}  // namespace

CT2CfgSearchDlg::CT2CfgSearchDlg(T2& t2, int landscape, CWnd* parent)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_t2(t2) {}

BOOL CT2CfgSearchDlg::OnInitDialog() {
  PageKeys(*this, 25585, L"Search settings", L"search_settings.htm");
  CXGDialog::OnInitDialog();
  const CString measure = Text(25586, L"Measure");
  m_window.Initialize(this, kWindowButton, 0, measure);
  m_center.Initialize(this, kCenterButton, 0, measure);
  m_mode.SubclassDlgItem(kMode, this);
  Limit(this, {kRangeHorz, kRangeVert, kCenterHorz, kCenterVert});
  Fill();
  return TRUE;
}

// The working record is replaced by the profile's first, so a change must go through Store;
// calling Fill alone would discard it.
void CT2CfgSearchDlg::Fill() {
  T2SearchRecord& w = WorkingSearch();
  w = m_t2.CurrentProfile().search;
  const T2Model m = m_t2.ModelCopy();
  m_mode.ResetContent();
  m_mode.EnableWindow(TRUE);
  for (const SearchModeText& s : kSearchModes)
    if (t2models::IsSearchModeSupported(m, s.mode))
      ComboAddItem(&m_mode, Text(s.text, s.fallback), static_cast<unsigned long>(s.mode));
  // With no supported mode, the record's mode is set to 0 to match the placeholder's item data, so
  // the loop below selects the placeholder again. The profile itself changes only at the next
  // Store.
  if (m_mode.GetCount() == 0) {
    ComboAddItem(&m_mode, Text(25597, L"No search"), 0);
    m_mode.SetCurSel(0);
    m_mode.EnableWindow(FALSE);
    w.mode = 0;
  }
  // If the profile holds a mode the model does not support, nothing in the list matches and it
  // stays without a selection.
  m_mode.SetCurSel(-1);
  for (int i = 0; i < m_mode.GetCount(); ++i)
    if (static_cast<int>(m_mode.GetItemData(i)) == w.mode) m_mode.SetCurSel(i);
  SetDlgItemText(kRangeHorz, ShowAngle(w.rangeHorz));
  SetDlgItemText(kRangeVert, ShowAngle(w.rangeVert));
  SetDlgItemText(kCenterHorz, ShowAngle(w.centerHorz));
  SetDlgItemText(kCenterVert, ShowAngle(w.centerVert));
  // Four modes use a range, but only two of them a centre as well. Mode 0x20, for example, enables
  // the range fields and the window button while the centre fields and their button stay disabled.
  const bool range = w.mode == 0x10 || w.mode == 0x20 || w.mode == 0x100 || w.mode == 0x200;
  const bool centre = w.mode == 0x10 || w.mode == 0x100;
  for (int id : {kRangeHorz, kRangeVert, kWindowButton}) Enable(this, id, range);
  for (int id : {kCenterHorz, kCenterVert, kCenterButton}) Enable(this, id, centre);
  CheckDlgButton(kAuto, w.autoSearch ? BST_CHECKED : BST_UNCHECKED);
  Enable(this, kAuto, w.mode != 0);
}

// Sends the record and reads it back, so the page shows the values that were actually kept.
void CT2CfgSearchDlg::Store() {
  m_t2.SetSearchParameters(WorkingSearch());
  Fill();
}

int CT2CfgSearchDlg::AskOk(UINT textId) {
  CPrompt prompt(Text(25599, L"Search window"), this);
  return prompt.Prompt(Text(textId, L"Point the telescope and confirm.")) != 0 ? 1 : 0;
}

// The current pointing; a failed reading says so.
bool CT2CfgSearchDlg::Point(double* hz, double* zenith) {
  TSObservation obs{};
  // A successful call is not enough: both angles must be set too. The outputs are written only
  // then, so callers can stop at once on false.
  if (m_t2.Measure(obs, 2) == 1 && obs.HorizAngle != kT2Unset && obs.Zenith != kT2Unset) {
    *hz = obs.HorizAngle;
    *zenith = obs.Zenith;
    return true;
  }
  ShellShowMessage(Text(25599, L"Search window"), Text(25602, L"The angles could not be read."));
  return false;
}

// Takes two pointings, each confirmed beforehand, and derives both ranges and the centre from
// them. The working record is not touched until both have succeeded.
void CT2CfgSearchDlg::MeasureWindow() {
  double aHz = 0, aV = 0, bHz = 0, bV = 0;
  if (AskOk(25598) != 1 || !Point(&aHz, &aV)) return;
  // A cancelled second prompt ends the measurement: nothing changes.
  if (AskOk(25600) != 1 || !Point(&bHz, &bV)) return;
  const t2tools::SearchWindowValues v = t2tools::SearchWindowFromCorners(aHz, aV, bHz, bV);
  T2SearchRecord& w = WorkingSearch();
  w.rangeHorz = v.rangeHorz;
  w.rangeVert = v.rangeVert;
  w.centerHorz = v.centerHorz;
  w.centerVert = v.centerVert;
  Store();
}

// One confirmed pointing becomes the new centre; the ranges keep their values.
void CT2CfgSearchDlg::MeasureCenter() {
  double hz = 0, v = 0;
  if (AskOk(25606) != 1 || !Point(&hz, &v)) return;
  T2SearchRecord& w = WorkingSearch();
  w.centerHorz = hz;
  w.centerVert = v;
  Store();
}

BOOL CT2CfgSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // A reference to the shared record, so assignments below change exactly what Store sends.
  T2SearchRecord& w = WorkingSearch();
  if (code == CBN_SELCHANGE && id == kMode) {
    w.mode = static_cast<int32_t>(ComboGetSelData(&m_mode));
    Store();
    return TRUE;
  }
  if (code == EN_KILLFOCUS) {
    // Picks the record's angle for the field that lost the focus; other ids give null and are
    // consumed without a store.
    double* target = id == kRangeHorz    ? &w.rangeHorz
                     : id == kRangeVert  ? &w.rangeVert
                     : id == kCenterHorz ? &w.centerHorz
                     : id == kCenterVert ? &w.centerVert
                                         : nullptr;
    double v = 0;
    // Unreadable text leaves the old angle in the record, and the store that follows then puts it
    // back on the screen.
    if (target && ReadAngle(FieldText(this, id), &v)) *target = v;
    if (target) Store();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case kAuto:
        w.autoSearch = IsDlgButtonChecked(kAuto) == BST_CHECKED ? 1 : 0;
        Store();
        return TRUE;
      case kWindowButton: MeasureWindow(); return TRUE;
      case kCenterButton: MeasureCenter(); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- instrument settings menu --------------------------------------------------------------------

CString InstrumentInfoText(T2& t2) {
  // All five strings must exist before the call, because their addresses are passed as output
  // slots.
  std::vector<std::wstring> texts(5);
  t2.ReadInstrumentInfo(&texts[0], &texts[1], &texts[2], &texts[3], &texts[4]);
  return CString(t2tools::AlignedInfoText(texts).c_str());
}

namespace {
// An empty std::function throws when called, so a callback that was not supplied is skipped.
void Call(const std::function<void()>& f) {
  if (f) f();
}
}  // namespace

// Carries out one choice, identified by the item's value rather than its menu position. In the
// paired switches the lower value passes 0 and the higher passes 1: 8 and 9 for the guide light, 6
// and 7 for the laser pointer. Unknown values do nothing.
void RunInstrumentSetting(T2& t2, int value, const T2SettingsMenuSeams& seams, int landscape) {
  // Used after the three settings pages, however they were closed, because their edits reach the
  // current profile while the page is still open.
  auto storeAndSave = [&] {
    t2.StoreCurrentProfile();
    Call(seams.saveSettings);
  };
  switch (value) {
    case 8: t2.SetGuideLight(0); break;
    case 9: t2.SetGuideLight(1); break;
    case 6: t2.SetLaserPointer(0); break;
    case 7: t2.SetLaserPointer(1); break;
    case 1: t2.SetAtr(0); break;
    case 2: t2.SetAtr(1); break;
    case 11: t2.SetFollow(0); break;
    case 12: t2.SetFollow(1); break;
    case 14: {
      MapUpdateGuard guard;
      Call(seams.levelDialog);
      break;
    }
    case 0: {
      MapUpdateGuard guard;
      CT2SetAngleDlg dlg(t2);
      dlg.DoModal();
      break;
    }
    case 10: {
      MapUpdateGuard guard;
      CT2JoystickDlg dlg(t2);
      dlg.DoModal();
      break;
    }
    case 13: {
      const CString text = InstrumentInfoText(t2);
      // This callback takes arguments, so it cannot go through Call and needs its own check for
      // being empty.
      if (seams.showText) seams.showText(Text(25691, L"Instrument information"), text);
      break;
    }
    // The inner block destroys the page and the guard before the profile is stored; the tolerance
    // and search cases follow the same order.
    case 15: {
      {
        MapUpdateGuard guard;
        CT2CfgEDMDlg page(t2, landscape);
        page.DoModal();
      }
      storeAndSave();
      break;
    }
    case 16: {
      {
        MapUpdateGuard guard;
        CT2CfgToleranceDlg page(t2);
        page.DoModal();
      }
      storeAndSave();
      break;
    }
    case 5: {
      {
        MapUpdateGuard guard;
        CT2CfgSearchDlg page(t2, landscape);
        page.DoModal();
      }
      storeAndSave();
      break;
    }
    case 17: {
      MapUpdateGuard guard;
      Call(seams.foifSettings);
      break;
    }
    case 3: t2.Disconnect(); break;
    default: break;
  }
}

// Builds the menu anew on each round and returns to it after each page, so several pages can be
// visited in one go. The profile is stored once, on leaving, even if nothing was opened.
void RunConfigurationMenu(T2& t2, int landscape) {
  enum { kMakePage, kEdmPage, kSearchPage };
  for (;;) {
    CMenu1Dlg menu;
    menu.SetTitle(Text(35001, L"Total station configuration"));
    menu.SetHelpPage(L"Total_Station_Configuration.htm");
    menu.SetRightKey(menu.GetAltRightKeyText2(), -1);
    menu.AddItem(Text(35003, L"Make, model and ports"), kMakePage, 2960);
    menu.AddItem(Text(35004, L"EDM settings"), kEdmPage, 2999);
    menu.AddItem(Text(35006, L"Search settings"), kSearchPage, 2995);
    // Any result other than a selection ends the loop; this is the only way out.
    if (menu.DoModal(0) != kMenuItemSelected) break;
    // Created after the menu has closed, the guard covers just the chosen page and is released
    // before the menu opens again.
    MapUpdateGuard guard;
    switch (menu.GetSelectedItem()) {
      case kMakePage: {
        CT2CfgMakeDlg page(t2, landscape);
        page.DoModal();
        break;
      }
      case kEdmPage: {
        CT2CfgEDMDlg page(t2, landscape);
        page.DoModal();
        break;
      }
      case kSearchPage: {
        CT2CfgSearchDlg page(t2, landscape);
        page.DoModal();
        break;
      }
      default: break;
    }
  }
  t2.StoreCurrentProfile();
}

void RunInstrumentSettingsMenu(T2& t2, const T2SettingsMenuSeams& seams, int landscape) {
  // Without a connection there is nothing to switch: the link is closed and the profiles callback
  // runs in place of the menu.
  if (t2.IsConnected() != 1) {
    t2.Disconnect();
    Call(seams.instrumentProfiles);
    return;
  }
  // The switch states are read once, before the menu opens, so the items reflect the instrument at
  // that moment.
  t2tools::SettingsState state;
  state.guideLightOn = t2.GuideLightOn();
  state.laserOn = t2.LaserOn();
  state.atrOn = t2.AtrOn();
  state.followOn = t2.Follow();
  CMenu1Dlg menu;
  menu.SetTitle(Text(25677, L"Instrument settings"));
  menu.SetHelpPage(L"Instrument_Settings.htm");
  for (const t2tools::SettingsMenuItem& item : t2tools::SettingsMenuItems(t2.ModelCopy(), state))
    menu.AddItem(Text(static_cast<UINT>(item.textId), L""), item.value, item.icon);
  // Runs a single choice and returns; unlike the configuration menu, this one does not reopen.
  if (menu.DoModal(1) == kMenuItemSelected) RunInstrumentSetting(t2, menu.GetSelectedItem(), seams, landscape);
}
