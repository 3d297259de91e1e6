#pragma once
// The program's message dialog: information, warnings, yes/no questions and one-line text
// questions, on a page of the dialog base. Also the combo-box helpers that select by item data.

#include "app/shell/XGDialog.h"

class CPrompt : public CXGDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit CPrompt(const CString& title, CWnd* parent = nullptr);

  void ShowMessage(const CString& message, const CString& detail = CString());
  int AskYesNo(const CString& message, int focusLeft = 1, const CString& detail = CString());
  // A yes/no question whose yes destroys something (deletes, replaces): No has the focus, so
  // Enter never destroys.
  int AskDestructive(const CString& message) { return AskYesNo(message, 0); }
  int AskConfirm(const CString& message, int ignored = 0, const CString& detail = CString());
  void ShowNotice(const CString& message, const CString& detail = CString());
  int Prompt(const CString& message, int focusLeft = 1, const CString& detail = CString());
  int Prompt3(const CString& message, int focusLeft = 1, const CString& detail = CString());
  int AskText(const CString& message, const CString& initial, int maxLength);
  // A one-line question whose answer is masked as it is typed (a password).
  int AskPassword(const CString& message, int maxLength);
  CString GetInputText() const { return m_strInput; }
  int DoPrompt(const CString& message, int focusLeft, const CString& detail);
  INT_PTR DoModal() override;

  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_nDetailState = 0;
  CString GetMessage() const { return m_strMessage; }

 private:
  void TakeControls();
  CString m_strMessage;
  CString m_strMessageCopy;
  CString m_strInput;
  CString m_strDetail;
  int m_nFlags = 0;
  int m_nMaxInput = 0;
};

void ComboAddItem(CComboBox* combo, const CString& text, unsigned long data);
void ComboSelectByData(CComboBox* combo, unsigned long data);
unsigned long ComboGetSelData(CComboBox* combo);

// The framework's message boxes (AfxMessageBox, MessageBox) shown as the program's message
// dialog, so every message and question has one look and the device's soft keys: yes/no
// questions answer IDYES or IDNO, every other box one key (IDOK).
int PromptMessageBox(const CString& text, const CString& caption, UINT type);
void InstallPromptMessageBoxes();

// A one-key message with a title (and the help page its header's help key opens, when given),
// through the message dialog. Tests (and a program without windows) may take the messages
// instead: the hook gets title and text; null restores the dialog.
void ShellShowMessage(const CString& title, const CString& text, const wchar_t* helpPage = nullptr);
using ShellMessageHook = void (*)(const CString& title, const CString& text);
void ShellSetMessageHook(ShellMessageHook hook);
