#pragma once
// The two template tool bars over the map. The save bar (UI mode 28) collects job points and
// figures tapped or windowed on the map, shows them highlighted and writes them to a ".tpl"
// file. The open bar (UI mode 29) reads a file, lays the template onto a reference job point
// turned by an angle, lets the surveyor tap which template point goes onto the reference
// point, and creates the points and figures in the job. The reference point is kept by name
// and found again at every use; a job that closes takes it away.

#include <memory>

#include "app/cogo/TemplateFile.h"
#include "app/mapview/MapToolBar.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/model/Object.h"

class CgPointLQ;

class CTemplateSaveToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2983;
  static constexpr int kMode = 28;
  static constexpr int kLabel = 2996, kPickList = 2779, kClear = 2692, kSave = 1263, kClose = 1501;
  static constexpr const char* kSketch = "templatetoolbar";

  CTemplateSaveToolbar();
  ~CTemplateSaveToolbar() override;

  void Activate();
  void SetPickMode(int mode);
  int GetPickMode() const { return m_nPickMode; }
  void Clear();
  // Asks for a file and writes the selection; 1 when written (the bar then closes).
  int Save();
  void Close();
  void UpdatePreview(int clearOnly);
  CTemplateFile* Template() const { return m_pTemplate.get(); }

  void InputCallback(int code, void* data, long value, unsigned flags) override;
  void Layout() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual CString BrowseFile();
  virtual void ShowMessage(const CString& text);

 private:
  void AddJobPoint(CgPointLQ* point);
  void UpdateButtons();
  CBtn m_btnClear, m_btnSave, m_btnClose;
  std::unique_ptr<CTemplateFile> m_pTemplate;
  int m_nPickMode = 8;
  int m_bSetUp = 0;
};

class CTemplateOpenToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2986;
  static constexpr int kMode = 29;
  static constexpr int kPointLabel = 2951, kPoint = 2952, kAngleLabel = 2997, kAngle = 2998, kNext = 1739,
                       kClose = 1501;
  static constexpr const char* kSketch = "templatetoolbar";
  // Posted to the bar as it comes up: it then asks for its file.
  static constexpr int kActivateCommand = 63120;

  CTemplateOpenToolbar();
  ~CTemplateOpenToolbar() override;

  // Asks for a file and reads it; 0 when none was read (the bar then closes).
  int Activate();
  int Open(const CString& path);
  void SetMode(int step);
  int GetStep() const { return m_nStep; }
  void ApplyPointName(const CString& name);
  void SetAngleText(const CString& text);
  double GetAngle() const { return m_dAngle; }
  // Step 1 goes on to step 2; step 2 creates the template in the job and closes.
  void Next();
  void Close();
  void RefreshFields();
  void UpdatePreview(int clearOnly);
  void JobClosed();
  CgPointLQ* ReferencePoint() const;
  CTemplateFile* Template() const { return m_pTemplate.get(); }

  void InputCallback(int code, void* data, long value, unsigned flags) override;
  void Layout() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual CString BrowseFile();

 private:
  void SetUp();
  void Place();
  void UpdateNext();
  CEditEx m_editPoint, m_editAngle;
  CBtn m_btnNext, m_btnClose;
  std::unique_ptr<CTemplateFile> m_pTemplate;
  CString m_strPoint;
  double m_dAngle = 0.0;
  int m_nStep = 0;
  int m_bSetUp = 0;
  int m_bUpdating = 0;
};
