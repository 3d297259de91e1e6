#pragma once
// The program's single main window: the map host in the middle, the tool bars docked over it
// (shown by user-interface mode), the hand-held's application keys, and timer 1 that switches
// map updates on once the start-up work flow has left its first main menu.

#include <memory>

#include "platform/framework/Afx.h"
#include "tools/base/LQBaseApp.h"
#include "tools/base/XGToolbar.h"

class CLindquayView;
class CMapToolbar;
class CMapViewBar;
class CNDCSectionViewbar;
class CXGDialog;
class Object;
class ParcelLQ;
struct segment_pnt;
struct figure_rec;

class CMainFrame : public CLQBaseMainFrame {
  DECLARE_DYNCREATE(CMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSetFocus(CWnd* old) override;
  // The window system's close of the main window (its title bar's close button) is a close
  // request: the program ends as a stop signal ends it (CLindquayApp::OnCloseRequest), whatever
  // screen or work is under way. The close the shut-down itself sends closes the window.
  void OnClose() override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Hooks the tools library calls. The map's pick tools stay at the base's answers until the
  // map brings its bars.
  void RegisterPPCHotKey(int doRegister, HWND window) override;
  void Show() override;
  void SetFullscreen(int on) override;
  int GetUIMode() override { return m_nUIMode; }
  CDialogBar* GetWorkerToolbar() override { return m_pWorkerBar; }
  void SetUIMode(int mode) override { m_nUIMode = mode; }
  void SetCmdMenu() override;
  // The map tools' bars (app/shell/MapTools.h): UI mode 18 the inverse, 9 the pick of a point.
  CInverseToolbar* ActivateInverseTool(int activate, CgPoint* start, CEditEx* field, unsigned int mode) override;
  CSelectPointToolbar* ActivateSelectPointTool(int activate, const wchar_t* prompt, const wchar_t* startName,
                                               void (*callback)(int, CgPointLQ*), int databaseOnly,
                                               CEditEx* field) override;
  // The points browser: the coordinate database picks one job point.
  CgPoint* DBFBrowseSelect() override;
  // Command 1573: the coordinate database, made once and kept, shown modeless.
  void OnCoordinateDatabase();
  CXGDialog* GetCoordinateDatabase() const { return m_pCoordDb.get(); }

  // The bars over the map, made once and hidden; the measuring, stake-out, COGO and map
  // tools add theirs as they land. The frame makes them as it is made, unless the program
  // defers them past its first window (CLindquayApp::DefersToolbars); MakeToolbars then makes
  // them, shown as the screen's mode wants. Once made, neither makes them again.
  void CreateToolbars();
  void MakeToolbars();
  bool ToolbarsMade() const { return m_bToolbarsMade; }
  // UI mode 21: the calling dialog steps aside for the map; off shows it again.
  CMapViewBar* ShowMapViewBar(int on, CXGDialog* caller);
  // UI mode 19, the plain map screen the main menu's map key leads to: its bar's menu key
  // comes back to the main menu. Off restores the mode that was up before.
  CMapToolbar* ShowMapToolbar(int on);
  // The map bar's menu key: the bar goes and the main menu comes back (command 2589).
  void ReturnToMenuFromMap();
  // UI mode 22 for the stake-out bar's cross-section; answers the section's segment key.
  long ShowSectionView(int on);
  CMapViewBar* GetMapViewBar() const { return m_pMapViewBar.get(); }
  CNDCSectionViewbar* GetSectionViewBar() const { return m_pSectionBar.get(); }
  CMapToolbar* GetMapToolbar() const { return m_pMapToolbar.get(); }

  // The bar the program handed for a row of the bar table (tw::shell::MapBarRow); null when none.
  CXGToolbar* GetMapBar(int row) const;
  // The measuring bars (rows 28 reduced screen, 29 survey screen, 31 live observations); null
  // when the program has none.
  CControlBar* GetMeasureBar(int row) const;
  // UI mode 4, the reduced screen with its bar as the worker bar; off goes back to mode 3.
  void ShowTopoToolbar2(int on);
  // Shows (1) or hides (0) the measure bar of the current mode (3 or 4); the map picks points
  // only while it shows.
  void ShowMeasureToolbar(int on);
  // The live observation bar, in every mode while on; the instrument streams for it.
  void ShowObservationBar(int on);
  int IsObservationBarShown() const { return m_bObservationBar; }
  // Whether the reduced screen (UI mode 4) also shows the view-control bar, the instrument bar.
  void SetViewControlVisible(int on);
  void SetInstrumentBarVisible(int on);
  int GetViewControlVisible() const { return m_bViewControlIn4; }
  int GetInstrumentBarVisible() const { return m_bInstrumentBarIn4; }
  // The instrument tool bar the total-station services made (null without one).
  CControlBar* GetInstrumentBar() const { return m_pInstrumentBar; }
  // UI mode 5, the point tool bar on a tapped point; 14 compute-and-store; 10 the pick of a
  // line for a requesting window. Off returns to the mode each came over.
  void ActivatePointTool(int on, CgPoint* point);
  void ActivateInvertTool(int on);
  // UI mode 13, the 3D control bar; 27 the divide-line bar on a figure segment.
  void Activate3DControl(int on);
  void ActivatePartitionTool(int on, segment_pnt* node);
  void ActivateSelectLineTool(int on, CWnd* requester);
  // What a requester of a line pick other than the offset bar is sent when the pick ends:
  // lParam the picked line-work figure (figure_rec*), null when none was picked.
  static constexpr UINT kLinePickedMessage = WM_APP + 0x2606;
  // UI mode 12, the offset bar on a figure (with a point: on that point). Without a figure the
  // line is picked first and the bar opens on it. Off clears its preview and, with
  // returnToMenu 1, goes back to the menu.
  void ActivateOffsetTool(int on, figure_rec* figure, CgPoint* point, int returnToMenu);
  // UI mode 6, the figure-line command bar on the segment that starts at the node; it opens
  // only over the survey screens (UI modes 3, 5, 6, and the plain map screen 19). Off goes back
  // to the mode it came over and clears the map message.
  void ActivateLineCmdBar(int on, segment_pnt* node);
  // UI mode 25, the volume-area bar of the surface screens (made on first use from template
  // 2850 along the bottom edge): its picks of a figure give the volume boundary. Off returns to
  // the mode it came over. Null when there is no such bar.
  CXGToolbar* ActivateSurfaceTool(int on);
  CXGToolbar* GetSurfaceToolbar() const { return m_pSurfaceBar.get(); }
  // UI mode 16, the drawing tool bar, on a start point or at the end of a figure (either may be
  // null); off clears its preview, goes back to the mode it came over (3 for its own) and to the
  // menu. UI mode 24, the baseline tool bar; off goes back to the mode it came over. The bars
  // come from the COGO tools, made on first use; null when there are none.
  CXGToolbar* ActivateDrawTool(int on, CgPoint* start, figure_rec* figure);
  CXGToolbar* ActivateBaselineTool(int on);
  CXGToolbar* GetCogoToolbar(int uiMode) const;
  // UI mode 26, the resection bar (row 8, made by the survey services); off ends its map pick,
  // clears its sketch and goes back to the mode before. 1 when the bar is up.
  int ActivateResectionTool(int on);
  CControlBar* GetResectionBar() const { return m_pResectionBar; }
  // UI mode 23, the area tool bar (template 2696); off returns to the mode it came over.
  CXGToolbar* ActivateAreaTool(int on);
  CXGToolbar* GetAreaToolbar() const { return m_pAreaBar.get(); }
  // UI mode 17, the point pattern bar of the COGO tools (made on first use from template 2906
  // along the bottom edge); a non-empty name is the pattern file it reads. Off goes back to the
  // mode it came over and to the menu. Null when there is no such bar.
  CXGToolbar* ActivatePatternTool(int on, const CString& patternFile);
  CXGToolbar* GetPatternBar() const { return m_pPatternBar.get(); }
  // The pattern file the pattern bar is being started on.
  const CString& GetToolPatternFile() const { return m_strToolPatternFile; }
  // UI mode 8, the traverse and intersection bar of the COGO tools (made on first use from
  // template 2032 along the bottom edge). Off returns to the mode it came over and posts the
  // return to the menu. Null when there is no such bar.
  CXGToolbar* ActivateTravIntersect(int on);
  CXGToolbar* GetTravIntersectBar() const { return m_pTravBar.get(); }
  // UI modes 28 and 29, the template save and open bars of the COGO tools (made on first use
  // from templates 2983 and 2986). Off returns to the mode they came over and to the menu.
  CXGToolbar* ActivateTemplateSave(int on);
  CXGToolbar* ActivateTemplateOpen(int on);
  // UI mode 20, the parcel tool bar of the COGO tools on a tapped parcel (made on first use from
  // template 2028 along the bottom edge). Off returns to the mode it came over. Null when there
  // is no such bar.
  CXGToolbar* ActivateParcelTool(int on, ParcelLQ* parcel);
  // The parcel the parcel tool is being started on (null outside that start).
  ParcelLQ* GetToolParcel() const { return m_pToolParcel; }
  // Command 1913: the parcels list of the COGO tools, shown modeless.
  void OnParcelsList();
  // Map picks: the listener gets them through Object::InputCallback (code 2382) in the pick
  // mode given (2 points, 3 lines); clearing the request clears the map message and goes back
  // to pick mode 1, where a tapped point opens the point tool bar (UI modes 3 to 6).
  void SetPickListener(int mode, Object* listener);
  void ClearPickRequest();
  void SendPickToRequester(Object* item, long value);
  void SendPickedId(void* item);
  void CancelPickRequest();
  void OnItemPicked(Object* item);
  int GetPickMode() const { return m_nPickMode; }
  Object* GetPickListener() const { return m_pPickListener; }
  // An alignment tapped on the map; command 22 then opens the road settings on it.
  void SetPickedAlignment(Object* alignment) { m_pPickedAlignment = alignment; }
  Object* GetPickedAlignment() const { return m_pPickedAlignment; }
  void OnAlignmentSettings();
  // The main menu's measure modes, run once the menu has made way for the map: the main menu
  // comes back when no mode was started (or the mode's screen posts the return to the menu).
  static constexpr UINT kMeasureModesCommand = 2590;
  void OnMeasureModes();
  // The model in grey (0) while a tool draws its sketch, back in colour (1) afterwards.
  void HideMapText(int mode);

  // A hardware key for the keyboard map and the input-panel action; TRUE when it was used.
  BOOL DispatchKey(int key);

  CLindquayView* GetMapView();
  void RedrawMap();
  void ShowToolbarHelp(int uiMode);
  void OnReturnToMenu();
  void OnPopupItem(UINT id);
  void OnUpdatePopupItem(CCmdUI* ui);

  static CString ToolbarHelpPage(int uiMode);
  int GetTimerTicks() const { return m_nTicks; }
  int IsTimerRunning() const { return m_bTimer; }
  // Timer 1: started once the start-up command has finished (never while its menus are up, so
  // the idle program sleeps); on its second tick the map's updates go on and it stops.
  void StartStartupTimer();

 private:
  int m_nUIMode = 3;
  int m_nMapBarPrevious = 3;  // the mode the map bar came over
  CDialogBar* m_pWorkerBar = nullptr;
  int m_nTicks = 0;
  int m_bTimer = 0;
  bool m_bToolbarsMade = false;
  HWND m_hHotKeyOwner = nullptr;
  std::unique_ptr<CNDCSectionViewbar> m_pSectionBar;
  std::unique_ptr<CMapToolbar> m_pMapToolbar;
  std::unique_ptr<CMapViewBar> m_pMapViewBar;
  CControlBar* m_pInstrumentBar = nullptr;  // owned by the total-station services
  // The measuring bars (owned by the survey services) and their switches' flags.
  CControlBar* m_pTopoBar2 = nullptr;
  CControlBar* m_pTopoBar3 = nullptr;
  CControlBar* m_pObservationBar = nullptr;
  int m_bViewControlIn4 = 1;
  int m_bInstrumentBarIn4 = 1;
  int m_bObservationBar = 0;
  int m_bMeasureBarShown = 1;
  // The dialog that stepped aside for the map-view bar, and its window, so a dialog that has
  // gone meanwhile is not shown again.
  CXGDialog* m_pMapViewCaller = nullptr;
  HWND m_hMapViewCaller = nullptr;
  std::unique_ptr<CXGDialog> m_pCoordDb;

  // The map tools' bars by row, made in CreateToolbars; shown by SetCmdMenu.
  void CreateMapBars(int firstRow, int lastRow);
  void ShowMapBars();
  // The common part of a map bar's switch: on remembers the mode, makes the bar the worker bar
  // and sets the mode; off restores the remembered mode (3 for the bar's own) and clears the
  // worker bar when it is still this one. Both lay out. Null when the row has no bar.
  CXGToolbar* SwitchMapBar(int row, int mode, int on, int& remembered);
  std::unique_ptr<CXGToolbar> m_mapBars[32];
  int m_nPointToolPrevious = 3;
  int m_nSelectPointPrevious = 3;
  int m_nInversePrevious = 3;
  int m_nInvertPrevious = 3;
  int m_n3DPrevious = 3;
  int m_nPartitionPrevious = 3;
  int m_nLineCmdPrevious = 3;
  int m_nSelectLinePrevious = 3;
  int m_nPickMode = 1;
  Object* m_pPickListener = nullptr;
  // The edit field waiting for the inverse (mode 18) or the pick of a point (mode 9).
  CEditEx* m_pRequesterField = nullptr;
  int m_nRequesterKind = 0;
  int m_nRequesterMode = 3;
  CWnd* m_pLineRequester = nullptr;
  int m_nOffsetPrevious = 3;
  std::unique_ptr<CXGToolbar> m_pSurfaceBar;
  int m_nSurfacePrevious = 3;
  // The COGO tools' map bars (drawing 16, area 23, baseline 24) and the modes they came over.
  CXGToolbar* SwitchCogoBar(int uiMode, int on, CgPoint* start, figure_rec* figure);
  std::unique_ptr<CXGToolbar> m_pDrawBar, m_pBaselineBar;
  int m_nDrawPrevious = 3;
  int m_nBaselinePrevious = 3;
  CgPoint* m_pOffsetPoint = nullptr;       // the point the offset bar opens on after a line pick
  CControlBar* m_pResectionBar = nullptr;  // owned by the survey services
  int m_nResectionPrevious = 3;
  std::unique_ptr<CXGToolbar> m_pAreaBar;
  int m_nAreaPrevious = 3;
  std::unique_ptr<CXGToolbar> m_pPatternBar;
  int m_nPatternPrevious = 3;
  CString m_strToolPatternFile;
  std::unique_ptr<CXGToolbar> m_pTravBar;
  int m_nTravPrevious = 3;
  std::unique_ptr<CXGToolbar> m_pTemplateSaveBar, m_pTemplateOpenBar;
  int m_nTemplateSavePrevious = 3, m_nTemplateOpenPrevious = 3;
  std::unique_ptr<CXGToolbar> m_pParcelBar;
  int m_nParcelPrevious = 3;
  ParcelLQ* m_pToolParcel = nullptr;
  Object* m_pPickedAlignment = nullptr;
};

// The size of the hand-held screen the window takes: the simulated screen (TW_SCREEN) when
// one is given, otherwise a portrait 480 x 640.
CSize ShellScreenSize();
