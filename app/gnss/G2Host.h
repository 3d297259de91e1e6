#pragma once
// What the receiver drivers and the GNSS manager need of the program around them: the wait
// dialog of long tasks, the program settings, the raw observation file, the instrument tool
// bar's redraw and the texts of the resource library. The program's application object answers
// by default; tests install a host of their own.
//
// Threads: every operation may be called from any thread except RunWaitDialog (the user-
// interface thread). The tool bar receives only posts.

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

class G2Host {
 public:
  virtual ~G2Host() = default;

  // The wait dialog: run modally on the calling thread (1 = ended with success, 2 = cancelled
  // by the surveyor or out of time: the task is to stop), its text changed from a worker, and
  // ended by the worker with its result.
  virtual int RunWaitDialog(const CString& title, const CString& text) = 0;
  virtual void UpdateWaitDialog(const CString& text) = 0;
  virtual void FinishWaitDialog(int ok, const CString& text) = 0;

  // Any thread: the program writes the settings on its user-interface thread.
  virtual void SaveSettings() = 0;
  virtual void WriteRawNote(const CString& text) = 0;
  // Message 3 (a move notification) to the instrument tool bar: redraw the connection state.
  virtual void NotifyToolbar() = 0;
  // The program folder without a trailing backslash.
  virtual CString GetModuleFolder() = 0;
  // 2 total station, 4 GNSS rover, 16 GNSS reference, 32 GNSS demo.
  virtual int GetInstrumentType() = 0;
  virtual CString LoadText(UINT id) = 0;
  // Whether the port trace is wanted (the program's TraceLog setting).
  virtual int IsTraceOn() { return 0; }
};

// The program's host (the application object), or the one a test installed.
G2Host& TheG2Host();
// Installs a host; null restores the application's. The host must outlive every driver.
void SetG2Host(G2Host* host);
// The instrument tool bar's window, which the application's host notifies (none: nothing).
void SetG2ToolbarWindow(HWND window);
