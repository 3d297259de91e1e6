#pragma once
// The program settings: one option tree of up to five groups (display, point numbering, map
// labels, stake-out, general). Nothing reaches the application before OK, and OK checks every
// value before it takes any of them, so a refused value leaves all settings as they were.
// Shown modeless; the application keeps one at a time.

#include "app/shell/OptionTree.h"
#include "app/shell/XGDialog.h"

class CSettingsDlg : public CXGDialog {
 public:
  explicit CSettingsDlg(CWnd* parent = nullptr);
  ~CSettingsDlg() override;

  // 0 all groups, 1 stake-out, 2 nothing, 3 map labels.
  void SetGroup(int group) { m_nGroup = group; }
  int GetGroup() const { return m_nGroup; }
  // Stores the group and shows the dialog modeless, its rows built from the settings as they
  // are (unless it is up on that group already).
  int Open(int group);
  COptionTree* GetTree() { return m_pTree; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL DestroyWindow() override;

  // Asks for a new administrator password twice (masked) and sets it when both entries agree.
  void ChangeAdminPassword();
  // The two entries of a new password: set (1) only in administrator mode, when both agree and
  // are not empty; a refusal is reported. Kept only as a salted hash.
  int SetAdminPasswordFrom(const CString& first, const CString& second);

  // Asks how to choose the resource library: the default one, or a file of the program folder.
  void ChooseLibrary();
  // The chosen library as the language row shows it: the file name, or the default's text.
  void SetLanguage(const CString& path);
  CString GetLanguage() const { return m_strLanguage; }

  // The rows, for the dialog's own reading and for tests; none when not built.
  struct Rows {
    COptionTreeItem* display = nullptr;
    COptionTreeItemComboBox* theme = nullptr;
    COptionTreeItemComboBox* largeFont = nullptr;
    COptionTreeItem* numbering = nullptr;
    COptionTreeItemComboBox* coordOrder = nullptr;
    COptionTreeItemCheckBox* alphaIds = nullptr;
    COptionTreeItemEdit* rangeMin = nullptr;
    COptionTreeItemEdit* rangeMax = nullptr;
    COptionTreeItemCheckBox* promptDesc = nullptr;
    COptionTreeItemCheckBox* timeStamp = nullptr;
    COptionTreeItem* labels = nullptr;
    COptionTreeItemCheckBox* labelId = nullptr;
    COptionTreeItemCheckBox* labelDesc = nullptr;
    COptionTreeItemCheckBox* labelElev = nullptr;
    COptionTreeItemCheckBox* labelLod = nullptr;
    COptionTreeItem* staking = nullptr;
    COptionTreeItemEdit* tolerance = nullptr;
    COptionTreeItemComboBox* refMode = nullptr;
    COptionTreeItemEdit* refPnt = nullptr;
    COptionTreeItemEdit* refLine1 = nullptr;
    COptionTreeItemEdit* refLine2 = nullptr;
    COptionTreeItemEdit* addToId = nullptr;
    COptionTreeItemComboBox* turn3D = nullptr;
    COptionTreeItemComboBox* lineMode = nullptr;
    COptionTreeItemCheckBox* robotic = nullptr;
    COptionTreeItem* general = nullptr;
    COptionTreeItemStatic* language = nullptr;
    COptionTreeItemCheckBox* startTips = nullptr;
    COptionTreeItemCheckBox* traceLog = nullptr;
    COptionTreeItemCheckBox* bluetooth = nullptr;
    COptionTreeItemStatic* adminPassword = nullptr;  // only in administrator mode
  } m_rows;

 private:
  void BuildDisplay();
  void BuildNumbering();
  void BuildLabels();
  void BuildStaking();
  void BuildGeneral();
  COptionTreeItemComboBox* AddCombo(COptionTreeItem* group, UINT label,
                                    std::initializer_list<std::pair<UINT, int>> entries, int value);
  COptionTreeItemCheckBox* AddCheck(COptionTreeItem* group, UINT label, bool on);
  COptionTreeItemEdit* AddEdit(COptionTreeItem* group, UINT label, DWORD options, const CString& text,
                               int pointMode = 0);
  void ShowReferenceRows();
  // Every value is checked first; the row to show and the message when one is refused.
  COptionTreeItem* FindError(CString& message, double& tolerance);
  void RefuseAt(COptionTreeItem* row, const CString& message);
  void Leave(int applied);

  COptionTree* m_pTree = nullptr;
  int m_nGroup = 0;
  CString m_strLanguage;
  int m_bFirstPaint = 0;
};
