#pragma once
// The tolerance pages: the rover page edits one of the profile's three tolerance modes, the
// reference page the limits of a reference set-up (always mode 1), and the L-band page the
// L-band service IDs a fix must report. Each stores a field when its control loses the focus or
// its list changes; the rover and reference pages close only when their values pass the checks.

#include "app/gnssui/GPSConfig.h"
#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"

namespace gnssui {

class CPageGPSCfgRov : public CXGDialog {
 public:
  static constexpr int kDesc = 1286, kSolution = 1280, kMask = 1284, kPdop = 755, kSVs = 775, kReference = 1325,
                       kStdHorz = 1285, kStdVert = 1287, kObservations = 1289, kTime = 1291, kLBand = 2647;

  explicit CPageGPSCfgRov(CGPSConfig* config, CWnd* parent = nullptr);
  INT_PTR RunModal(int mode);
  BOOL OnInitDialog() override;
  void OnCancel() override;  // the close key: checks, then ends
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();
  // The name of a solution type in lists.
  static CString SolutionName(int type);

  CComboEx m_solution, m_reference;
  // How often the reference list was filled (once per opening).
  int m_referenceFills = 0;

 protected:
  virtual void ShowNotice(const CString& text);

 private:
  void Store(int id);
  bool Check();
  GnssToleranceBlock& Block(structProfileG2& p) { return p.Tol[m_mode]; }
  CGPSConfig* m_config;
  int m_mode = 0;
};

class CPageGPSCfgRef : public CXGDialog {
 public:
  static constexpr int kMask = 1284, kPdop = 755, kSVs = 775;
  explicit CPageGPSCfgRef(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Refresh();

 protected:
  virtual void ShowNotice(const CString& text);

 private:
  CGPSConfig* m_config;
};

class CPageGPSCfgOmn : public CXGDialog {
 public:
  static constexpr int kFirstId = 2646;  // six edits, 2646 to 2651
  explicit CPageGPSCfgOmn(CGPSConfig* config, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnCancel() override;

 private:
  CGPSConfig* m_config;
};

}  // namespace gnssui
