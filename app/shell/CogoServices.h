#pragma once
// What the shell asks of the COGO tools: the stack calculator and the results text viewer.
// The program installs one object (CLindquayApp::SetCogoServices); until then there is no
// calculator (the start text comes back unchanged) and no viewer.

#include <memory>

#include "platform/framework/values/CString.h"

class CWnd;
class CXGToolbar;
class CLTParamDlg;
class CLTPairsDlg;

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
  // The tools' commands of the menus: 1 when the tool ran, 0 when there is none.
  virtual int RunMenuTool(int id) { return (void)id, 0; }
  // The traverse and intersection bar for the frame to create (none here), and its start when
  // the frame switches to its mode.
  virtual std::unique_ptr<CXGToolbar> MakeTravIntersectBar() { return nullptr; }
  virtual void StartTravIntersect(CXGToolbar* bar) { (void)bar; }
};
