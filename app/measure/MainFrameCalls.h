#pragma once
// The main frame's bars and command menu as station setup and measuring switch them (the
// shell's CMainFrame, below this module). Each does nothing while the application has no main
// window. User-interface thread only.

class CXGDialog;

namespace tw::measure::mainframe {

void SetCmdMenu();
// The current mode's measure tool bar shown (1) or hidden (0), the map's pick with it.
void ShowMeasureToolbar(int on);
// The program's full-screen setting applied again.
void RestoreFullScreen();
// The main window brought back in front (after a modal step of a measure mode).
void ShowMain();
// UI mode 26, the resection bar over the map; off goes back to the mode before. 1 when the bar
// is up.
int ActivateResectionTool(int on);
// UI mode 21: the map with the bar whose return key shows the dialog again.
void ShowMapViewBar(CXGDialog* back);
// The map's work-area texts shown (0) or the normal display back (1).
void HideMapText(int mode);

}  // namespace tw::measure::mainframe
