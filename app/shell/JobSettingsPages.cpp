/*
 * Runs the two settings pages of a job. The units page loads its members from the survey utility,
 * the defaults or the current values by mode, and shows them in combo boxes; each choice goes into
 * the members at once and may refill the dependent boxes. Only OK passes the members on to the
 * job, while storing them as defaults is a separate step that leaves the page open. The texts page
 * exchanges its fields whenever one loses the focus, but checks the numeric ones only when OK is
 * confirming.
 */
#include "app/shell/JobSettingsPages.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayDoc.h"
#include "app/shell/Prompt.h"
#include "tools/calc/DCalc.h"

#include <cwchar>
#include <cwctype>

namespace {
constexpr UINT kLengthSystem = 897, kLengthUnit = 2802, kLengthPrec = 2804;
constexpr UINT kAngleSystem = 2779, kAngleFormat = 2803, kAnglePrec = 2805, kDirection = 893;
constexpr UINT kStoreDefault = CXGDialog::kMiddleKey;
constexpr int kSixteenths = 16;  // feet and inches are shown to the sixteenth of an inch
}  // namespace

CPageSettingsMisc::CPageSettingsMisc(CWnd* parent) : CXGDialog(138, parent) {
  if (CLindquayApp* app = GetLindquayApp())
    if (app->IsLandscape()) m_nTemplate = m_nIDTemplate = 2786;
}

// Loads the members before the window exists, because OnInitDialog fills the boxes from them.
// Without an application they keep the values they already have.
INT_PTR CPageSettingsMisc::DoModal(int mode) {
  m_nMode = mode;
  if (CLindquayApp* app = GetLindquayApp()) {
    const CSurveyUtility& u = app->GetSurveyUtility();
    const ProgramSettings& s = app->Settings();
    if (mode == 1) {
      m_nLengthUnit = u.m_nDefaultLengthUnit;
      m_nLengthPrec = u.m_nDefaultLengthPrecision;
      m_nAngleUnit = u.m_nDefaultAngleUnit;
      m_nAnglePrec = u.m_nDefaultAnglePrecision;
      m_nDirection = u.m_nDefaultDirectionFormat;
      m_dScale = s.defaultScale;
    } else {
      m_nLengthUnit = u.m_nLengthUnit;
      m_nLengthPrec = u.m_nLengthPrecision;
      m_nAngleUnit = u.m_nAngleUnit;
      m_nAnglePrec = u.m_nAnglePrecision;
      m_nDirection = u.m_nDirectionFormat;
      m_dScale = app->GetState()->ScaleFactor;
    }
    // Until the instrument keeps a switch of its own for the job, the default one is carried.
    m_nCurvature = s.defaultCorr;
  }
  return CXGDialog::DoModal();
}

CComboBox* CPageSettingsMisc::Combo(UINT id) { return static_cast<CComboBox*>(GetDlgItem(static_cast<int>(id))); }

BOOL CPageSettingsMisc::OnInitDialog() {
  SetTitle(ShellText(23588));
  if (m_nMode == 1) {
    SetKeyLayout(1);
    SetRightKey(ShellText(23599), 0);
  } else {
    SetKeyLayout(3);
    SetMiddleKey(ShellText(23599), 0);
  }
  SetHelpPage(L"units_scale.htm");
  CXGDialog::OnInitDialog();
  for (UINT id : {1049u, 3038u, 1402u})
    if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
  // FillLists does not touch the enabled state of these two boxes, so they stay locked through
  // later refills.
  if (m_nMode == 0) {
    if (CWnd* w = GetDlgItem(kLengthSystem)) w->EnableWindow(FALSE);
    if (CWnd* w = GetDlgItem(kAngleSystem)) w->EnableWindow(FALSE);
  }
  FillLists(true);
  return TRUE;
}

// Rebuilds the boxes from the members. Later calls, with first false, leave the two system boxes
// and the direction box alone, since their entries do not depend on the other choices.
void CPageSettingsMisc::FillLists(bool first) {
  auto fill = [&](UINT id, std::initializer_list<std::pair<CString, int>> entries, int select, bool enable) {
    CComboBox* c = Combo(id);
    if (!c) return;
    c->ResetContent();
    for (const auto& e : entries) ComboAddItem(c, e.first, static_cast<unsigned long>(e.second));
    ComboSelectByData(c, static_cast<unsigned long>(select));
    if (id != kLengthSystem && id != kAngleSystem) c->EnableWindow(enable ? TRUE : FALSE);
    // A unit without a second part (metres, gons, mils) shows no empty second box.
    if (id == kLengthUnit || id == kAngleFormat) c->ShowWindow(entries.size() > 0 ? SW_SHOW : SW_HIDE);
  };
  // A group number is the item data of its entry in the system box and is itself a unit number:
  // picking the length system with data 4 sets unit 4, and the unit box then offers 4 and 5.
  const int lengthGroup = CSurveyUtility::GetLengthUnitGroup(m_nLengthUnit);
  const int angleGroup = CSurveyUtility::GetAngleUnitGroup(m_nAngleUnit);
  if (first)
    fill(kLengthSystem, {{ShellText(23593), 1}, {ShellText(23595), 2}, {ShellText(23596), 4}}, lengthGroup, true);
  if (lengthGroup == 2) fill(kLengthUnit, {{ShellText(23600), 2}, {ShellText(23601), 3}}, m_nLengthUnit, true);
  else if (lengthGroup == 4) fill(kLengthUnit, {{ShellText(23600), 4}, {ShellText(23601), 5}}, m_nLengthUnit, true);
  else fill(kLengthUnit, {}, 0, false);
  if (m_nLengthUnit == 3 || m_nLengthUnit == 5) {
    // The single entry selects itself and counts as the user's choice.
    fill(kLengthPrec, {{L"1/16", kSixteenths}}, kSixteenths, false);
    // Replaces the precision OnCommand has just looked up, so OK stores 16 for these units
    // although the disabled box sends no selection change.
    m_nLengthPrec = kSixteenths;
  } else {
    fill(kLengthPrec, {{L"0", 0}, {L"1", 1}, {L"2", 2}, {L"3", 3}, {L"4", 4}, {L"5", 5}, {L"6", 6}}, m_nLengthPrec,
         true);
  }
  if (first)
    fill(kAngleSystem, {{ShellText(23602), 8}, {ShellText(23603), 12}, {ShellText(23604), 11}}, angleGroup, true);
  if (angleGroup == 8)
    fill(kAngleFormat, {{L"DDD\u00B0MM'SS.s\"", 8}, {L"DDD\u00B0MM.m'", 7}, {L"DDD.d\u00B0", 6}}, m_nAngleUnit, true);
  else fill(kAngleFormat, {}, 0, false);
  fill(kAnglePrec, {{L"0", 0}, {L"1", 1}, {L"2", 2}, {L"3", 3}, {L"4", 4}, {L"5", 5}, {L"6", 6}, {L"7", 7}, {L"8", 8}},
       m_nAnglePrec, true);
  if (first)
    fill(kDirection, {{ShellText(23590), 0}, {ShellText(23591), 1}, {ShellText(23592), 2}}, m_nDirection, true);
}

BOOL CPageSettingsMisc::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  // Tested before the notification code, since a button click carries 0 there and would go to the
  // base class with everything else that is not a selection change.
  if (id == kStoreDefault && m_nMode == 0) {
    StoreAsDefault();
    return TRUE;
  }
  if (HIWORD(static_cast<DWORD>(wParam)) != CBN_SELCHANGE) return CXGDialog::OnCommand(wParam, lParam);
  CComboBox* c = Combo(id);
  const unsigned long sel = c ? ComboGetSelData(c) : static_cast<unsigned long>(CB_ERR);
  if (sel == static_cast<unsigned long>(CB_ERR)) return TRUE;
  const int v = static_cast<int>(sel);
  CLindquayApp* app = GetLindquayApp();
  const CSurveyUtility* u = app ? &app->GetSurveyUtility() : nullptr;
  switch (id) {
    // Both boxes hold unit numbers as item data, so one branch serves them. The precision is reset
    // with the unit because the old one may not be in the new list: 16 from unit 3 has no entry
    // among 0 to 6.
    case kLengthSystem:
    case kLengthUnit:
      m_nLengthUnit = v;
      m_nLengthPrec = u ? u->GetDefaultLengthPrecision(v) : 3;
      FillLists(false);
      break;
    case kLengthPrec: m_nLengthPrec = v; break;
    case kAngleSystem:
    case kAngleFormat:
      m_nAngleUnit = v;
      m_nAnglePrec = u ? u->GetDefaultAnglePrecision(v) : 0;
      FillLists(false);
      break;
    case kAnglePrec: m_nAnglePrec = v; break;
    case kDirection: m_nDirection = v; break;
    default: return CXGDialog::OnCommand(wParam, lParam);
  }
  return TRUE;
}

// Makes the page's values the current ones: the setters get 0 as second argument here, where
// StoreAsDefault passes 1.
void CPageSettingsMisc::OnOK() {
  if (CLindquayApp* app = GetLindquayApp()) {
    CSurveyUtility& u = app->GetSurveyUtility();
    u.SetLengthUnit(m_nLengthUnit, 0);
    u.SetLengthPrecision(m_nLengthPrec, 0);
    u.m_nAngleUnit = m_nAngleUnit;
    u.SetAnglePrecision(m_nAnglePrec, 0);
    u.SetDirectionFormat(m_nDirection, 0);
    app->GetState()->ScaleFactor = m_dScale;
    double scale = m_dScale;
    cogoCalc_setScaleFactor(&scale);
    // WriteJobIni gets no values from here, so the utility and the state are set before it.
    if (CLindquayDoc* doc = app->GetDocument()) doc->WriteJobIni();
    if (m_nMode == 0)
      app->GetRawFileServices().WriteMode(m_nDirection, m_nLengthUnit, m_nAngleUnit, m_dScale, m_nCurvature);
  }
  CXGDialog::OnOK();
}

void CPageSettingsMisc::StoreAsDefault() {
  if (CLindquayApp* app = GetLindquayApp()) {
    CSurveyUtility& u = app->GetSurveyUtility();
    u.SetLengthUnit(m_nLengthUnit, 1);
    u.SetLengthPrecision(m_nLengthPrec, 1);
    u.m_nDefaultAngleUnit = m_nAngleUnit;
    u.SetAnglePrecision(m_nAnglePrec, 1);
    u.SetDirectionFormat(m_nDirection, 1);
    app->Settings().defaultCorr = m_nCurvature;
    app->Settings().defaultScale = m_dScale;
    app->SaveSettings();
  }
  ShellShowMessage(ShellText(23597), ShellText(23598));
}

// A new job's page is left only with OK: its right key stores the defaults instead.
void CPageSettingsMisc::OnCancel() {
  // Returning without the base call keeps the page open.
  if (m_nMode == 1) {
    StoreAsDefault();
    return;
  }
  CXGDialog::OnCancel();
}

// --- job information ----------------------------------------------------------------------------

const UINT CPageProjJob::kIds[CPageProjJob::kTexts] = {2627, 2628, 2629, 2630, 2631, 2632, 805, 806};

CPageProjJob::CPageProjJob(CWnd* parent) : CXGDialog(133, parent) { m_strTitle = ShellText(23386); }

BOOL CPageProjJob::OnInitDialog() {
  SetTitle(ShellText(23387));
  SetHelpPage(L"job_info.htm");
  CXGDialog::OnInitDialog();
  for (UINT id : kIds)
    if (auto* e = static_cast<CEdit*>(GetDlgItem(static_cast<int>(id)))) e->LimitText(kMaxChars);
  return TRUE;
}

// Accepts blank text, or text that wcstod reads to its end and that finishes in a digit: "12.5"
// passes, "12 C" stops early and fails. The last-digit test also refuses "5." and the words "inf"
// and "nan", which wcstod would take.
bool CPageProjJob::IsNumberText(const CString& text) {
  const CString t = CString(text).Trim();
  if (t.IsEmpty()) return true;
  const wchar_t* begin = t.GetString();
  wchar_t* end = nullptr;
  std::wcstod(begin, &end);
  return end != begin && *end == L'\0' && std::iswdigit(static_cast<wint_t>(t[t.GetLength() - 1])) != 0;
}

void CPageProjJob::DoDataExchange(CDataExchange* dx) {
  CXGDialog::DoDataExchange(dx);
  for (int i = 0; i < kTexts; ++i) {
    DDX_Text(dx, static_cast<int>(kIds[i]), m_strText[i]);
    DDV_MaxChars(dx, m_strText[i], kMaxChars);
    if (dx->m_bSaveAndValidate && m_bConfirming && i >= kFirstNumber && i <= kLastNumber &&
        !IsNumberText(m_strText[i])) {
      m_bConfirming = false;  // the focus moving back to the field checks nothing more
      CString label, text;
      GetDlgItemText(static_cast<int>(23393 + i - kFirstNumber), label);
      text.Format(ShellText(23398), label.GetString());
      ShellShowMessage(GetTitle(), text);
      // Fail ends the exchange, so UpdateData returns FALSE, the later fields are not read and
      // OnOK leaves the page open.
      dx->Fail();
    }
  }
}

void CPageProjJob::OnOK() {
  // The flag is raised for this one exchange, so an UpdateData made on leaving a field passes
  // without the number check.
  m_bConfirming = true;
  const BOOL valid = UpdateData(TRUE);
  m_bConfirming = false;
  if (valid) CXGDialog::OnOK();
}

BOOL CPageProjJob::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(static_cast<DWORD>(wParam)) == EN_KILLFOCUS) {
    const UINT id = LOWORD(static_cast<DWORD>(wParam));
    for (UINT k : kIds)
      if (k == id) {
        UpdateData(TRUE);
        UpdateData(FALSE);
        return TRUE;
      }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CPageProjJob::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  for (UINT id : kIds) {
    CWnd* e = GetDlgItem(static_cast<int>(id));
    if (!e) continue;
    CRect rc;
    // GetWindowRect gives screen coordinates, while MoveWindow expects those of the parent's
    // client area. Each box keeps its left edge and stretches to 10 pixels short of the right one:
    // left 90 with a right edge of 240 gives a width of 140.
    e->GetWindowRect(&rc);
    ScreenToClient(&rc);
    e->MoveWindow(rc.left, rc.top, r.right - 10 - rc.left, rc.Height() + 2);
  }
}
