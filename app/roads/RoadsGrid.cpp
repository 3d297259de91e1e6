/*
 * Brings a grid to an empty list state, keeps one image strip per holder and reduces a model point
 * to plan coordinates.
 */
#include "app/roads/RoadsGrid.h"

#include "app/shell/XGDialog.h"
#include "platform/grid/GridCtrl.h"
#include "tools/model/PointType.h"

namespace tw::roads {

void ResetListGrid(CGridCtrl& g, const std::vector<UINT>& headings) {
  g.CancelEditing();
  g.DeleteAllItems();
  g.SetColumnCount(static_cast<int>(headings.size()));
  // Row 0 must exist before it can be fixed and before the headings are written into it.
  g.SetRowCount(1);
  g.SetFixedRowCount(1);
  g.SetFixedColumnCount(0);
  g.SetListMode(TRUE);
  g.SetSingleRowSelection(TRUE);
  g.SetEditable(FALSE);
  for (int c = 0; c < static_cast<int>(headings.size()); ++c) g.SetItemText(0, c, ShellText(headings[c]));
}

CImageList* RoadImages(std::unique_ptr<CImageList>& images) {
  if (!images) {
    images = std::make_unique<CImageList>();
    images->Create(430, 16, 1, RGB(255, 255, 255));
  }
  return images.get();
}

PNT PlanOf(const PointType* point) {
  PNT out;
  // Only N and E are taken from the point; other fields keep what crds_initPnt gave them.
  crds_initPnt(&out);
  if (point) {
    out.N = point->getNorthing();
    out.E = point->getEasting();
  }
  return out;
}

}  // namespace tw::roads
