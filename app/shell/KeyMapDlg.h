#pragma once
// The keyboard map: which hardware key starts which of the survey screen's actions, which
// action the topo tool bar's user button runs, and the dialog that edits both. One object,
// owned by the application, answers the main frame's key look-ups for the whole run.
// User-interface thread only.

#include "app/shell/ProgramSettings.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;

struct KeyMapEntry {
  int action = 0;
  CString name;
  CString key;   // the item name in the SHORTCUTS group
  int code = 0;  // virtual-key code, 0 = no key
};

constexpr int kKeyMapSlots = 50;
constexpr int kKeyMapActions = 43;

class CKeyMapDlg : public CXGDialog {
 public:
  explicit CKeyMapDlg(CWnd* parent = nullptr);
  ~CKeyMapDlg() override;

  // --- the live table ---------------------------------------------------------------------------
  // An action is taken when the screen (UI mode) and the instrument allow it: the
  // application's instrument type and its total-station services (instrument bar, one-shot
  // measure mode, connection, EDM mode) decide. A taken action runs on the main frame and the
  // application's services; 1 when taken, 0 when the key goes on.
  int LookupKey(int key, int uiMode);
  bool IsKeyFor(int action, int key) const;
  int RunUserButton(int uiMode);
  int RunAction(int action, int key, int uiMode);
  int GetActionCount() const { return kKeyMapActions; }
  static CString GetKeyName(int key);
  static const KeyMapEntry* DefaultTable();

  // The SHORTCUTS group of the program settings.
  void ReadSettings(const ProgramSettings& s);
  void WriteSettings(ProgramSettings& s) const;
  // A stored key code: its last two characters as hexadecimal ("0x0D" and "0D" give 13).
  static bool ParseKeyCode(const CString& value, int& code);

  const KeyMapEntry& Entry(int slot) const { return m_live[slot]; }
  void SetKey(int slot, int code) { m_live[slot].code = code; }
  int m_bShortcutsDisabled = 1;
  int m_nUserButton = 24;

  // --- the dialog -----------------------------------------------------------------------------------
  BOOL OnInitDialog() override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CGridCtrl* Grid() const { return m_pGrid; }
  int WaitingRow() const { return m_nWaitRow; }
  const KeyMapEntry& EditEntry(int slot) const { return m_edit[slot]; }
  int EditedUserButton() const { return m_nEditUserButton; }

 private:
  void FillRow(int slot);
  int SelectedSlot() const;
  void EndCapture();
  void CheckDuplicate(int slot);

  KeyMapEntry m_live[kKeyMapSlots];
  KeyMapEntry m_edit[kKeyMapSlots];
  int m_nEditUserButton = 24;
  int m_nWaitRow = -1;
  CGridCtrl* m_pGrid = nullptr;
  CButton* m_pButtons[4] = {};
  CImageList m_images;
};
