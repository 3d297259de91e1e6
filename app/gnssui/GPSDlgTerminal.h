#pragma once
// A plain-text console to the connected receiver: a typed command goes to the receiver's port
// as one line ending in CR LF; whatever the receiver sends shows in the console, one received
// block per line, non-printing bytes as blanks, at least the last 10,000 lines kept. A script file plays
// its lines as commands, one every 500 ms, from a timer (the user-interface thread never
// sleeps). While the terminal is open the port is the terminal's (GnssSeam::BeginTerminal).
//
// Made once and kept, so the command history lasts the program run. Received blocks arrive on
// the driver's thread: they are queued under a lock and the window is posted
// "CGPSSerial_Message"; everything else runs on the user-interface thread.

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"

namespace gnssui {

class CGPSDlgTerminal : public CXGDialog {
 public:
  static constexpr int kConsole = 744, kCommand = 2779, kSend = 1151;
  // The console keeps the last kMaxLines lines; the oldest go kTrimStep at a time, so it holds up
  // to kMaxLines + kTrimStep.
  static constexpr int kMaxLines = 10000, kTrimStep = 500;
  static constexpr int kMaxCommandBytes = 2000;
  static constexpr UINT kScriptPauseMs = 500;
  static constexpr UINT_PTR kScriptTimer = 2;

  explicit CGPSDlgTerminal(CWnd* parent = nullptr);
  ~CGPSDlgTerminal() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;

  // A received block (any thread): queued, and the window told.
  void Receive(const char* bytes, int length);
  // Shows the queued blocks (user-interface thread).
  void TakeReceived();
  // Sends a command: line ends removed; nothing when empty; the history gets it on top.
  void SendCommand(const CString& text);
  // Starts playing a script file; 0 when it cannot be opened.
  int PlayScript(const CString& path);
  // One step of the script: the next line sent; 0 at its end.
  int ScriptStep();
  void ClearConsole();

  // Bytes below blank or above "~" become blanks.
  static std::string Printable(const char* bytes, int length);
  const std::vector<CString>& History() const { return m_history; }
  CString ConsoleText() const;
  int ConsoleLines() const { return m_lines; }
  int IsPlaying() const { return m_script ? 1 : 0; }

 protected:
  // The file browser for a script; 1 with the chosen path.
  virtual int ChooseScript(CString& path);

 private:
  void Append(const std::string& block);
  void ShowHistory();
  void Layout();
  void StopScript();

  CComboEx m_command;
  std::vector<CString> m_history;
  CString m_lastScript;
  std::FILE* m_script = nullptr;
  std::mutex m_inboxLock;
  std::deque<std::string> m_inbox;  // under m_inboxLock
  std::atomic<HWND> m_target{nullptr};
  CString m_console;  // what the console shows (the edit control's text when it exists)
  int m_lines = 0;
};

}  // namespace gnssui
