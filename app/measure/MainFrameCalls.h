#pragma once
// The main frame's bars and command menu as station setup and measuring switch them (the
// shell's CMainFrame, below this module). Each does nothing while the application has no main
// window. User-interface thread only.

class CXGDialog;
class CgPoint;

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

// The frame's tools and menus the survey screen's bars open. A start answers 0 when the tool is
// not in the program (or there is no main window).
// The main menu, posted to the frame: its loop runs from the frame's queue, not inside the
// key's own handler.
void ShowMainMenu();
void StakingMenu();
// The drawing tool (UI mode 16) on a start point, or none.
int ActivateDrawTool(CgPoint* start);
int ActivateInverseTool();
// The offset tool: the line is picked on the map first.
int ActivateOffsetTool();
// The point-pattern tool with an empty pattern name.
int ActivatePatternTool();
// UI mode 4 on (1) or back to mode 3 (0).
void ShowTopoToolbar2(int on);
// The reduced screen's two choices, kept by the frame (both on without one).
int ViewControlInMode4();
int InstrumentBarInMode4();
void SetViewControlVisible(int on);
void SetInstrumentBarVisible(int on);
// The notice of a function this build does not have.
void NotAvailable();

}  // namespace tw::measure::mainframe
