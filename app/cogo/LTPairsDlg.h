#pragma once
// The local transformation's point pairs: the list of pairs with their use and residuals, the
// page on which a pair is added or edited (its job point, measured position and use), the
// computation with its two options, and on closing the pairs written to the raw file and the
// parameters dialog shown. One object for the whole run, made by the application at start-up;
// the pairs themselves belong to the transformation (CLTParamDlg).

#include <memory>

#include "app/cogo/LocalTransform.h"
#include "app/shell/XGDialog.h"

class CBtn;
class CEditEx;
class CGridCtrl;
class CgPointLQ;
class CLTParamDlg;

class CLTPairsDlg : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 677;
  static constexpr int kGrid = 1150, kCompute = 2566, kEdit = 1184, kAdd = 1190, kFixedScale = 1412, kMeanHeight = 1422,
                       kName = 746, kNorthing = 1885, kEasting = 766, kElevation = 1284, kUseHoriz = 1403,
                       kUseVert = 1402, kPick = 1157, kRule = 2764;
  enum Mode { kList = 0, kEditing = 1, kAdding = 2 };

  explicit CLTPairsDlg(CLTParamDlg* transform, CWnd* parent = nullptr);
  ~CLTPairsDlg() override;

  // Refreshes the list and, with add 1, starts a new pair with the measured position given.
  void RefreshAndAddPair(int add, double northing, double easting, double elevation);
  void FillPairGrid();
  void SetMode(int mode);
  int GetMode() const { return m_nMode; }
  void OnAddPair();
  void OnEditPair();
  void OnCompute();
  void OnPickPoint();
  // The map pick's answer (code 2382 with the point, else none).
  void PointPicked(int code, CgPointLQ* point);
  // Leaving a field of the pair page: the name, or a measured value (0 N, 1 E, 2 Z).
  void OnNameKillFocus();
  void OnValueKillFocus(int which);
  // Writes the pairs to the raw file when the list changed since they were last written.
  void WritePairs();

  // The edit state of the pair page (tests and the screens read it).
  structPntPairs* CurrentPair() const { return m_pCurrent; }
  CString& EditName() { return m_strName; }
  double EditValue(int which) const { return m_value[which]; }
  void SetEditValue(int which, double v) { m_value[which] = v; }
  int& UseHoriz() { return m_bUseHoriz; }
  int& UseVert() { return m_bUseVert; }
  int& FixedScale() { return m_bFixedScale; }
  int& MeanHeightOnly() { return m_bMeanHeight; }
  int ListChanged() const { return m_bListChanged; }
  CString SeedName() const { return m_strSeed; }
  CGridCtrl& Grid() { return *m_grid; }
  // The residual text of a grid cell: "%.3f", zero below half a millimetre.
  static CString ResidualText(double v);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  virtual void ShowMessage(const CString& text);

 private:
  void ShowPairValues();
  void ReadControls();
  void ShowControls(int list);
  void LoadEditState(const structPntPairs* pair, const CString& name);
  void StoreEditState(structPntPairs* pair) const;

  CLTParamDlg* m_pTransform;
  int m_nMode = kList;
  structPntPairs* m_pCurrent = nullptr;
  bool m_bOwnsCurrent = false;
  double m_value[3] = {-99999999.0, -99999999.0, -99999999.0};  // northing, easting, elevation
  CString m_strName, m_strSeed;
  int m_bUseHoriz = 1, m_bUseVert = 1, m_bFixedScale = 0, m_bMeanHeight = 0;
  int m_bListChanged = 0;
  int m_bPrefill = 0;
  double m_prefill[3] = {0, 0, 0};
  std::unique_ptr<CGridCtrl> m_grid;
  std::unique_ptr<CBtn> m_btn[4];      // compute, edit, add, pick
  std::unique_ptr<CEditEx> m_edit[4];  // name, northing, easting, elevation
};

// The pairs dialog the map pick answers (the pick's callback receives no object).
CLTPairsDlg* GetLTPairsDlg();
