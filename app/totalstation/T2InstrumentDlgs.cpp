// The FOIF settings page, the point scan and the EDM-mode menu they share with the tool bar.
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Bar.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Pages.h"
#include "app/totalstation/T2Texts.h"
#include "app/totalstation/T2UiText.h"
#include "platform/framework/values/NullValue.h"

namespace {

constexpr auto Text = &T2UiText;
constexpr UINT kUnreadable = 25062;

// Rounds to a whole number for display. The rounded text also serves LeaveField as the mark of an
// unedited field.
CString Whole(double v) {
  CString t;
  t.Format(L"%.0f", v);
  return t;
}

}  // namespace

// --- EDM-mode menu -------------------------------------------------------------------------------

int RunEdmModeMenu(T2& t2, int reflectorlessOnly) {
  // One copy of the model serves the whole loop, so names and the reflectorless test refer to the
  // same instrument.
  const T2Model m = t2.ModelCopy();
  CMenu1Dlg menu;
  menu.SetTitle(Text(28327, L"EDM mode"));
  for (int i = 0; i < 10; ++i) {
    const std::wstring name = t2models::EdmModeName(m, i);
    // A mode without a name is left out. The mode number goes into the menu with each entry,
    // because after a skipped mode the position in the menu no longer equals it.
    if (name.empty() || (reflectorlessOnly && !t2models::IsReflectorlessMode(m, i))) continue;
    menu.AddItem(CString(name.c_str()), i, 0);
  }
  // Closing the menu without a choice returns 0 and leaves the instrument's mode alone.
  if (menu.DoModal(1) != kMenuItemSelected) return 0;
  t2.SetEdmMode(menu.GetSelectedItem());
  return 1;
}

// --- FOIF settings -------------------------------------------------------------------------------

CT2FOIFDlg::CT2FOIFDlg(T2& t2, CWnd* parent) : CXGDialog(kTemplate, parent), m_t2(t2) {}

BOOL CT2FOIFDlg::OnInitDialog() {
  SetTitle(Text(15248, L"Instrument parameters"));
  SetKeyLayout(2);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"FOIF_Settings.htm");
  // The base call comes before the subclassing, which needs the dialog's controls to exist.
  CXGDialog::OnInitDialog();
  m_settingEdit.SubclassDlgItem(kSetting, this);
  m_tempEdit.SubclassDlgItem(kTemperature, this);
  m_pressEdit.SubclassDlgItem(kPressure, this);
  m_corrEdit.SubclassDlgItem(kCorrection, this);
  m_tempUnit.SubclassDlgItem(kTempUnit, this);
  m_pressUnit.SubclassDlgItem(kPressUnit, this);
  m_level1.SubclassDlgItem(kLevel1, this);
  m_level2.SubclassDlgItem(kLevel2, this);
  for (CComboEx* c : {&m_tempUnit, &m_pressUnit, &m_level1, &m_level2}) c->ResetContent();
  ComboAddItem(&m_tempUnit, L"C", 0);
  ComboAddItem(&m_tempUnit, L"F", 1);
  ComboAddItem(&m_pressUnit, L"hPa", 0);
  ComboAddItem(&m_pressUnit, L"mmHg", 1);
  ComboAddItem(&m_pressUnit, L"inHg", 2);
  ComboAddItem(&m_level1, L"Off", 0);
  for (int i = 1; i <= 9; ++i) {
    CString t;
    t.Format(L"Level %d", i);
    ComboAddItem(&m_level1, t, static_cast<unsigned long>(i));
  }
  // The data is one less than the label here: "Level 1" carries 0 and "Level 6" carries 5. In the
  // first list label and data agree, with 0 for "Off".
  for (int i = 0; i <= 5; ++i) {
    CString t;
    t.Format(L"Level %d", i + 1);
    ComboAddItem(&m_level2, t, static_cast<unsigned long>(i));
  }
  // Units must be selected before ApplyAndShow, which converts by them. The lists must be filled
  // by then too, because it selects the levels by their data.
  m_tempUnit.SetCurSel(0);
  m_pressUnit.SetCurSel(0);
  // The correction is for display: no code here reads this field back into the settings.
  m_corrEdit.EnableWindow(FALSE);
  ApplyAndShow(0);
  return TRUE;
}

// With send 1 the whole settings record goes out first; in either case the record is then fetched
// again, so the page shows what the instrument object reports and not merely what was typed. Every
// edit must therefore be in m_settings before the call, or the fetch overwrites it.
void CT2FOIFDlg::ApplyAndShow(int send) {
  BeginWaitCursor();
  if (send == 1) m_t2.SetRtsSettings(m_settings);
  m_settings = m_t2.GetRtsSettings();
  EndWaitCursor();
  const int tempUnit = static_cast<int>(ComboGetSelData(&m_tempUnit));
  const int pressUnit = static_cast<int>(ComboGetSelData(&m_pressUnit));
  // These texts are kept as displayed, so that LeaveField can tell an edit from a mere passage of
  // the focus.
  m_shownTemp = Whole(t2tools::TemperatureToUnit(m_settings.temperature, tempUnit));
  m_shownPress = Whole(t2tools::PressureToUnit(m_settings.pressure, pressUnit));
  m_shownSetting.Format(L"%d", m_settings.setting);
  SetDlgItemText(kTemperature, m_shownTemp);
  SetDlgItemText(kPressure, m_shownPress);
  SetDlgItemText(kCorrection, Whole(m_settings.correction));
  SetDlgItemText(kSetting, m_shownSetting);
  m_level1.SelectByData(static_cast<unsigned long>(m_settings.level1), 1);
  m_level2.SelectByData(static_cast<unsigned long>(m_settings.level2), 1);
}

void CT2FOIFDlg::LeaveField(int id) {
  CString text;
  GetDlgItemText(id, text);
  const CString& shown = id == kTemperature ? m_shownTemp : id == kPressure ? m_shownPress : m_shownSetting;
  // Comparing texts also protects the decimals: a temperature of 20.4 shows as "20", and leaving
  // the field untouched must not send 20 in its place.
  if (text == shown) return;  // nothing changed: nothing is sent
  double v = 0;
  if (!t2tools::ReadLeadingNumber(text.str(), &v)) {
    // A typo never becomes 0 on the instrument: the value stays and the field shows it again.
    SetDlgItemText(id, shown);
    ShellShowMessage(Text(15248, L"Instrument parameters"), Text(kUnreadable, L"The value could not be read."));
    return;
  }
  // The typed number is taken in the unit selected now and converted back to the unit of the
  // settings record. For the setting the fraction is cut, so 3.9 becomes 3, and a number too large
  // for int leaves the old setting in place.
  if (id == kTemperature)
    m_settings.temperature = t2tools::TemperatureFromUnit(v, static_cast<int>(ComboGetSelData(&m_tempUnit)));
  else if (id == kPressure)
    m_settings.pressure = t2tools::PressureFromUnit(v, static_cast<int>(ComboGetSelData(&m_pressUnit)));
  else if (std::fabs(v) < 2147483647.0) m_settings.setting = static_cast<int>(v);
  // Also runs when the setting was out of range: the old record is sent again and the field
  // returns to its old value.
  ApplyAndShow(1);
}

BOOL CT2FOIFDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // Moving the focus to a unit list ends the edit first, so a typed value is still converted with
  // the unit it was typed in.
  if (code == EN_KILLFOCUS && (id == kTemperature || id == kPressure || id == kSetting)) {
    LeaveField(id);
    return TRUE;
  }
  if (code == CBN_SELCHANGE) {
    switch (id) {
      case kLevel1:
        m_settings.level1 = static_cast<int>(ComboGetSelData(&m_level1));
        ApplyAndShow(1);
        return TRUE;
      case kLevel2:
        m_settings.level2 = static_cast<int>(ComboGetSelData(&m_level2));
        ApplyAndShow(1);
        return TRUE;
      case kTempUnit:
      // A change of unit alters the display alone, hence 0: nothing is sent.
      case kPressUnit: ApplyAndShow(0); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

// --- point scanning ------------------------------------------------------------------------------

namespace {
// The order is shared with m_edits and with the values array in UpdatePointCount; all three must
// change together.
constexpr int kScanFields[5] = {CT2ScanDlg::kHzStart, CT2ScanDlg::kHzEnd, CT2ScanDlg::kZenithStart,
                                CT2ScanDlg::kZenithEnd, CT2ScanDlg::kStep};

// Without the application object the angle is shown as plain degrees with four decimals.
CString FormatAngle(double degrees) {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility().FormatAngle(degrees);
  CString s;
  s.Format(L"%.4f", degrees);
  return s;
}
}  // namespace

// The scan's link to the dialog: its progress window, the stores and the questions.
class CT2ScanDlg::Run : public t2tools::ScanHost {
 public:
  // Keeps references to the dialog and the progress window, so it must not outlive either. Scan
  // creates it after the window and destroys the window once RunScan has returned.
  Run(CT2ScanDlg& dlg, CProgressWnd& progress) : m_dlg(dlg), m_progress(progress) {}
  bool StoreSideShot(const TSObservation& obs) override { return m_dlg.m_survey.StoreSideShot(obs); }
  std::wstring ProgressText(int known, int64_t hours, int minutes, int seconds) override {
    if (!known) return Text(15254, L"Scanning...").str();
    // The hours arrive as 64 bits but are formatted as int, so a huge estimate is held at INT_MAX.
    // The last argument of WithInts is the number of values the text uses, here three.
    const int h = hours > INT_MAX ? INT_MAX : static_cast<int>(hours);
    return t2texts::WithInts(Text(15255, L"").str(), L"Scanning, time left %d:%02d:%02d", h, minutes, seconds, 3);
  }
  // Returns true when the user pressed cancel and confirmed it, false in every other case.
  bool Progress(int percent, const std::wstring& text) override {
    m_progress.SetPos(percent);
    m_progress.SetText(L"%ls", text.c_str());
    // Lets waiting messages through; the scan runs inside Scan's call, and a press of the cancel
    // key has to be handled before the test below can see it.
    m_progress.PeekAndPump(1);
    if (!m_dlg.CancelPressed(m_progress)) return false;
    if (m_dlg.AskYes(15256)) return true;
    // The user chose to go on, so the press is cleared; otherwise the next call would ask the same
    // question again.
    m_progress.CancelledReset();
    m_progress.SetFocus();
    return false;
  }
  // Returns true once, at the first yes, and remembers it in m_doNotAsk. Later calls return false
  // without a question, as they do from the start when the box was ticked before the scan. A no
  // leaves the question open for the next call.
  bool StopAsking() override {
    if (m_dlg.m_doNotAsk) return false;
    if (!m_dlg.AskYes(15257)) return false;
    m_dlg.m_doNotAsk = 1;
    return true;
  }

 private:
  CT2ScanDlg& m_dlg;
  CProgressWnd& m_progress;
};

CT2ScanDlg::CT2ScanDlg(T2& t2, T2BarHost& survey, int landscape, CWnd* parent)
    : CXGDialog(landscape ? kTemplateLandscape : kTemplatePortrait, parent), m_t2(t2), m_survey(survey) {}

BOOL CT2ScanDlg::OnInitDialog() {
  SetTitle(Text(15249, L"Point scanning"));
  SetKeyLayout(3);
  SetLeftKey(Text(15250, L"Scan"), 594);
  SetMiddleKey(Text(15251, L"Corners"), 0);
  SetRightKey(GetAltRightKeyText(), 595);
  SetHelpPage(L"Point_Scanning.htm");
  CXGDialog::OnInitDialog();
  for (int i = 0; i < 5; ++i) m_edits[i].SubclassDlgItem(kScanFields[i], this);
  // Fills the five fields from m_window and sets the state of the Scan key, so the controls must
  // be attached by now.
  UpdatePointCount();
  return TRUE;
}

// Brings the page in line with m_window: the five fields, the point count and the Scan key. Call
// it after each change of the window, since Scan relies on m_count and does not count again.
void CT2ScanDlg::UpdatePointCount() {
  const double values[5] = {m_window.hzStart, m_window.hzEnd, m_window.zenithStart, m_window.zenithEnd, m_window.step};
  for (int i = 0; i < 5; ++i) SetDlgItemText(kScanFields[i], FormatAngle(values[i]));
  m_count = t2tools::ScanPointCount(m_window);
  CString label;
  if (m_count < 0) {
    // A step of 0, or so small that the count is beyond counting: nothing to scan.
    label = Text(15264, L"The step must be above 0.");
  } else {
    label = t2texts::WithInts(Text(15263, L"").str(), L"%d points", static_cast<int>(m_count), 0, 0, 1).c_str();
  }
  SetDlgItemText(kCount, label);
  // A negative count disables the key; 0 points does not.
  if (CButton* key = GetKey(0)) key->EnableWindow(m_count >= 0 ? TRUE : FALSE);
}

void CT2ScanDlg::LeaveField(int id) {
  CString text;
  GetDlgItemText(id, text);
  // Any id other than the first four falls through to the step, so the caller must pass ids from
  // kScanFields alone, as OnCommand does.
  double* target = id == kHzStart       ? &m_window.hzStart
                   : id == kHzEnd       ? &m_window.hzEnd
                   : id == kZenithStart ? &m_window.zenithStart
                   : id == kZenithEnd   ? &m_window.zenithEnd
                                        : &m_window.step;
  CLindquayApp* app = GetLindquayApp();
  double v = 0;
  if (app) {
    // With the application present the text is read in its angle format, otherwise as a plain
    // number. kNullValue marks text that could not be read on both paths.
    v = app->GetSurveyUtility().ParseAngle(text);
  } else if (!t2tools::ReadPlainNumber(text.str(), &v)) {
    v = kNullValue;
  }
  // Text that does not read leaves the angle as it was (the parser has said why).
  if (v != kNullValue && std::isfinite(v)) *target = v;
  // Needed after a failed read too: it puts the unchanged angle back into the field.
  UpdatePointCount();
}

int CT2ScanDlg::AskYes(UINT textId) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(Text(textId, L"Continue?")) == IDOK ? 1 : 0;
}

void CT2ScanDlg::Notice(const CString& text) { ShellShowMessage(GetTitle(), text); }

void CT2ScanDlg::ChooseEdmMode() {
  // Held until the menu has closed.
  MapUpdateGuard guard;
  // The 1 limits the menu to reflectorless modes. The result is not used: leaving the menu without
  // a choice keeps the present mode, and Scan goes on to its question.
  RunEdmModeMenu(m_t2, 1);
}

// Measures two opposite corners and takes the window from them. m_window changes only after both
// measurements succeeded, so a failure at the second corner leaves the former window complete.
void CT2ScanDlg::DefineByCorners() {
  m_t2.SetLaserPointer(1);
  TSObservation a{}, b{};
  Notice(Text(15259, L"Aim at the first corner."));
  bool ok = m_t2.Measure(a, 2) == 1;
  if (ok) {
    Notice(Text(15260, L"Aim at the opposite corner."));
    ok = m_t2.Measure(b, 2) == 1;
  }
  if (ok) {
    // The first corner gives the start of the horizontal range but the end of the zenith range.
    // With corners at 10/95 and 30/80 degrees (horizontal/zenith) the window runs from 10 to 30
    // and from 80 to 95. Zenith angles grow downwards, so the first corner here is the lower one.
    m_window.hzStart = a.HorizAngle;
    m_window.zenithEnd = a.Zenith;
    m_window.hzEnd = b.HorizAngle;
    m_window.zenithStart = b.Zenith;
  } else {
    Notice(Text(15261, L"The corners could not be measured."));
  }
  // Reached on success and on failure, so the pointer does not stay on.
  m_t2.SetLaserPointer(0);
  // The fields show the new window before the focus moves: leaving a field reads it.
  UpdatePointCount();
  SetFocus();
}

void CT2ScanDlg::Scan() {
  // Read afresh at each start, so a yes given to StopAsking in an earlier scan does not carry
  // over.
  m_doNotAsk = IsDlgButtonChecked(kDoNotAsk) == BST_CHECKED ? 1 : 0;
  // The disabled key is not enough, because OnOK calls this method directly.
  if (m_count < 0) return;
  ChooseEdmMode();
  if (!AskYes(15252)) return;
  CProgressWnd progress;
  progress.Create(this, GetTitle(), 1);
  progress.SetRange(0, 100);
  progress.SetText(L"%ls", Text(15253, L"Scanning...").GetString());
  progress.Show();
  Run run(*this, progress);
  const t2tools::ScanResult r = t2tools::RunScan(m_t2, m_window, run);
  progress.Hide();
  // After a cancelled scan there is no summary. Otherwise the 64-bit counts are held at INT_MAX to
  // fit the %d text.
  if (!r.cancelled) {
    const int tried = static_cast<int>(std::min<int64_t>(r.tried, INT_MAX));
    const int failed = static_cast<int>(std::min<int64_t>(r.failed, INT_MAX));
    Notice(t2texts::WithInts(Text(15258, L"").str(), L"%d points measured, %d failed.", tried, failed, 0, 2).c_str());
  }
  progress.DestroyWindow();
}

// The base method is not called, so Enter starts a scan and leaves the dialog open.
void CT2ScanDlg::OnOK() { Scan(); }

BOOL CT2ScanDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS) {
    // Leaving any of the five fields takes over its text at once, so m_window and the point count
    // are current before a key is handled.
    for (int field : kScanFields)
      if (field == id) {
        LeaveField(id);
        return TRUE;
      }
  }
  if (id == static_cast<int>(kMiddleKey) && code == BN_CLICKED) {
    DefineByCorners();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}
