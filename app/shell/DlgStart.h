#pragma once
// The project manager's work on job folders: which sub-folders of the data folder are jobs,
// when each was last worked on, whether a new job name can be used, and deleting a job. A job
// is a sub-folder that holds the settings file named after it ("A\A.ini").

#include <vector>

#include "app/shell/XGDialog.h"
#include "tools/base/Btn.h"

struct JobListEntry {
  CString name;
  double sortKey = 0.0;  // YYYYMMDDhhmm of the settings file's last change, 0 when unknown
  CString dateText;      // empty when the file's status could not be read
};

// The jobs of a data folder (ending in "\"), in folder order.
std::vector<JobListEntry> proj_listJobs(const CString& dataFolder);
// Sorts by column 0 (name, ignoring case) or 1 (date key).
void proj_sortJobs(std::vector<JobListEntry>& jobs, int column, bool ascending);

// Why a typed job name is refused: 0 when it can be used, else the text number of the reason
// (21537 empty, 21532 exists already, 21531 a forbidden character, 21538 too long for the
// job's file paths in that folder). Leading blanks are removed from name first.
UINT proj_checkNewName(CString& name, const CString& dataFolder);

// Deletes a job folder with everything in it. Before anything is deleted the name is checked
// (a job name, never a path) and every entry below the folder is checked for removal, so a
// job is either gone whole or left whole. False with nothing deleted otherwise.
bool proj_deleteJob(const CString& dataFolder, const CString& name);

// The new-job name dialog.
class CDlgNewProj : public CXGDialog {
 public:
  explicit CDlgNewProj(CWnd* parent = nullptr);
  void SetFolder(const CString& folder) { m_strFolder = folder; }
  CString GetName() const { return m_strName; }
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;

 private:
  CString m_strName;
  CString m_strFolder;
};

class CGridCtrl;

// What the project manager answers: a new job was named, or an existing one chosen.
constexpr UINT kProjectNewJob = 57600;
constexpr UINT kProjectOpenJob = 57601;

// The project manager: the jobs of the data folder with the date each was last worked on;
// opens one, names a new one, deletes one, or moves to another data folder.
class CDlgStart : public CXGDialog {
 public:
  explicit CDlgStart(CWnd* parent = nullptr);
  void SetDataPath(const CString& path);
  CString GetDataPath() const { return m_strDataPath; }
  void SetRecentProject(const CString& name) { m_strRecent = name; }
  CString GetRecentProject() const { return m_strRecent; }
  CString GetSelectedPath() const { return m_strJobFolder; }
  // Mode 1 takes the recent job without showing anything; otherwise the list runs.
  // kProjectNewJob, kProjectOpenJob, or IDCANCEL when cancelled.
  virtual INT_PTR DoModal(int mode);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void FillGrid();
  void SetSort(int column);
  void NewJob();
  void DeleteJob();
  void ChooseDataFolder();
  // Selects the row of a job (for the keys and for tests); false when it is not listed.
  bool SelectJob(const CString& name);
  CGridCtrl* Grid() const;
  const std::vector<JobListEntry>& Jobs() const { return m_jobs; }
  int GetSortColumn() const { return m_nSortColumn; }
  int IsSortAscending() const { return m_bSortAscending; }

 protected:
  // The yes/no questions and the new-job name dialog, apart so that a caller without a person
  // (a test, a script) can answer them.
  // A destructive question has No as its default key.
  virtual int Ask(const CString& title, const CString& question, bool destructive = false);
  virtual bool RunNewJobDialog(CString& name);
  // The data folder's browser, titled with a title of its own.
  virtual bool RunFolderBrowser(const CString& title, CString& folder);
  virtual void RunAdminDialog();
  // The job that is open now (its name), and closing it.
  virtual CString OpenJobName() const;
  virtual void CloseOpenJob();

 private:
  CString SelectedName() const;
  void ShowRows();
  CString m_strDataPath;
  CString m_strRecent;
  CString m_strSelectedJob;
  CString m_strJobFolder;
  int m_nSortColumn = 1;
  int m_bSortAscending = 0;  // newest first at the start
  std::vector<JobListEntry> m_jobs;
  CBtn m_adminButton;
};
