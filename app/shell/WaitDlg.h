#pragma once
// The wait dialog of a long task that runs on a worker thread: a title, a text the task can
// change and a progress bar that keeps moving. The task ends it by posting "WaitUpdate":
// 0 text changed, 1 failed (the text is shown, then the dialog ends with 2), 2 succeeded
// (ends with 1). The text is handed over under a lock: the worker sets it, the dialog reads it
// when it handles the message.
//
// No wait is for ever: Cancel (the key or Escape) ends the dialog with kCancelled, and a task
// that has not ended within the deadline ends it with kTimedOut and says so in its text. The
// owner then tells the task to stop; the task's own end that comes later finds no dialog.

#include <cstdint>
#include <functional>
#include <mutex>

#include "app/shell/StaticEx.h"
#include "platform/framework/Afx.h"

class CWaitDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr int kCancelled = 3;
  static constexpr int kTimedOut = 4;

  explicit CWaitDlg(CWnd* parent = nullptr);
  // The longest the task may take, in milliseconds from the dialog's opening; 0 for no limit.
  void SetDeadline(uint32_t ms) { m_deadlineMs = ms; }
  // Milliseconds of a steady clock; tests replace it. Default: the system's tick count.
  std::function<uint32_t()> m_clock;
  // Under the owner's lock: whether the task's end (Finish) has reached the dialog.
  bool Finished();
  void SetTitleText(const CString& title);
  void SetMessageText(const CString& text);  // any thread
  CString GetMessageText();
  // Ends the dialog from any thread with a "WaitUpdate" parameter (1 failed, 2 succeeded); before
  // the window exists the end is kept and applied when it opens.
  void Finish(int end);
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnCancel() override;
  LRESULT OnWaitUpdate(WPARAM wParam, LPARAM lParam);
  int GetCounter() const { return m_nCounter; }
  CStaticEx& GetTitleLabel() { return m_title; }

 private:
  void DoDataExchange(CDataExchange* dx) override;
  uint32_t Now() const;

  CStaticEx m_title;
  std::mutex m_lock;
  CString m_strTitle;
  CString m_strText;
  int m_nCounter = 0;
  bool m_bOpen = false;      // under m_lock: the window exists and takes posts
  int m_nPendingEnd = 0;     // under m_lock
  bool m_bFinished = false;  // under m_lock
  uint32_t m_deadlineMs = 0;
  uint32_t m_openedAt = 0;
  bool m_bEnded = false;  // the dialog has ended (or is ending) by one way; others are ignored
};

extern const UINT WM_WAITUPDATE;
