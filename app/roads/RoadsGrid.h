#pragma once
// Small pieces the road screens share: a grid made an empty read-only list with one heading
// row, the road screens' image strip, and a plan point of a model point.

#include <memory>
#include <vector>

#include "platform/framework/Afx.h"
#include "tools/calc/Crds.h"

class CGridCtrl;
class CImageList;
class PointType;

namespace tw::roads {

// Empties the grid and makes it a list: one heading row with the texts by id, no fixed
// column, whole rows selected, no editing.
void ResetListGrid(CGridCtrl& grid, const std::vector<UINT>& headings);
// The road screens' image strip (bitmap 430, 16-pixel images, white transparent), made once.
CImageList* RoadImages(std::unique_ptr<CImageList>& images);
// The point's plan position (null values when there is no point).
PNT PlanOf(const PointType* point);

}  // namespace tw::roads
