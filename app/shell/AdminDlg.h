#pragma once
// The administrator log-in: a password field, a status line and a button to the program
// settings. The mode switches on as soon as the field holds the administrator password; it
// is never switched off here. The entry is checked against the stored hash only, and what was
// typed is cleared from the field once it has been accepted.

#include "app/shell/StaticEx.h"
#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"

class CAdminDlg : public CXGDialog {
 public:
  static constexpr int kStatus = 1084;
  static constexpr int kPassword = 744;
  static constexpr int kSettings = 1151;
  static constexpr int kDisabledIcon = 2955;  // the settings picture, greyed

  explicit CAdminDlg(CWnd* parent = nullptr);
  ~CAdminDlg() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Shows the mode: field, button and coloured status line.
  void RefreshStatus();
  CString GetStatusText() const { return m_strStatus; }

 protected:
  // Hands the field's entry to the application's log-in.
  void TryLogin();
  void OpenSettings();

  CStaticEx m_status;
  CEditEx m_password;
  CBtn m_settings;
  CString m_strStatus;
  int m_bInit = 0;
};
