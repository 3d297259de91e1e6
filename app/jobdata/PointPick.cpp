/*
 * Fills a grid with a collection's points and turns the surveyor's choice back into a point.
 * PickPoint hands the collection and the current name to the installed seam and looks up the name
 * that comes back. FillPointPickGrid and PickedPointName are the two ends for code that shows the
 * grid: one builds and sorts the rows, the other reads the name from the selected one. Points are
 * identified by name throughout.
 */
#include "app/jobdata/PointPick.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/SurveyUtility.h"
#include "platform/framework/values/NullValue.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {

namespace {
PointPickSeam g_defaultPick;
PointPickSeam* g_pick = &g_defaultPick;
const bool pointPickDeclared = tw::DeclareSeams({"jobdata::PointPickSeam"});

CString Text(UINT id) { return CString(CLoadStr(id)); }

CSurveyUtility& Units() {
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility();
  static CSurveyUtility fallback;
  return fallback;
}

constexpr int kMetres = 1, kJobUnit = 0, kDecimalDegrees = 6, kLatitudeForm = 9, kLongitudeForm = 10;
}  // namespace

PointPickSeam& GetPointPickSeam() { return *g_pick; }
void SetPointPickSeam(PointPickSeam* seam) {
  g_pick = tw::MarkSeam("jobdata::PointPickSeam", seam) ? seam : &g_defaultPick;
}

int FillPointPickGrid(CGridCtrl& grid, const CgPointsLQ& points, int geodetic, const CString& current) {
  struct Column {
    UINT text;
    int width;
  };
  static const Column kColumns[] = {{27598, 60}, {27599, 60}, {27600, 80}, {27601, 80}, {27602, 80}, {27603, 80},
                                    {27604, 80}, {27605, 80}, {27606, 80}, {27607, 80}, {27608, 80}};
  // The first five columns serve both modes; the other six, latitude to height deviation, are
  // added for geodetic lists.
  const int columns = geodetic ? 11 : 5;
  grid.SetVirtualMode(FALSE);
  grid.SetRowCount(1);
  grid.SetColumnCount(columns);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(0);
  grid.SetGridLines(GVL_BOTH);
  grid.SetListMode(TRUE);
  grid.SetSingleRowSelection(TRUE);
  grid.SetEditable(FALSE);
  grid.SetHeaderSort(TRUE);
  grid.SetCompareFunction(&CGridCtrl::pfnCellNumericCompare);
  for (int c = 0; c < columns; ++c) {
    grid.SetItemText(0, c, Text(kColumns[c].text));
    grid.SetColumnWidth(c, kColumns[c].width);
  }
  CSurveyUtility& units = Units();
  // A null coordinate shows as an empty cell.
  auto distance = [&](double v, int from) {
    return v > kNullValue ? units.FormatDistance(v, from, kJobUnit) : CString();
  };
  points.pointMap().ForEach([&](CgPointLQ* p) {
    // Returning true goes on to the next point, so a point without a geodetic position is passed
    // over and does not end the walk.
    if (geodetic && !p->HasGeodetic()) return true;
    const int row = grid.InsertRow(p->getName());
    grid.SetItemText(row, 1, p->getCode());
    grid.SetItemText(row, 2, distance(p->getNorthing(), kJobUnit));
    grid.SetItemText(row, 3, distance(p->getEasting(), kJobUnit));
    grid.SetItemText(row, 4, distance(p->getElevation(), kJobUnit));
    if (geodetic) {
      grid.SetItemText(row, 5, units.FormatAngle(p->GetLat(), 0, kDecimalDegrees, kLatitudeForm));
      grid.SetItemText(row, 6, units.FormatAngle(p->GetLon(), 0, kDecimalDegrees, kLongitudeForm));
      // Height and deviations are converted from metres, unlike the coordinates above, which are
      // already in the job unit.
      grid.SetItemText(row, 7, distance(p->GetHgt(), kMetres));
      grid.SetItemText(row, 8, distance(p->GetLatStdDev(), kMetres));
      grid.SetItemText(row, 9, distance(p->GetLonStdDev(), kMetres));
      grid.SetItemText(row, 10, distance(p->GetHgtStdDev(), kMetres));
    }
    return true;
  });
  grid.SortItems(&CGridCtrl::pfnCellNumericCompare, 0, TRUE);
  // Searched only after the sort, because sorting moves rows and an index from InsertRow would be
  // out of date. Row 0 is the header, and an empty current name gives -1.
  for (int r = 1; r < grid.GetRowCount(); ++r)
    if (!current.IsEmpty() && grid.GetItemText(r, 0) == current) return r;
  return -1;
}

CString PickedPointName(CGridCtrl& grid) {
  const CCellRange range = grid.GetSelectedCellRange();
  const int row = range.GetMinRow();
  // A selection that starts in the header or beyond the last row counts as none.
  if (!range.IsValid() || row < grid.GetFixedRowCount() || row >= grid.GetRowCount()) return CString();
  return grid.GetItemText(row, 0);
}

}  // namespace tw::jobdata

int CgPointsLQ::PickPoint(CgPointLQ** inOut, int geodetic, CString title) {
  if (!inOut) return 0;
  const CString current = *inOut ? (*inOut)->getName() : CString();
  if (title.IsEmpty()) title = tw::jobdata::Text(27609);
  CString chosen;
  // A cancel, an empty name or a name not in the collection answers 0 and leaves the caller's
  // pointer as it was.
  if (tw::jobdata::GetPointPickSeam().Run(*this, geodetic, current, title, &chosen) != 1 || chosen.IsEmpty()) return 0;
  CgPointLQ* point = pointMap().Find(chosen);
  if (!point) return 0;
  *inOut = point;
  return 1;
}
