#pragma once
// The screens of the map's background and DXF exchange, as the shell opens them. The program
// installs one object of a subclass (CLindquayApp::SetMapScreens); without it there are none
// and the menus say so.

class CBackGndMgrDlg;

class CMapScreens {
 public:
  virtual ~CMapScreens() = default;
  // The background map manager (made on first use); null when there is none.
  virtual CBackGndMgrDlg* BackgroundMgr() { return nullptr; }
  // Shows the manager (activate 1) and, with thenAdd 1, asks for a file; false without one.
  virtual bool RunBackgroundMaps(int activate, int thenAdd) {
    (void)activate, (void)thenAdd;
    return false;
  }
  // The DXF export dialog; false without one.
  virtual bool ExportDXF() { return false; }
};
