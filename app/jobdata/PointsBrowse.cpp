// The coordinate grid's side of the point collection: the grid runs in virtual mode and asks
// for every visible cell, which is read from a browse over the points table, in name order or
// sorted by any shown column.

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/StoreEditHook.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/Crds.h"

using tw::jobdata::GetSeams;

namespace {

CString Text(UINT id) { return CString(CLoadStr(id)); }

// The units of the open job; a default formatter without an application (tests, tools).
CSurveyUtility& JobUnits() {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility();
  static CSurveyUtility fallback;
  return fallback;
}

int MonoDisplay() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetMonochrome() : 0;
}

// Row icons (indexes into bitmap 430) by survey role; -1 = none.
int RoleIcon(int role) {
  switch (role) {
    case 1: return 39;
    case 2: return 16;
    case 3: return 35;
    case 4: return 38;
    case 6: return 40;
    case 7: return 36;
    default: return -1;
  }
}

class WaitCursor {
 public:
  WaitCursor() { AfxGetApp() ? AfxGetApp()->BeginWaitCursor() : void(); }
  ~WaitCursor() { AfxGetApp() ? AfxGetApp()->EndWaitCursor() : void(); }
};

constexpr COLORREF kOddRow = 0xF0F0F0;
constexpr COLORREF kEvenRow = 0xFFFFFF;

}  // namespace

const std::vector<CgPointsLQ::BrowseColumn>& CgPointsLQ::BrowseColumns() {
  // Titles are read when first asked; the coordinate titles follow the coordinate order and
  // are read each time a header is drawn.
  static const std::vector<BrowseColumn> columns = [] {
    struct Entry {
      int field, shown;
      UINT title;  // 0 for the coordinates
      int axis;
    };
    const Entry entries[] = {{1, 1, 27551, -1},  {3, 1, 0, 0},       {4, 1, 0, 1},       {5, 1, 0, 2},
                             {6, 1, 27555, -1},  {2, 1, 27556, -1},  {12, 1, 27557, -1}, {10, 1, 27558, -1},
                             {19, 1, 27559, -1}, {11, 1, 27560, -1}, {7, 0, 27561, -1},  {8, 0, 27562, -1},
                             {9, 0, 27563, -1},  {13, 0, 27564, -1}, {14, 0, 27565, -1}, {15, 0, 27566, -1},
                             {16, 0, 27567, -1}, {17, 0, 27568, -1}, {18, 0, 27569, -1}};
    std::vector<BrowseColumn> out;
    for (const Entry& e : entries) out.push_back({e.field, e.shown, e.title ? Text(e.title) : CString(), e.axis});
    return out;
  }();
  return columns;
}

int CgPointsLQ::ShownColumnCount() {
  int n = 0;
  for (const BrowseColumn& c : BrowseColumns()) n += c.shown ? 1 : 0;
  return n;
}

int CgPointsLQ::BrowseColumnField(int column, const CSurveyUtility& units) {
  const auto& columns = BrowseColumns();
  if (column < 0 || column >= static_cast<int>(columns.size())) return 0;
  const BrowseColumn& c = columns[static_cast<std::size_t>(column)];
  if (c.axis < 0) return c.field;
  if (c.axis == 2) return 5;
  // Which of northing (3) and easting (4) the coordinate order shows at this axis: asked of
  // the order itself, so the answer does not depend on the length unit.
  double north = 0, east = 0;
  if (c.axis == 0) units.PutFirstCoordinate(1.0, nullptr, &north, &east);
  else units.PutSecondCoordinate(1.0, nullptr, &north, &east);
  return east != 0 ? 4 : 3;
}

void CgPointsLQ::SetupBrowseGrid(CGridCtrl* grid, int mode) {
  m_browseSort = 1;
  if (!grid) return;
  WaitCursor wait;
  if (!m_tableOpen || m_db.RelateCreate() != 1) return;
  m_browseGrid = grid;
  m_db.RelateSort(1);
  m_browseCount = m_db.RecCount();
  m_browseFields = m_db.RelateFieldCount();
  m_browseRefresh = 1;
  grid->SetVirtualMode(TRUE);
  grid->SetCallbackFunc(&CgPointsLQ::BrowseCellCallback, reinterpret_cast<LPARAM>(this));
  if (!m_browseImages) {
    m_browseImages = new CImageList;
    if (!m_browseImages->Create(430, 16, 1, RGB(255, 255, 255))) {
      delete m_browseImages;
      m_browseImages = nullptr;
    }
  }
  if (m_browseImages) grid->SetImageList(m_browseImages);
  grid->SetDefCellHeight(grid->GetDefCellHeight() + 1);
  // Rows are browse positions: a selection made over an earlier browse (another job, or the
  // same job before it was closed) names other points now.
  grid->ResetSelectedRange();
  grid->SetFocusCell(-1, -1);
  grid->SetRowCount(static_cast<int>(m_browseCount) + 1);
  grid->SetColumnCount(ShownColumnCount());
  grid->SetFixedRowCount(1);
  grid->SetFixedColumnCount(1);
  grid->SetRowResize(FALSE);
  grid->SetColumnResize(TRUE);
  grid->SetGridLines(GVL_BOTH);
  grid->SetEditable(FALSE);
  grid->EnableSelection(TRUE);
  grid->EnableDragAndDrop(FALSE);
  grid->SetListMode(TRUE);
  grid->SetFixedRowSelection(FALSE);
  grid->SetFixedColumnSelection(TRUE);
  grid->SetSingleRowSelection(mode == 1 ? TRUE : FALSE);
  grid->SetRedraw(TRUE);
  grid->Refresh();
}

BOOL CgPointsLQ::BrowseCellCallback(GV_DISPINFO* info, LPARAM data) {
  auto* self = reinterpret_cast<CgPointsLQ*>(data);
  if (!info || !self || !self->m_browseRefresh) return 1;
  if (self->m_browseGrid && !self->m_browseGrid->IsCellVisible(info->item.row, info->item.col)) return 1;
  self->BrowseCell(info->item);
  return 1;
}

void CgPointsLQ::BrowseCell(GV_ITEM& item) {
  const int row = item.row, col = item.col;
  item.nState |= GVIS_READONLY;
  item.nFormat = 4;  // vertically centred
  item.iImage = -1;
  const bool fixed = row == 0 || col == 0;
  if (!fixed && !MonoDisplay()) item.crBkClr = (row % 2) ? kOddRow : kEvenRow;
  const auto& columns = BrowseColumns();
  if (col < 0 || col >= static_cast<int>(columns.size())) return;
  CSurveyUtility& units = JobUnits();
  const int field = BrowseColumnField(col, units);
  if (row == 0) {
    const BrowseColumn& c = columns[static_cast<std::size_t>(col)];
    item.strText = c.axis >= 0 ? units.GetCoordinateLabel(c.axis, 1) : c.title;
    if (field == std::abs(m_browseSort)) item.nState |= m_browseSort > 0 ? GVIS_SORTASCENDING : GVIS_SORTDESCENDING;
    return;
  }
  if (m_db.RelateGoto(row) != 1) return;
  item.strText = m_db.FormatField(m_db.RelateFieldName(field), m_db.RelateFieldData(field));
  if (col != 0) return;
  item.nState |= GVIS_NAMECOLUMN;
  CString name;
  m_db.ReadName(name);
  const int setup = GetSeams().survey->SetupRole(name);
  if (setup == 1) item.iImage = 10;
  else if (setup == 2) item.iImage = 11;
  else item.iImage = RoleIcon(static_cast<int>(CSurveyUtility::ParseNumber(m_db.RelateFieldData(12))));
}

void CgPointsLQ::SortByColumn(CGridCtrl* grid, int row, int column) {
  if (row != 0 || column < 0 || column >= ShownColumnCount()) return;
  const int field = BrowseColumnField(column, JobUnits());
  m_browseSort = std::abs(m_browseSort) == field ? -m_browseSort : field;
  {
    WaitCursor wait;
    m_db.RelateSort(m_browseSort);
  }
  if (grid) {
    grid->ResetSelectedRange();
    grid->Refresh();
  }
}

std::vector<CString> CgPointsLQ::SelectedRowNames(CGridCtrl* grid) {
  std::vector<CString> names;
  if (!grid || !m_tableOpen) return names;
  const CCellRange range = grid->GetSelectedCellRange();
  if (!range.IsValid() || range.GetMinRow() < 1) return names;
  for (int row = range.GetMinRow(); row <= range.GetMaxRow(); ++row) {
    if (!(grid->GetItemState(row, 1) & GVIS_SELECTED) || m_db.RelateGoto(row) != 1) continue;
    CString name;
    m_db.ReadName(name);
    names.push_back(name);
  }
  return names;
}

int CgPointsLQ::DeleteSelectedRows(CGridCtrl* grid) {
  if (!grid) return 0;
  const CCellRange range = grid->GetSelectedCellRange();
  if (!range.IsValid() || range.GetMinRow() < 1) return 0;
  // Every selected row is named before the first point goes: a deletion changes the rows
  // behind it, and the browse is sorted once at the end instead of after each point.
  m_browseRefresh = 0;
  const std::vector<CString> names = SelectedRowNames(grid);
  tw::jobdata::prompts::BeginProgress(Text(27612), Text(27613), static_cast<int>(names.size()));
  CSvPnts* access = m_pSvPnts ? m_pSvPnts : tw::jobdata::CurrentPointAccess();
  int deleted = 0, step = 0;
  const int flushing = GetAutoFlush();
  SetAutoFlush(0);
  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(true);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    tw::jobdata::prompts::StepProgress(++step);
    CgPointLQ* p = access ? access->NameLookup(*it) : m_points.Find(*it);
    if (!p) continue;
    PNT pnt;
    crds_initPnt(&pnt);
    p->getPnt(&pnt);
    GetSeams().raw->WriteDeletePoint(pnt);
    if (access) access->DeletePoint(p);
    else DeletePoint(p);
    ++deleted;
  }
  tw::jobdata::ThePointSurfaceKeeper().HoldRebuilds(false);
  // One flush for the whole deletion; a failure is shown as a failed store would be.
  if (flushing && !SetAutoFlush(1)) tw::jobdata::prompts::ShowNotice(Text(27612), Text(27619));
  tw::jobdata::prompts::EndProgress();
  grid->EnableSelection(FALSE);
  grid->ResetSelectedRange();
  grid->EnableSelection(TRUE);
  ResortBrowse(grid);
  return deleted;
}

void CgPointsLQ::ResortBrowse(CGridCtrl* grid) {
  if (!m_tableOpen) return;
  m_db.RelateSort(m_browseSort);
  m_db.RelateFirst();
  m_browseCount = m_db.RecCount();
  m_browseRefresh = 1;
  if (grid) {
    grid->SetRowCount(static_cast<int>(m_browseCount) + 1);
    grid->Refresh();
  }
}

CgPointLQ* CgPointsLQ::SelectedRowPoint(CGridCtrl* grid) {
  if (!grid || !m_tableOpen) return nullptr;
  const CCellRange range = grid->GetSelectedCellRange();
  if (!range.IsValid() || range.GetMinRow() < 1 || m_db.RelateGoto(range.GetMinRow()) != 1) return nullptr;
  CString name;
  m_db.ReadName(name);
  CSvPnts* access = m_pSvPnts ? m_pSvPnts : tw::jobdata::CurrentPointAccess();
  return access ? access->NameLookup(name) : m_points.Find(name);
}

int CgPointsLQ::EditSelectedRow(CGridCtrl* grid) {
  CgPointLQ* p = SelectedRowPoint(grid);
  if (!p) return 0;
  PNT pnt;
  crds_initPnt(&pnt);
  p->getPnt(&pnt);
  if (tw::jobdata::RunStoreEditDialog(tw::jobdata::StoreEditRun::kEditPoint, &pnt, grid ? grid->GetParent() : nullptr,
                                      nullptr) != IDOK)
    return 0;
  GetSeams().raw->WriteStorePoint(pnt);
  // The edited point may have moved in the browse's order.
  ResortBrowse(grid);
  return 1;
}

void CgPointsLQ::SummaryText(CString& out) {
  out = Text(27614);
  if (!m_tableOpen) return;
  WaitCursor wait;
  long count = 0;
  double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};  // easting, northing, elevation
  CString used, freeList;
  bool haveNumber = false, runOpen = false;
  long last = 0;
  // Name-index order; only names of job points count (a deleted record's name is free).
  for (int rc = m_db.RecFirst(); rc == 1; rc = m_db.RecNext()) {
    CString name;
    m_db.ReadName(name);
    CgPointLQ* p = m_points.Find(name);
    if (!p) continue;
    const double v[3] = {p->getEasting(), p->getNorthing(), p->getElevation()};
    for (int i = 0; i < 3; ++i) {
      if (count == 0 || v[i] < mn[i]) mn[i] = v[i];
      if (count == 0 || v[i] > mx[i]) mx[i] = v[i];
    }
    ++count;
    // A name is a number when it is exactly its value written as a whole number.
    wchar_t* end = nullptr;
    const long value = std::wcstol(name.GetString(), &end, 10);
    CString back;
    back.Format(L"%d", static_cast<int>(value));
    if (name.IsEmpty() || back != name || value < 0) continue;
    CString piece;
    if (!haveNumber) {
      piece.Format(L"  %s", name.GetString());
      used += piece;
    } else if (value != last + 1) {
      if (runOpen) {
        piece.Format(L"-%d", static_cast<int>(last));
        used += piece;
      }
      piece.Format(L",\r\n  %d", static_cast<int>(value));
      used += piece;
      runOpen = false;
    } else {
      runOpen = true;
    }
    // The free numbers between the last number (0 at the start) and this one.
    const long from = haveNumber ? last : 0;
    if (value - from == 2) {
      piece.Format(L"  %d,\r\n", static_cast<int>(from + 1));
      freeList += piece;
    } else if (value - from > 2) {
      piece.Format(L"  %d-%d,\r\n", static_cast<int>(from + 1), static_cast<int>(value - 1));
      freeList += piece;
    }
    haveNumber = true;
    last = value;
  }
  // The last run is closed and the numbers after the last one are free, whatever name comes
  // last in the index.
  if (haveNumber) {
    CString piece;
    if (runOpen) {
      piece.Format(L"-%d", static_cast<int>(last));
      used += piece;
    }
    piece.Format(L"  %d-", static_cast<int>(last + 1));
    freeList += piece;
  }
  if (count == 0) return;
  CSurveyUtility& units = JobUnits();
  auto coordinates = [&](const double* v) {
    units.SetCoordinates(v[1], v[0], v[2]);
    CString text;
    for (int axis = 0; axis < 3; ++axis) {
      text += units.GetCoordinateLabel(axis, 1);
      text += L" ";
      text += units.FormatCoordinate(axis);
      if (axis < 2) text += L"  ";
    }
    return text;
  };
  CString part;
  out.Format(CLoadStr(27615), static_cast<int>(count));
  part.Format(CLoadStr(27616), coordinates(mn).GetString());
  out += part;
  part.Format(CLoadStr(27617), coordinates(mx).GetString());
  out += part;
  part.Format(CLoadStr(27618), used.GetString());
  out += part;
  part.Format(CLoadStr(27621), freeList.GetString());
  out += part;
}
