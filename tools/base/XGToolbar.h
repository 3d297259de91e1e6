#pragma once
// Base of every tool bar docked over the map: the same keyboard behaviour for all of them.
//
// Once the derived bar has set itself up (SetInitialized(1)): Enter moves to the next control
// (or, on the focus-command control, sends that command), Escape sends the escape command.
// The bar handles these keys itself, so the dialog keys of the framework never run a second
// command for the same key press.

#include "platform/framework/Afx.h"

class CXGToolbar : public CDialogBar {
  DECLARE_DYNCREATE(CXGToolbar)
  DECLARE_MESSAGE_MAP()
 public:
  CXGToolbar();
  ~CXGToolbar() override;

  void SetInitialized(int on) { m_bInitialized = on; }
  int GetInitialized() const { return m_bInitialized; }
  // 1: Enter moves to the next tab stop.
  void SetTab(int on) { m_bTabOnEnter = on; }
  // Enter on this control sends the command instead of moving on.
  void SetFocusCmd(CWnd* ctrl, int cmd) {
    m_pFocusCmdCtrl = ctrl;
    m_nFocusCmd = cmd;
  }
  void SetEscapeCmd(int cmd) { m_nEscapeCmd = cmd; }
  int GetEscapeCmd() const { return m_nEscapeCmd; }

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnSize(UINT type, int cx, int cy) override;

  // Set on every resize; derived bars clear it once they have laid out their controls.
  int m_bSizeChanged = 1;

 protected:
  int m_bInitialized = 0;
  int m_bTabOnEnter = 1;
  CWnd* m_pFocusCmdCtrl = nullptr;
  int m_nFocusCmd = 1;
  int m_nEscapeCmd = 2;

 private:
  bool FocusOnCmdCtrl() const;
};
