#pragma once
// The wait dialog of a long task that runs on a worker thread: a title, a text the task can
// change and a progress bar that keeps moving. The task ends it by posting "WaitUpdate":
// 0 text changed, 1 failed (the text is shown, then the dialog ends with 2), 2 succeeded
// (ends with 1). The text is handed over under a lock: the worker sets it, the dialog reads it
// when it handles the message.

#include <mutex>

#include "app/shell/StaticEx.h"
#include "platform/framework/Afx.h"

class CWaitDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit CWaitDlg(CWnd* parent = nullptr);
  void SetTitleText(const CString& title);
  void SetMessageText(const CString& text);  // any thread
  CString GetMessageText();
  // Ends the dialog from any thread with a "WaitUpdate" parameter (1 failed, 2 succeeded); before
  // the window exists the end is kept and applied when it opens.
  void Finish(int end);
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  LRESULT OnWaitUpdate(WPARAM wParam, LPARAM lParam);
  int GetCounter() const { return m_nCounter; }
  CStaticEx& GetTitleLabel() { return m_title; }

 private:
  void DoDataExchange(CDataExchange* dx) override;

  CStaticEx m_title;
  std::mutex m_lock;
  CString m_strTitle;
  CString m_strText;
  int m_nCounter = 0;
  bool m_bOpen = false;   // under m_lock: the window exists and takes posts
  int m_nPendingEnd = 0;  // under m_lock
};

extern const UINT WM_WAITUPDATE;
