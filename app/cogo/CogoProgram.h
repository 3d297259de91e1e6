#pragma once
// Installs the COGO tools in the application: the stack calculator (one per program, kept with
// its stack), the results text viewer and the local transformation (its two dialogs made at
// start-up and kept, the raw file's records and re-processing, the job points' transformation).

#include <functional>
#include <memory>

#include "app/shell/CogoServices.h"

class CLindquayApp;
class CCalculatorDlg;
class CTriangleDlg;
class CTapeDlg;
class CAreaCalcDlg;
class CPatternToolbar;
class CPageRotTrans;
class CParcelsDlg;
namespace tw::rawdata {
class RawLocalTransform;
}

class CogoProgramServices : public CCogoServices {
 public:
  explicit CogoProgramServices(CLindquayApp& app);
  ~CogoProgramServices() override;
  int HasCalculator() const override { return 1; }
  CString Calculator(const CString& start, int returnMode) override;
  int ViewFile(CWnd* parent, const CString& path, const CString& title, const CString& helpPage) override;
  CCalculatorDlg* GetCalculator() const { return m_calc.get(); }

  void CreateLongLived() override;
  void DestroyLongLived() override;
  CLTParamDlg* LTParamDlg() override { return m_ltParam.get(); }
  CLTPairsDlg* LTPairsDlg() override { return m_ltPairs.get(); }
  void JobClosing() override;
  // The calculations menu's tools: the triangle solver and the tape distances (made on first
  // use, kept).
  int RunMenuTool(int id) override;
  CTriangleDlg* GetTriangleDlg() const { return m_triangle.get(); }
  CTapeDlg* GetTapeDlg() const { return m_tape.get(); }
  // The parcels list (command 1913; made on first use, kept).
  CParcelsDlg* GetParcelsDlg() const { return m_parcels.get(); }
  // The traverse and intersection (UI mode 8), drawing (16), point pattern (17), parcel (20), area (23) and
  // baseline (24) tool bars over the map.
  std::unique_ptr<CXGToolbar> MakeMapToolbar(int uiMode) override;
  void StartMapToolbar(int uiMode, CXGToolbar* bar, CgPoint* start, figure_rec* figure) override;
  void EndMapToolbar(int uiMode, CXGToolbar* bar) override;
  // The area dialog (made on first use, kept).
  CXGDialog* GetAreaCalcDlg() override;
  // The rotate/translate/scale page (made on first use, kept).
  CXGDialog* GetRotTransPage() override;
  CXGDialog* RestartRotTransPage(CGridCtrl* grid) override;

 private:
  CLindquayApp& m_app;
  std::unique_ptr<CCalculatorDlg> m_calc;
  std::unique_ptr<CLTParamDlg> m_ltParam;
  std::unique_ptr<CLTPairsDlg> m_ltPairs;
  std::unique_ptr<CTriangleDlg> m_triangle;
  std::unique_ptr<CTapeDlg> m_tape;
  std::unique_ptr<CAreaCalcDlg> m_area;
  std::unique_ptr<CPageRotTrans> m_rotTrans;
  std::unique_ptr<CParcelsDlg> m_parcels;
};

// The local transformation in force, for callers on any thread: transforms in place (easting,
// northing, elevation) and answers false when there is no transformation object or it is the
// identity.
bool cogo_transform(double& easting, double& northing, double& elevation);
int cogo_transformActive();
// 1 while re-processing rebuilds the transformation (positions then take the old set).
int cogo_transformUpdating();

// The raw file's view of the transformation (re-processing's batch, pairs and transform).
tw::rawdata::RawLocalTransform& cogo_rawTransformSeam();

void InstallCogo(CLindquayApp& app);
