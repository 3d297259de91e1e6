#pragma once
// What the shell asks of the COGO tools: the stack calculator and the results text viewer.
// The program installs one object (CLindquayApp::SetCogoServices); until then there is no
// calculator (the start text comes back unchanged) and no viewer.

#include "platform/framework/values/CString.h"

class CWnd;
class CLTParamDlg;
class CLTPairsDlg;
class CControlBar;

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
  // The tools' bars over the map, by the frame's UI mode (17 the point pattern): made once when
  // the frame makes its bars (null when there is none), started as the frame switches to the
  // mode with the mode's start text (the pattern file's name).
  virtual CControlBar* CreateBar(int mode, CWnd* frame) { return (void)mode, (void)frame, nullptr; }
  virtual void StartBar(int mode, const CString& text) { (void)mode, (void)text; }
};
