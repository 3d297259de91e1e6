#pragma once
// What the shell asks of the COGO tools: the stack calculator and the results text viewer.
// The program installs one object (CLindquayApp::SetCogoServices); without it there is no
// calculator (the start text comes back unchanged) and no viewer.

#include <memory>

#include "platform/framework/values/CString.h"
#include "tools/base/XGToolbar.h"

class CWnd;
class CgPoint;
struct figure_rec;
class CXGDialog;
class CXGToolbar;
class CLTParamDlg;
class CLTPairsDlg;
class CControlBar;
class CGridCtrl;

class CCogoServices {
 public:
  virtual ~CCogoServices() = default;
  virtual int HasCalculator() const { return 0; }
  // Runs the calculator; in return mode 1 its result text (empty when none).
  virtual CString Calculator(const CString& start, int returnMode) { return (void)returnMode, start; }
  // Shows a text file in the results viewer; 0 when there is no viewer.
  virtual int ViewFile(CWnd* parent, const CString& path, const CString& title, const CString& helpPage) {
    (void)parent, (void)path, (void)title, (void)helpPage;
    return 0;
  }
  // The local transformation's two dialogs: made at start-up, kept until exit (none here).
  virtual void CreateLongLived() {}
  virtual void DestroyLongLived() {}
  virtual CLTParamDlg* LTParamDlg() { return nullptr; }
  virtual CLTPairsDlg* LTPairsDlg() { return nullptr; }
  // The job closes: what the tools still owe its raw file is written.
  virtual void JobClosing() {}
  // The tools' commands of the menus (and the main frame's 1913, the parcels list): 1 when the
  // tool ran, 0 when there is none.
  virtual int RunMenuTool(int id) { return (void)id, 0; }
  // The map tool bars of the COGO tools by the main frame's UI mode (8 traverse and
  // intersection, 16 drawing, 17 point pattern, 20 parcel, 23 area, 24 baseline):
  // a new bar, not yet created (the frame creates it and keeps it); null when there is none.
  virtual std::unique_ptr<CXGToolbar> MakeMapToolbar(int uiMode) { return (void)uiMode, nullptr; }
  // The frame has switched to the bar's mode: the bar starts (the drawing tool on a start point
  // or at the end of a figure, either may be null; the parcel tool on the frame's
  // GetToolParcel, the pattern bar on its GetToolPatternFile).
  virtual void StartMapToolbar(int uiMode, CXGToolbar* bar, CgPoint* start, figure_rec* figure) {
    (void)uiMode, (void)bar, (void)start, (void)figure;
  }
  // The bar's mode is left: its map sketch goes.
  virtual void EndMapToolbar(int uiMode, CXGToolbar* bar) { (void)uiMode, (void)bar; }
  // The area dialog, one for the program's life (made on first use); null when there is none.
  virtual CXGDialog* GetAreaCalcDlg() { return nullptr; }
  // The rotate/translate/scale page, one for the program's life (made on first use); null
  // when there is none. Restarting hands it the coordinate grid whose selection it works on.
  virtual CXGDialog* GetRotTransPage() { return nullptr; }
  virtual CXGDialog* RestartRotTransPage(CGridCtrl* grid) { return (void)grid, nullptr; }
};
