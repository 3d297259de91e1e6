#pragma once
// The point pattern tool bar (UI mode 17): a reference job point (typed or tapped on the map),
// a rotation angle and a ".pattern" file; the pattern's offsets, turned clockwise by the angle,
// are previewed on the map around the point and stored as new job points with the survey's
// next point IDs. The reference point is kept by name and looked up again at every use, so a
// point deleted or a job closed meanwhile is never followed.

#include <memory>
#include <vector>

#include "app/cogo/PatternFile.h"
#include "app/mapview/MapToolBar.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "tools/model/Object.h"

class CgPointLQ;
class CPatternDlg;

// An offset (X east, Y north) turned by the angle in degrees: clockwise on the map.
void pattern_turn(double x, double y, double angleDeg, double& east, double& north);

class CPatternToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2906;
  static constexpr int kMode = 17;
  static constexpr int kPickCode = 2382;
  enum : int {
    kPointLabel = 2951,
    kPoint = 2952,
    kAngleLabel = 2953,
    kAngle = 2954,
    kChoose = 1153,
    kEdit = 1184,
    kPlace = 1191,
    kClose = 2691,
  };
  static constexpr const char* kSketch = "patterntoolbar";

  CPatternToolbar();
  ~CPatternToolbar() override;

  // Switched on by the frame: a non-empty name becomes the pattern file and is read.
  int Activate(const CString& patternFile);
  void ReadPatternFile();
  // The reference name looked up again (emptied when it is no job point), the angle shown,
  // the preview drawn.
  void Refresh();
  void DrawPreview(int clearOnly);
  // The typed reference name as the field is left: an unknown name is reported and the field
  // gets the focus back.
  void ApplyPointName(const CString& name, int warn);
  void SetAngleText(const CString& text, int leave);
  // Stores one new job point per offset; the number stored.
  int Place();
  void ChoosePattern();
  void EditPattern();
  void Close();
  // The job closes: the reference point goes (its name is no longer the job's).
  void JobClosed();

  // The reference point as now found in the job (null when none).
  CgPointLQ* ReferencePoint() const;
  const CString& GetPointName() const { return m_strPoint; }
  double GetAngle() const { return m_dAngle; }
  const CString& GetPatternFile() const { return m_strFile; }
  const std::vector<Pattern>& Offsets() const { return m_pattern; }
  CPatternDlg* GetPatternDlg() const { return m_pDlg.get(); }
  int CanPlace() const;

  void InputCallback(int code, void* data, long value, unsigned flags) override;
  void Layout() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  // The file browser for an existing ".pattern" file; empty when cancelled.
  virtual CString BrowseFile();
  // The pattern dialog, made on first use (tests give one of their own).
  virtual std::unique_ptr<CPatternDlg> MakePatternDlg();

 private:
  void SetUp();
  void UpdatePlaceButton();
  void ShowFields();

  CEditEx m_editPoint, m_editAngle;
  CBtn m_btnChoose, m_btnEdit, m_btnPlace, m_btnClose;
  CString m_strPoint;
  CString m_strFile;
  double m_dAngle = 0.0;
  std::vector<Pattern> m_pattern;
  std::unique_ptr<CPatternDlg> m_pDlg;
  int m_bSetUp = 0;
  bool m_bUpdating = false;
};
