/*
 * Runs the point search: the dialog's texts go into members, Search turns them into a parsed name
 * list and a box of coordinates, and job points are tested against both. Matches become selected
 * grid rows or get stake orders and a new role. SetTarget has to choose between the two before OK,
 * because a search without a target changes nothing and finds 0. Matches relies on the box and the
 * name list that Search prepared, so it belongs after that preparation.
 */
#include "app/jobdata/FindDlg.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/jobdata/CgPointDBLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/Btn.h"
#include "tools/base/LoadStr.h"
#include "tools/base/PntNameList.h"
#include "tools/calc/Crds.h"

namespace {

CString Text(UINT id) { return CString(CLoadStr(id)); }

// The index in this table is the mode number used by SelectMode and ShowGroup: 0 names, 1
// coordinates, 2 code.
constexpr UINT kTabs[3] = {2802, 2803, 2804};
constexpr UINT kMatchCase = 634, kWholeCode = 649;
// The edit fields in the order of the criteria texts.
constexpr UINT kEdits[8] = {2808, 752, 772, 746, 1235, 745, 2810, 2811};
const UINT kGroupNames[] = {949, 2807, 2813, 2808};
const UINT kGroupCoords[] = {2814, 2809, 905, 2661, 2662, 884, 752, 772, 746, 1235, 745, 2810};
const UINT kGroupCode[] = {1564, 2812, 1402, 1417, 2811, kMatchCase, kWholeCode};

double ParseBound(const CString& text) {
  // An empty field becomes kNoBound, which switches the test of its axis off in InRange.
  if (text.IsEmpty()) return CFindDlg::kNoBound;
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility().ParseDistance(text);
  return CSurveyUtility::ParseNumber(text);
}

const CSurveyUtility& JobUnits() {
  // Without the application object one default-made utility, created on first need, takes its
  // place, so a reference can be returned in both cases.
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility();
  static CSurveyUtility fallback;
  return fallback;
}

bool InRange(double lo, double hi, double v) {
  // An axis is tested when both ends are given: a minimum of 100 without a maximum lets any value
  // pass. With 100 and 200 the ends themselves pass and 200.5 does not; the pair 200 and 100 lets
  // nothing through.
  if (lo == CFindDlg::kNoBound || hi == CFindDlg::kNoBound) return true;
  return lo <= v && v <= hi;
}

// A name right-aligned to the width of the table's names, as the name tag orders them.
std::wstring Padded(const CString& name) {
  std::wstring s = name.str();
  // Leading spaces make text order follow number order: padded, 9 sorts before 10, while unpadded
  // 10 would come first. Longer names stay as they are.
  if (s.size() < static_cast<std::size_t>(CCgPointDB::kNameWidth)) s.insert(0, CCgPointDB::kNameWidth - s.size(), L' ');
  return s;
}

// The ranges of the parsed name list (handle), each from its lower end to its higher one, for a
// walk of the name tag: a name lies in a range exactly when its key lies between the ends' keys
// as long as the ends are plain ASCII that fits a name (the tag's bytes then order every name
// against them as the list's comparison does). False when an end is not.
bool TagRanges(int handle, std::vector<std::pair<CString, CString>>& out) {
  out.clear();
  // A handle of 0 or less gives no ranges but still true; the tag search then matches nothing and
  // clears the selection.
  const int count = handle > 0 ? parse_rangeCount(handle) : 0;
  for (int i = 0; i < count; ++i) {
    CString from, to;
    if (!parse_getRange(handle, i, from, to)) return false;
    for (const CString* end : {&from, &to}) {
      if (end->GetLength() > CCgPointDB::kNameWidth) return false;
      for (wchar_t c : end->str())
        if (c < 0x20 || c > 0x7E) return false;
    }
    // The padded forms decide the swap, so an entry from 10 to 9 becomes 9 to 10. Comparing the
    // raw texts would leave it reversed, as 1 sorts before 9.
    if (Padded(from) > Padded(to)) std::swap(from, to);
    out.emplace_back(from, to);
  }
  return true;
}

}  // namespace

CFindDlg::CFindDlg(UINT templateId, CWnd* parent) : CXGDialog(templateId, parent) {}

void CFindDlg::SetTarget(int kind, CGridCtrl* grid, long nextStakeOrder) {
  m_nTarget = kind;
  // The grid is borrowed. The dialog lives on between runs, so the target must be set again once
  // that grid is gone.
  m_pGrid = grid;
  m_nNextOrder = nextStakeOrder;
}

BOOL CFindDlg::OnInitDialog() {
  SetTitle(Text(28983));
  SetHelpPage(L"point_search.htm");
  SetKeyLayout(1);
  SetLeftKey(Text(28984), 594);
  CXGDialog::OnInitDialog();
  const UINT tabTexts[3] = {15031, 15032, 15033};
  for (int i = 0; i < 3; ++i) {
    // A control that the template lacks is passed over, here and for the edit fields below.
    if (!GetDlgItem(kTabs[i])) continue;
    m_tabs[i].Initialize(this, static_cast<int>(kTabs[i]), 0, Text(tabTexts[i]).GetString(), 1);
    m_tabs[i].SetWindowText(Text(tabTexts[i]));
  }
  for (int i = 0; i < 8; ++i)
    if (GetDlgItem(kEdits[i])) {
      m_edits[i].SubclassDlgItem(kEdits[i], this);
      m_edits[i].Init(0x100);
    }
  // From the second run on the user is asked first, and yes empties all the criteria. The first
  // run asks nothing, so values a caller set beforehand stay.
  if (m_bUsed) {
    if (tw::jobdata::prompts::AskYesNo(GetTitle(), Text(28985))) {
      m_strNames.Empty();
      m_strFirstMin.Empty();
      m_strFirstMax.Empty();
      m_strSecondMin.Empty();
      m_strSecondMax.Empty();
      m_strElevMin.Empty();
      m_strElevMax.Empty();
      m_strCode.Empty();
      m_bMatchCase = m_bWholeCode = 0;
    }
  }
  m_bUsed = 1;
  const UINT labels[3] = {2661, 2662, 884};
  for (int axis = 0; axis < 3; ++axis) SetDlgItemText(labels[axis], JobUnits().GetCoordinateLabel(axis, 1));
  WriteControls();
  ShowGroup();
  return TRUE;
}

BOOL CFindDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(static_cast<DWORD>(wParam));
  for (int i = 0; i < 3; ++i)
    if (id == kTabs[i]) {
      SelectMode(i);
      return TRUE;
    }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CFindDlg::SelectMode(int mode) {
  // Anything outside 0 to 2 becomes 0, which keeps the mode a valid index into the focus table of
  // ShowGroup.
  m_nMode = mode < 0 || mode > 2 ? 0 : mode;
  // Before the window exists the mode is just stored; OnInitDialog shows its group later.
  if (m_hWnd) ShowGroup();
}

void CFindDlg::ShowGroup() {
  auto show = [this](const UINT* ids, std::size_t n, bool on) {
    for (std::size_t i = 0; i < n; ++i)
      if (CWnd* w = GetDlgItem(ids[i])) w->ShowWindow(on ? SW_SHOW : SW_HIDE);
  };
  // Hiding a group does not clear it. ReadControls reads all eight fields, so criteria on a hidden
  // tab still count in the search.
  show(kGroupNames, std::size(kGroupNames), m_nMode == 0);
  show(kGroupCoords, std::size(kGroupCoords), m_nMode == 1);
  show(kGroupCode, std::size(kGroupCode), m_nMode == 2);
  for (int i = 0; i < 3; ++i)
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(kTabs[i]))) b->SetCheck(i == m_nMode ? 1 : 0);
  const UINT first[3] = {2808, 752, 2811};
  if (CWnd* w = GetDlgItem(first[m_nMode])) w->SetFocus();
}

void CFindDlg::WriteControls() {
  // The order must match kEdits and the table in ReadControls; a text moved in one of them alone
  // would land in another field.
  const CString* texts[8] = {&m_strNames,     &m_strFirstMin, &m_strFirstMax, &m_strSecondMin,
                             &m_strSecondMax, &m_strElevMin,  &m_strElevMax,  &m_strCode};
  for (int i = 0; i < 8; ++i) SetDlgItemText(kEdits[i], *texts[i]);
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(kMatchCase))) b->SetCheck(m_bMatchCase);
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(kWholeCode))) b->SetCheck(m_bWholeCode);
}

void CFindDlg::ReadControls() {
  CString* texts[8] = {&m_strNames,     &m_strFirstMin, &m_strFirstMax, &m_strSecondMin,
                       &m_strSecondMax, &m_strElevMin,  &m_strElevMax,  &m_strCode};
  // A field missing from the template leaves its member as it was.
  for (int i = 0; i < 8; ++i)
    if (GetDlgItem(kEdits[i])) GetDlgItemText(kEdits[i], *texts[i]);
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(kMatchCase))) m_bMatchCase = b->GetCheck() ? 1 : 0;
  if (auto* b = dynamic_cast<CButton*>(GetDlgItem(kWholeCode))) m_bWholeCode = b->GetCheck() ? 1 : 0;
}

int CFindDlg::Matches(CgPoint* point) {
  if (!point) return 0;
  // The test takes no list handle, so it depends on the names Search parsed beforehand.
  if (!m_strNames.IsEmpty() && !parse_nameIsInList(point->getName())) return 0;
  if (!InRange(m_dNorthMin, m_dNorthMax, point->getNorthing())) return 0;
  if (!InRange(m_dEastMin, m_dEastMax, point->getEasting())) return 0;
  if (!InRange(m_dElevMin, m_dElevMax, point->getElevation())) return 0;
  if (!m_strCode.IsEmpty()) {
    CString code = point->getCode();
    CString text = m_strCode;
    // Whole code asks for equality, otherwise the text may stand anywhere in the code. With the
    // text tree, the code TREE 12 matches as a part when case is ignored, but not as a whole code.
    if (m_bWholeCode) return (m_bMatchCase ? code.Compare(text) : code.CompareNoCase(text)) == 0 ? 1 : 0;
    if (!m_bMatchCase) {
      code.MakeUpper();
      text.MakeUpper();
    }
    if (code.Find(text) < 0) return 0;
  }
  return 1;
}

int CFindDlg::Search(CgPointsLQ* points) {
  CString list = m_strNames;
  // Commas count as blanks, so 1,5 7 is parsed as three entries.
  list.Replace(L',', L' ');
  const int handle = parse_listStr(0, list);
  const CSurveyUtility& units = JobUnits();
  // Two point records carry the box. The units object puts the first and second coordinate where
  // the job's coordinate order wants them, so the limits can be read back as northing and easting
  // whatever the fields are labelled.
  PNT lo, hi;
  crds_initPnt(&lo);
  crds_initPnt(&hi);
  units.PutFirstCoordinate(ParseBound(m_strFirstMin), &lo);
  units.PutSecondCoordinate(ParseBound(m_strSecondMin), &lo);
  units.PutElevation(ParseBound(m_strElevMin), &lo);
  units.PutFirstCoordinate(ParseBound(m_strFirstMax), &hi);
  units.PutSecondCoordinate(ParseBound(m_strSecondMax), &hi);
  units.PutElevation(ParseBound(m_strElevMax), &hi);
  m_dNorthMin = lo.N, m_dEastMin = lo.E, m_dElevMin = lo.Z;
  m_dNorthMax = hi.N, m_dEastMax = hi.E, m_dElevMax = hi.Z;
  int found = 0;
  // This comes after the set-up, so the box and the name list are current even without a
  // collection.
  if (!points) return 0;
  // Names alone: the name tag finds them, instead of a walk over every row.
  const bool namesOnly =
      !m_strNames.IsEmpty() && m_strCode.IsEmpty() && (m_dNorthMin == kNoBound || m_dNorthMax == kNoBound) &&
      (m_dEastMin == kNoBound || m_dEastMax == kNoBound) && (m_dElevMin == kNoBound || m_dElevMax == kNoBound);
  std::vector<std::pair<CString, CString>> ranges;
  // TagRanges stands last so that it runs when all else fits. If it refuses the ranges, or other
  // criteria are given, the row walk below does the search.
  if (m_nTarget == kTargetGrid && m_pGrid && points->IsTableOpen() && namesOnly && TagRanges(handle, ranges)) {
    CCgPointDBLQ& table = points->Table();
    const int rows = m_pGrid->GetRowCount(), cols = m_pGrid->GetColumnCount();
    // The matching rows, each once should the list name it twice.
    std::vector<int> matched;
    for (const auto& [from, to] : ranges) {
      // A single plain name is the key itself: the record the tag finds is the point.
      const bool single = from == to;
      table.RecVisitNames(from, to, [&] {
        if (!single) {
          CString name;
          table.ReadName(name);
          // For a range the tag just narrows the candidates; the list's own comparison decides.
          if (!parse_nameIsInList(name)) return true;
        }
        const long row = table.RelateRowOfCurrent();
        // Data rows start at 1, and a row past the grid's count has no cells to mark.
        if (row >= 1 && row < rows) matched.push_back(static_cast<int>(row));
        return true;
      });
    }
    // unique drops neighbours only, hence the sort: 7, 3, 7 becomes 3, 7, 7 and then 3, 7. It also
    // puts the topmost match first, the one scrolled into view.
    std::sort(matched.begin(), matched.end());
    matched.erase(std::unique(matched.begin(), matched.end()), matched.end());
    // Every row loses the selected state, then the matching rows' cells from column 1 on get it;
    // the first matching row is scrolled into view.
    found = static_cast<int>(matched.size());
    if (matched.empty() || cols < 2) {
      m_pGrid->ResetSelectedRange();
    } else {
      m_pGrid->SetSelectedRange(matched[0], 1, matched[0], cols - 1);
      for (std::size_t i = 1; i < matched.size(); ++i)
        for (int col = 1; col < cols; ++col)
          m_pGrid->SetItemState(matched[i], col, m_pGrid->GetItemState(matched[i], col) | GVIS_SELECTED);
    }
    if (!matched.empty()) m_pGrid->EnsureVisible(matched[0], 1);
  } else if (m_nTarget == kTargetGrid && m_pGrid && points->IsTableOpen()) {
    CCgPointDBLQ& table = points->Table();
    const int rows = m_pGrid->GetRowCount(), cols = m_pGrid->GetColumnCount();
    bool first = true;
    for (int row = 1; row < rows; ++row) {
      bool match = false;
      // A row the table cannot be placed on counts as no match, and its old selection is still
      // cleared below.
      if (table.RelateGoto(row) == 1) {
        CgPoint probe;
        table.RecRead(&probe);
        match = Matches(&probe) == 1;
      }
      for (int col = 1; col < cols; ++col) {
        const UINT state = m_pGrid->GetItemState(row, col);
        const UINT want = match ? (state | GVIS_SELECTED) : (state & ~GVIS_SELECTED);
        // Cells whose selected bit is already right are left alone, and the other state bits
        // survive.
        if (want != state) m_pGrid->SetItemState(row, col, want);
      }
      if (!match) continue;
      ++found;
      if (first) {
        m_pGrid->EnsureVisible(row, 1);
        first = false;
      }
    }
  } else if (m_nTarget == kTargetStakeList && m_nNextOrder > 0) {
    // Auto flush stays off during the updates. A return added between here and the second call
    // would leave it off.
    points->SetAutoFlush(0);
    points->pointMap().ForEach([&](CgPointLQ* p) {
      // An order other than 0 means the point is on the list already. Taking it again would change
      // its place and overwrite the kept role with the list's role 2.
      if (p->GetStakeOrder() != 0 || !Matches(p)) return true;
      // The role the point had is kept while it is on the list.
      p->setKeptRole(static_cast<int>(p->getRole()));
      p->setRole(static_cast<EnuvOzudedRoleType::Values>(2));
      // Starting from 5, three matches get 5, 6 and 7, and NextStakeOrder then answers 8 for the
      // caller to go on with.
      p->SetStakeOrder(m_nNextOrder++);
      points->UpdatePoint(p);
      ++found;
      return true;
    });
    points->SetAutoFlush(1);
  }
  return found;
}

void CFindDlg::OnOK() {
  // Search works on the members, so the controls must be read first.
  ReadControls();
  int found;
  if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
  found = Search(tw::jobdata::theJobPoints());
  if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
  CString text;
  text.Format(CLoadStr(28986), found);
  tw::jobdata::prompts::ShowNotice(GetTitle(), text);
  CXGDialog::OnOK();
}

namespace tw::jobdata {

CFindDlg* GetFindDlg() {
  // Kept to the end of the program run.
  static CFindDlg* dlg = nullptr;
  if (!dlg) {
    CLindquayApp* app = GetLindquayApp();
    // Without an application the landscape template is taken. The choice is made once; turning the
    // screen later does not change this instance.
    const bool wide = app ? app->IsLandscape() != 0 : true;
    dlg = new CFindDlg(wide ? CFindDlg::kTemplateWide : CFindDlg::kTemplateTall, AfxGetMainWnd());
  }
  return dlg;
}

}  // namespace tw::jobdata
