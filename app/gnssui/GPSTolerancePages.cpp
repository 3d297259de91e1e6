/*
 * Three dialogs edit limits and satellite numbers in the current GNSS profile: a rover mode's
 * tolerance block, three limits for the reference, and six L-band numbers. They read the profile
 * through Current() and change it through Edit. On the first two pages a field is stored when it
 * loses the focus; closing stores the focused field first and is refused while a limit fails. The
 * reference page works on tolerance block 0, the same block the rover page shows for mode 0. The
 * L-band page writes its six numbers together on closing.
 */
#include "app/gnssui/GPSTolerancePages.h"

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

using pages::ItemText;
using pages::ParseMetres;
using pages::Portrait;

// The solution list follows this order and not the numeric one: 64 and 128 come before 32.
constexpr int kSolutionOrder[] = {4, 8, 64, 128, 32, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
constexpr int kDefaultMask = 10;

// The leading integer of a text ("12abc" is 12, anything else 0).
int LeadingInt(const CString& text) {
  // The mask field holds text such as "15 °", which reads back as 15; end == s means that no
  // digits were found.
  const wchar_t* s = text.GetString();
  wchar_t* end = nullptr;
  const long v = std::wcstol(s, &end, 10);
  if (end == s || v < -2147483647L || v > 2147483647L) return 0;
  return static_cast<int>(v);
}

// Puts the focus on a field and selects its text, after a failed check.
void FocusField(CWnd* dlg, int id) {
  if (CEdit* e = static_cast<CEdit*>(dlg->GetDlgItem(id))) {
    e->SetFocus();
    e->SetSel(0, -1);
  }
}

// The focused edit's value counts, as when it loses the focus.
void StoreFocused(CWnd* dlg, std::initializer_list<int> ids) {
  // SendMessage returns only after the page has handled the message, so the value is in the
  // profile before the caller checks it.
  CWnd* focus = CWnd::GetFocus();
  for (int id : ids)
    if (focus && focus == dlg->GetDlgItem(id)) dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
}

}  // namespace

// --- Rover page ----------------------------------------------------------------------------------

CPageGPSCfgRov::CPageGPSCfgRov(CGPSConfig* config, CWnd* parent)
    : CXGDialog(Portrait() ? 350 : 2132, parent), m_config(config) {}

INT_PTR CPageGPSCfgRov::RunModal(int mode) {
  // m_mode indexes the profile's tolerance blocks, so anything outside 0..2 falls back to 0.
  m_mode = mode >= 0 && mode < 3 ? mode : 0;
  return DoModal();
}

CString CPageGPSCfgRov::SolutionName(int type) {
  // The seam's own name wins. The fixed names serve only when it gives none, and a type outside
  // the switch, such as 512, then becomes "Service 512".
  CString name = TheGnssSeam().GetSolutionTypeText(type, 1);
  if (!name.IsEmpty()) return name;
  switch (type) {
    case 4: return L"Manual";
    case 8: return L"Autonomous";
    case 32: return L"DGPS";
    case 64: return L"SBAS";
    case 2048: return L"RTK Float";
    case 0x8000: return L"RTK Fixed";
    default: name.Format(L"Service %d", type); return name;
  }
}

void CPageGPSCfgRov::ShowNotice(const CString& text) {
  CPrompt prompt(CLoadStr(27336), this);
  prompt.ShowNotice(text);
}

BOOL CPageGPSCfgRov::OnInitDialog() {
  CString title;
  title.Format(CLoadStr(27334).GetString(), m_mode + 1);
  SetTitle(title);
  SetHelpPage(L"Tolerance_Modes.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  // Refresh fills the lists through these two members, so they are attached first.
  m_solution.SubclassDlgItem(kSolution, this);
  m_reference.SubclassDlgItem(kReference, this);
  if (CEdit* desc = static_cast<CEdit*>(GetDlgItem(kDesc))) desc->LimitText(199);
  Refresh();
  return TRUE;
}

void CPageGPSCfgRov::Refresh() {
  const structProfileG2& p = m_config->Current();
  const GnssToleranceBlock& t = p.Tol[m_mode];
  const G2ReceiverModel& row = m_config->Model();
  SetDlgItemText(kDesc, t.Desc);
  m_solution.ResetContent();
  // Only types whose bit is set in the receiver's row are offered: 8 + 2048 + 32768 = 34824 lists
  // those three. The type travels as item data, which OnCommand reads back.
  for (int type : kSolutionOrder)
    if (row.SolutionTypes & static_cast<uint32_t>(type))
      ComboAddItem(&m_solution, SolutionName(type), static_cast<unsigned long>(type));
  m_solution.SelectByData(static_cast<unsigned long>(t.Solution), 1);

  CEdit* mask = static_cast<CEdit*>(GetDlgItem(kMask));
  // For a receiver without this setting the field is empty and read-only; Store then skips it and
  // Check does not hold the page open for it.
  if (row.ElevationMask == 1) {
    CString text;
    text.Format(L"%d \u00b0", t.SVMask);
    SetDlgItemText(kMask, text);
    if (mask) mask->SetReadOnly(FALSE);
  } else {
    SetDlgItemText(kMask, L"");
    if (mask) mask->SetReadOnly(TRUE);
  }
  CString text;
  text.Format(L"%.2f", t.PDOP);
  SetDlgItemText(kPdop, text);
  text.Format(L"%d", t.SVs);
  SetDlgItemText(kSVs, text);
  text.Format(L"%d", t.Observations);
  SetDlgItemText(kObservations, text);

  // The reference list and the L-band button take turns: the button shows only for solution 1024
  // on a receiver whose correction modes include 32.
  const bool lband = t.Solution == 1024 && (row.CorrectionModes & 32);
  if (CWnd* w = GetDlgItem(kReference)) w->ShowWindow(lband ? SW_HIDE : SW_SHOW);
  if (CWnd* w = GetDlgItem(kLBand)) w->ShowWindow(lband ? SW_SHOW : SW_HIDE);
  // The counter keeps the list from being rebuilt: Refresh runs after nearly every edit, and the
  // list can hold 4097 entries.
  if (!lband && m_referenceFills == 0) {
    ++m_referenceFills;
    m_reference.SetRedraw(FALSE);
    m_reference.ResetContent();
    // Choosing this first entry stores -1, which cannot clash with the numbers 0..4095.
    ComboAddItem(&m_reference, CLoadStr(27366), static_cast<unsigned long>(-1));
    m_reference.SetCurSel(0);
    if (row.ReferenceIds == 1) {
      m_reference.EnableWindow(TRUE);
      CString id;
      for (int n = 0; n <= 4095; ++n) {
        id.Format(L"%d", n);
        ComboAddItem(&m_reference, id, static_cast<unsigned long>(n));
      }
      m_reference.SelectByData(static_cast<unsigned long>(t.ReferenceID), 1);
    } else {
      m_reference.EnableWindow(FALSE);
    }
    m_reference.SetRedraw(TRUE);
  }
  SetDlgItemText(kStdHorz, pages::FormatMetres(t.StdDevHorz));
  SetDlgItemText(kStdVert, pages::FormatMetres(t.StdDevVert));
  text.Format(CLoadStr(27367).GetString(), t.Time);
  SetDlgItemText(kTime, text);
}

void CPageGPSCfgRov::Store(int id) {
  const CString text = ItemText(this, id);
  if (id == kDesc) {
    m_config->Edit([&](structProfileG2& p) { SetText(Block(p).Desc, text.GetString()); });
    return;
  }
  // Without this return, losing the focus would turn the empty text into 0 and overwrite the
  // stored mask.
  if (id == kMask && m_config->Model().ElevationMask != 1) return;  // read-only and empty
  double distance = 0;
  if (id == kStdHorz || id == kStdVert) {
    distance = ParseMetres(text);
    // The length is parsed before Edit so that an unreadable one leaves the profile alone; Refresh
    // then puts the stored value back into the field.
    if (!IsDefinedValue(distance)) {
      Refresh();
      return;
    }
  }
  m_config->Edit([&](structProfileG2& p) {
    GnssToleranceBlock& t = Block(p);
    switch (id) {
      case kMask: t.SVMask = LeadingInt(text); break;
      case kPdop: t.PDOP = CSurveyUtility::ParseNumber(text); break;
      case kSVs: t.SVs = LeadingInt(text); break;
      case kStdHorz: t.StdDevHorz = distance; break;
      case kStdVert: t.StdDevVert = distance; break;
      case kObservations: t.Observations = LeadingInt(text); break;
      case kTime: t.Time = LeadingInt(text); break;
      default: break;
    }
  });
  Refresh();
}

BOOL CPageGPSCfgRov::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == kSolution) {
    const int v = static_cast<int>(ComboGetSelData(&m_solution));
    m_config->Edit([&](structProfileG2& p) { Block(p).Solution = v; });
    // The solution type decides whether the reference list or the L-band button shows.
    Refresh();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == kReference) {
    const int v = static_cast<int>(ComboGetSelData(&m_reference));
    m_config->Edit([&](structProfileG2& p) { Block(p).ReferenceID = v; });
    return TRUE;
  }
  if (code == BN_CLICKED && id == kLBand) {
    CPageGPSCfgOmn page(m_config, this);
    page.DoModal();
    return TRUE;
  }
  if (code == EN_KILLFOCUS) {
    switch (id) {
      case kDesc:
      case kMask:
      case kPdop:
      case kSVs:
      case kStdHorz:
      case kStdVert:
      case kObservations:
      case kTime: Store(id); return TRUE;
      default: break;
    }
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

bool CPageGPSCfgRov::Check() {
  const GnssToleranceBlock t = m_config->Current().Tol[m_mode];
  // A mask the page cannot edit (the receiver does not take one) never keeps the page open:
  // it goes back to the default.
  if ((t.SVMask < 0 || t.SVMask > 89) && m_config->Model().ElevationMask != 1) {
    m_config->Edit([&](structProfileG2& p) { Block(p).SVMask = kDefaultMask; });
    // The second pass ends the recursion, since 10 lies within 0..89.
    return Check();
  }
  // The limits themselves pass: mask 0 and 89, PDOP 1.0, three satellites. The first failing row
  // in this order is the one reported, so each attempt to close brings up one notice at most.
  const struct {
    bool fails;
    UINT message;
    int field;
  } checks[] = {
      {t.SVMask < 0 || t.SVMask > 89, 27337, kMask},
      {t.PDOP < 1.0, 27339, kPdop},
      {t.SVs < 3, 27341, kSVs},
      {t.StdDevHorz <= 0, 27343, kStdHorz},
      {t.StdDevVert <= 0, 27343, kStdVert},
      {t.Observations < 1, 27339, kObservations},
      {t.Time < 1, 27339, kTime},
  };
  for (const auto& c : checks)
    if (c.fails) {
      ShowNotice(CLoadStr(c.message));
      FocusField(this, c.field);
      return false;
    }
  return true;
}

void CPageGPSCfgRov::OnCancel() {
  StoreFocused(this, {kDesc, kMask, kPdop, kSVs, kStdHorz, kStdVert, kObservations, kTime});
  // When Check fails the base class is not called, and the page stays open with the focus on the
  // failing field.
  if (Check()) CXGDialog::OnCancel();
}

// --- Reference page ------------------------------------------------------------------------------

CPageGPSCfgRef::CPageGPSCfgRef(CGPSConfig* config, CWnd* parent) : CXGDialog(349, parent), m_config(config) {}

void CPageGPSCfgRef::ShowNotice(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowNotice(text);
}

BOOL CPageGPSCfgRef::OnInitDialog() {
  SetTitle(CLoadStr(27307));
  SetHelpPage(L"gps_reference.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  Refresh();
  return TRUE;
}

void CPageGPSCfgRef::Refresh() {
  const GnssToleranceBlock& t = m_config->Current().Tol[0];
  CString text;
  text.Format(L"%d \u00b0", t.SVMask);
  SetDlgItemText(kMask, text);
  text.Format(L"%.2f", t.PDOP);
  SetDlgItemText(kPdop, text);
  text.Format(L"%d", t.SVs);
  SetDlgItemText(kSVs, text);
}

BOOL CPageGPSCfgRef::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_KILLFOCUS && (id == kMask || id == kPdop || id == kSVs)) {
    const double v = CSurveyUtility::ParseNumber(ItemText(this, id));
    // Converting a double outside the range of int is undefined, so such a mask or satellite count
    // is dropped and Refresh shows the old one again; 12.9 is cut to 12. PDOP stays a double and
    // needs no such test.
    const bool fits = v > -2147483647.0 && v < 2147483647.0;
    m_config->Edit([&](structProfileG2& p) {
      GnssToleranceBlock& t = p.Tol[0];
      if (id == kPdop) t.PDOP = v;
      else if (fits) (id == kMask ? t.SVMask : t.SVs) = static_cast<int>(v);
    });
    Refresh();
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CPageGPSCfgRef::OnCancel() {
  StoreFocused(this, {kMask, kPdop, kSVs});
  // Copied after StoreFocused, so the checks see the value just typed.
  const GnssToleranceBlock t = m_config->Current().Tol[0];
  const struct {
    bool fails;
    UINT message;
    int field;
  } checks[] = {{t.SVMask < 0 || t.SVMask > 89, 27309, kMask}, {t.PDOP < 1.0, 27310, kPdop}, {t.SVs < 3, 27311, kSVs}};
  for (const auto& c : checks)
    if (c.fails) {
      ShowNotice(CLoadStr(c.message));
      FocusField(this, c.field);
      return;
    }
  CXGDialog::OnCancel();
}

// --- L-band page ---------------------------------------------------------------------------------

CPageGPSCfgOmn::CPageGPSCfgOmn(CGPSConfig* config, CWnd* parent) : CXGDialog(2648, parent), m_config(config) {}

BOOL CPageGPSCfgOmn::OnInitDialog() {
  SetTitle(CLoadStr(27248));
  SetHelpPage(L"LBand_Satellites.htm");
  SetKeyLayout(2);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  const structProfileG2& p = m_config->Current();
  for (int i = 0; i < 6; ++i) {
    CString text;
    // A stored 0 shows as an empty field.
    if (p.Omnistar[i] != 0) text.Format(L"%d", p.Omnistar[i]);
    SetDlgItemText(kFirstId + i, text);
  }
  return TRUE;
}

void CPageGPSCfgOmn::OnCancel() {
  int ids[6];
  for (int i = 0; i < 6; ++i) {
    const double v = CSurveyUtility::ParseNumber(ItemText(this, kFirstId + i));
    // The cast is made only when the number fits an int; anything else is stored as 0.
    ids[i] = v > -2147483647.0 && v < 2147483647.0 ? static_cast<int>(v) : 0;
  }
  // All six fields are read first and go into the profile in a single Edit. No limits apply here,
  // so nothing on this page refuses the closing.
  m_config->Edit([&ids](structProfileG2& p) {
    for (int i = 0; i < 6; ++i) p.Omnistar[i] = ids[i];
  });
  CXGDialog::OnCancel();
}

}  // namespace gnssui
