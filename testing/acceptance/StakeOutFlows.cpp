// Flows of stake-out as the surveyor meets it: a road whose design is not complete.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QtCore/qnamespace.h>

#include "platform/framework/Wnd.h"
#include "platform/grid/GridCtrl.h"
#include "testing/acceptance/Driver.h"
#include "testing/acceptance/Flows.h"
#include "testing/acceptance/TotalStation.h"

using namespace tw::acceptance;

namespace {

constexpr int kRoadName = 2978, kStartStation = 2906, kStartNorth = 2900, kStartEast = 2901;
constexpr int kEditorGrid = 1150, kAddElement = 1718;

// Taps the cell (row under the fixed rows, column) of the grid with the id on the active screen.
void TapGridCell(Driver& d, int id, int row, int col) {
  int x = -1, y = -1;
  void* hwnd = nullptr;
  for (const Control& c : d.Controls())
    if (c.id == id) hwnd = c.hwnd;
  d.OnUi([&] {
    auto* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandle(static_cast<HWND>(hwnd)));
    if (!grid) return;
    const int r = grid->GetFixedRowCount() + row;
    grid->EnsureVisible(r, col);
    RECT rect;
    if (!grid->GetCellRect(r, col, &rect)) return;
    x = (rect.left + rect.right) / 2;
    y = (rect.top + rect.bottom) / 2;
  });
  if (x < 0) d.Fail("no cell " + std::to_string(row) + "," + std::to_string(col) + " in the grid");
  d.TapAt(id, x, y);
}

// Types a value into the element editor's value cell (row) and ends the edit with Enter.
void EditValue(Driver& d, int row, const std::wstring& value) {
  TapGridCell(d, kEditorGrid, row, 1);
  d.Type(value);
  d.Key(Qt::Key_Return);
}

}  // namespace

// A road with a horizontal alignment only (no vertical profile, no template, no cross sections)
// cannot be staked: the road settings' Stake says what it lacks and goes back to the road list
// instead of opening alignment stake-out on an empty design.
TEST(StakeOutFlows, ARoadWithoutProfileGoesBackToTheRoadListWithTheReason) {
  DeviceFolder device;
  const SessionResult r = RunSession(device, [&](Driver& d) {
    NewMetricJob(d, L"Road1");
    d.Tap(L"Survey");
    d.WaitText(L"Store a first point");
    d.Tap(L"No");
    d.WaitText(L"Stake");
    d.Tap(L"Stake");
    d.WaitScreen(L"Stake out");
    d.Tap(L"Roads");
    d.WaitScreen(L"Roads");
    d.Tap(L"New");
    d.WaitScreen(L"New road");
    d.Fill(kRoadName, L"RoadA");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    d.Fill(kStartStation, L"0");
    d.Fill(kStartNorth, L"1000");
    d.Fill(kStartEast, L"2000");
    d.TapId(kStartStation);
    d.Tap(L"Geometry");
    d.ChoosePopup(L"Edit horizontal alignment");
    d.WaitScreen(L"Alignment: RoadA");
    d.TapId(kAddElement);
    d.ChoosePopup(L"Line");
    d.WaitScreen(L"Line");
    EditValue(d, 4, L"45");
    EditValue(d, 5, L"100");
    d.Tap(L"OK");
    d.WaitScreen(L"Alignment: RoadA");
    d.Tap(L"OK");
    d.WaitScreen(L"Road: RoadA");
    d.Tap(L"Stake");
    d.WaitText(L"no vertical profile");
    d.Tap(L"OK");
    d.WaitScreen(L"Roads");
    d.Terminate();
  });
  ASSERT_TRUE(r.flowPassed);
}
