#pragma once
// The job's point pick list: a collection's points as rows of name, code and coordinates (in
// geodetic mode only the points with a geodetic position, with it and its deviations), sorted
// by name as numbers, opened on the point the caller had, and shown in the pop-up list the
// program installs. CgPointsLQ::PickPoint is the entry.
// User-interface thread only.

#include "platform/framework/values/CString.h"

class CGridCtrl;
class CgPointsLQ;

namespace tw::jobdata {

// Sets the grid up as the pick list and fills it; the row holding the current name (-1 when
// none does).
int FillPointPickGrid(CGridCtrl& grid, const CgPointsLQ& points, int geodetic, const CString& current);
// The name in the first cell of the selected row; empty when no row is selected.
CString PickedPointName(CGridCtrl& grid);

// Shows the pick list. 1 and the chosen point's name, 0 when the surveyor cancelled, the list
// has no rows or there is no window; the default has none and answers 0.
class PointPickSeam {
 public:
  virtual ~PointPickSeam() = default;
  virtual int Run(const CgPointsLQ& points, int geodetic, const CString& current, const CString& title,
                  CString* chosen) {
    (void)points, (void)geodetic, (void)current, (void)title, (void)chosen;
    return 0;
  }
};
PointPickSeam& GetPointPickSeam();
// Null puts the default back; the installer keeps the object alive.
void SetPointPickSeam(PointPickSeam* seam);

}  // namespace tw::jobdata
