#pragma once
// Dialogs from templates of the resource library, and data exchange.
//
// Create makes the dialog modeless; DoModal runs it in a nested message loop until EndDialog,
// and returns EndDialog's value (-1 when the template is missing). A modal dialog is owned by
// the window in front: the parent given (or the main window) or, when a dialog is open over
// that, the dialog last activated there; a modeless one keeps the parent it is given (unless a
// modal window in front of it has the input: then it belongs to that modal window and is
// destroyed with it) and takes the window in front when it has none. Either opens above its owner with the focus, and
// closing it activates the owner again. The template's size is that of the client area. Each control of the template
// is created as the C++ class of its window class (CEdit for "Edit", ...); a member object
// takes a control over with DDX_Control or SubclassDlgItem. Keys: Tab and Shift+Tab move
// through the WS_TABSTOP controls, Enter presses the focused push button or else the default
// button (IDOK), Escape sends IDCANCEL; a class can change that in PreTranslateMessage.

#include <vector>

#include "platform/framework/Wnd.h"

namespace tw::detail {
// What building a window from a dialog template leaves behind.
struct DialogBuild {
  HFONT font = nullptr;
  int baseX = 6;
  int baseY = 13;
  DWORD style = 0;
  CSize size;
  std::vector<CWnd*> controls;  // created for template items; freed with the window
  void ReleaseControls();
  void Release();
};
// Creates self and its controls from a template (no WM_INITDIALOG).
BOOL BuildDialog(CWnd* self, UINT templateId, CWnd* parent, DWORD addStyle, DWORD removeStyle, UINT id,
                 DialogBuild& out);
// Tab, Enter and Escape handling of a dialog or dialog bar.
BOOL DialogNavigate(CWnd* dlg, MSG* msg);
void GotoControl(CWnd* ctrl);
}  // namespace tw::detail

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange: UpdateData returns FALSE and the focus goes to the last control.
  [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_Scroll(CDataExchange* dx, int id, int& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minVal, double maxVal);

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

  virtual INT_PTR DoModal();
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL IsDialogMessage(MSG* msg);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* ctrl);
  void SetDefID(UINT id) { m_defId = id; }
  DWORD GetDefID() const { return MAKELONG(static_cast<WORD>(m_defId), DC_HASDEFID); }
  // Dialog units to pixels in this dialog's font.
  void MapDialogRect(LPRECT rc) const;
  BOOL IsModal() const { return m_modal; }
  INT_PTR GetModalResult() const { return m_nModalResult; }

 protected:
  // Creates the window and its controls from the template; WM_INITDIALOG included.
  BOOL CreateFromTemplate(UINT templateId, CWnd* parent, bool forceHidden);
  void PostNcDestroy() override;

  INT_PTR m_nModalResult = -1;
  bool m_modal = false;
  bool m_ended = false;
  UINT m_defId = IDOK;
  tw::detail::DialogBuild m_build;  // font, dialog units and the controls made for the template
};
