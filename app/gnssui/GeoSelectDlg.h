#pragma once
// The coordinate-system choice: the job's coordinate system (by group and key) and geoid, the
// program defaults "DatumHorz"/"DatumVert" for new jobs, and the map orientation that a
// south-oriented projection wants. The lists come from the coordinate converter's catalogue.
//
// The job's two values (key and geoid name) are kept here for the running program until the
// application object holds them; the raw observation file's coordinate-system and vertical-
// adjustment records are written through a writer the raw file sets.

#include <functional>

#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"

// The job's coordinate-system key and geoid name; empty after start-up.
void SetJobCoordSystem(const CString& key);
CString GetJobCoordSystem();
void SetJobGeoidName(const CString& name);
CString GetJobGeoidName();

class CGeoSelectDlg : public CXGDialog {
 public:
  static constexpr int kGroupList = 2788;
  static constexpr int kSystemList = 2787;
  static constexpr int kGeoidList = 1278;
  static constexpr int kDescription = 1346;

  explicit CGeoSelectDlg(CWnd* parent = nullptr);
  ~CGeoSelectDlg() override;

  // mode 0: opened on request; 1: opened because the job's system did not load (a notice says
  // so first). Cancel leaves the job's system as it was in both.
  INT_PTR DoModal(int mode);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  const char* GetGroupText() const { return m_szGroup; }
  const char* GetSystemKey() const { return m_szKey; }
  CString GetGeoidName() const { return m_strGeoid; }
  CString GetDescription() const { return m_strDescription; }

  // The raw file's two records: the coordinate system (group text, key) and the vertical
  // adjustment (survey state, geoid name).
  struct RawRecordWriter {
    std::function<void(const CString& group, const CString& key)> writeCoordSystem;
    std::function<void(int state, const CString& geoid)> writeVertTransform;
  };
  static void SetRawRecordWriter(RawRecordWriter writer);

 protected:
  // A yes/no question and a notice with the dialog's title (tests answer them).
  virtual int AskQuestion(const CString& text);
  virtual void ShowNotice(const CString& text);

  void FillLists();
  void KeepAsDefaults();

  CComboEx m_groups, m_systems, m_geoids;
  CString m_strDescription;
  char m_szGroup[101] = {};
  char m_szKey[101] = {};
  CString m_strGeoid;
  int m_nMode = 0;
};
