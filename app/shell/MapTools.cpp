/*
 * Keeps the fixed table that ties the frame's map tool bars to their templates, docking side and
 * UI modes, and holds the installed MapTools object. Until one is installed, callers get a default
 * whose methods do nothing.
 */
#include "app/shell/MapTools.h"

#include "tools/base/XGToolbar.h"
#include "platform/system/SeamInstalls.h"

namespace tw::shell {

namespace {

// Show order of the frame; the row numbers give the creation order.
constexpr MapBarInfo kRows[] = {
    {kViewControlRow, 2065, true, -1},    {kLineCmdRow, 2027, false, 6},     {k3DCtrlRow, 2109, false, 13},
    {kSelectPointRow, 2069, false, 9},    {kSelectLineRow, 2905, false, 10}, {kPointToolRow, 2031, false, 5},
    {kLinePartitionRow, 2979, false, 27}, {kOffsetRow, 2889, false, 12},     {kInvertRow, 2113, false, 14},
    {kInverseRow, 2163, false, 18},
};

MapTools g_none;
MapTools* g_tools = nullptr;
const bool mapToolsDeclared = tw::DeclareSeams({"shell::MapTools"});

}  // namespace

const MapBarInfo* MapBarRows(int* count) {
  *count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
  return kRows;
}

// Row 12, for example, finds template 2027 and mode 6; a row not in the table gives null.
const MapBarInfo* FindMapBarRow(int row) {
  for (const MapBarInfo& r : kRows)
    if (r.row == row) return &r;
  return nullptr;
}

MapTools& GetMapTools() { return g_tools ? *g_tools : g_none; }
void SetMapTools(MapTools* tools) {
  g_tools = tools;
  tw::MarkSeam("shell::MapTools", tools);
}

}  // namespace tw::shell
