// Shows a virtual grid of 100,000 survey points in a real window, scrolled into the middle
// with a row range selected, for a look at how the grid comes out.
//   tw_grid_demo [--quit-after ms]

#include <cstdlib>
#include <cstring>

#include "platform/framework/Afx.h"
#include "platform/grid/GridCtrl.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

// PointCell indexes this by column for row 0, so it needs one title for each column set by
// SetColumnCount, six now.
const wchar_t* const kTitles[] = {L"Name", L"Northing", L"Easting", L"Elevation", L"Code", L"Description"};

// Works out a cell from its row and column alone, so no point is stored: row 0 gives the titles,
// rows 1 to 100,000 the made-up points.
BOOL PointCell(GV_DISPINFO* info, LPARAM) {
  const int r = info->item.row, c = info->item.col;
  info->item.nState |= GVIS_READONLY;
  info->item.nFormat = DT_VCENTER | DT_SINGLELINE | (c >= 1 && c <= 3 ? DT_RIGHT : DT_LEFT);
  if (r == 0) {
    info->item.strText = kTitles[c];
    if (c == 0) info->item.nState |= GVIS_SORTASCENDING;
    return TRUE;
  }
  if (r % 2) info->item.crBkClr = RGB(0xF0, 0xF0, 0xF0);
  else info->item.crBkClr = RGB(0xFF, 0xFF, 0xFF);
  switch (c) {
    case 0:
      info->item.strText.Format(L"%d", r);
      info->item.nState |= GVIS_NAMECOLUMN;
      break;
    case 1: info->item.strText.Format(L"%.3f", 5000.0 + r * 1.25); break;
    // The remainder makes the values repeat instead of rising with the row: row 976 gives 2488.000
    // and row 977 is back at 2000.000.
    case 2: info->item.strText.Format(L"%.3f", 2000.0 + (r % 977) * 0.5); break;
    case 3: info->item.strText.Format(L"%.3f", 100.0 + (r % 53) * 0.1); break;
    case 4: info->item.strText = (r % 3) ? L"FENCE" : L"TREE"; break;
    default: info->item.strText = (r % 5) ? L"" : L"boundary check"; break;
  }
  return TRUE;
}

class CDemoWnd : public CWnd {
 public:
  CGridCtrl grid;
  void OnSize(UINT type, int cx, int cy) override {
    CWnd::OnSize(type, cx, cy);
    // A size message can come while the window is being created, before the grid has a window of
    // its own to move.
    if (grid.m_hWnd) grid.MoveWindow(0, 0, cx, cy);
  }
};

class CDemoApp : public CWinApp {
 public:
  CDemoApp() : CWinApp(L"Grid check") {}
  int quitAfter = 0;
  CDemoWnd* wnd = nullptr;
  BOOL InitInstance() override {
    std::string error;
    // A failed load is not fatal: the error text is dropped and the resource handle stays as it
    // was.
    if (HINSTANCE res = tw::res::LoadDefaultModule(&error)) AfxSetResourceHandle(res);
    wnd = new CDemoWnd;
    wnd->CreateEx(0, L"TwGridDemo", L"Coordinate database", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 440),
                  nullptr, 0);
    m_pMainWnd = wnd;
    CGridCtrl& g = wnd->grid;
    g.Create(CRect(0, 0, 600, 440), wnd, 1150);
    g.SetVirtualMode(TRUE);
    g.SetCallbackFunc(&PointCell, 0);
    // One heading row and 100,000 points.
    g.SetRowCount(100001);
    g.SetColumnCount(6);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    g.SetDefCellHeight(g.GetDefCellHeight() + 1);
    for (int c = 0; c < 6; ++c) g.SetColumnWidth(c, c == 0 ? 60 : c == 5 ? 130 : 90);
    for (int r = 0; r < 100001; ++r) g.SetRowHeight(r, g.GetDefCellHeight());
    g.SetGridLines(GVL_BOTH);
    g.SetListMode(TRUE);
    g.SetEditable(FALSE);
    g.SetSelectedRange(50003, 1, 50005, 5);
    g.SetFocusCell(50005, 1);
    // The selected rows 50003 to 50005 lie between the two rows asked for here, so the selection
    // has rows in view around it.
    g.EnsureVisible(50000, 0);
    g.EnsureVisible(50012, 0);
    wnd->ShowWindow(SW_SHOW);
    // With 0, the default and also what atoi gives for text that is no number, no timer is set and
    // the window stays until it is closed.
    if (quitAfter > 0)
      wnd->SetTimer(1, static_cast<UINT>(quitAfter), [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    return TRUE;
  }
};

CDemoApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // The bound keeps argv[i + 1] within the arguments, so a flag without a value is ignored. The
  // value has to be stored before AfxWinMain, because InitInstance reads it.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--quit-after") == 0) theApp.quitAfter = std::atoi(argv[i + 1]);
  return AfxWinMain(argc, argv);
}
