#pragma once
// The two pages of a job's own settings: the units page (length and angle units with their
// decimals, the direction format; it also carries the scale factor and the curvature switch
// unchanged) and the job information page (eight free texts of the job).

#include "app/shell/XGDialog.h"

class CComboBox;

class CPageSettingsMisc : public CXGDialog {
 public:
  explicit CPageSettingsMisc(CWnd* parent = nullptr);
  // Mode 1: a new job, starting from the program's default units; the right key stores the
  // choice as the defaults instead of cancelling. Mode 0: the open job; its unit systems stay.
  INT_PTR DoModal(int mode);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void StoreAsDefault();

  int m_nMode = 1;
  int m_nLengthUnit = 1;
  int m_nLengthPrec = 3;
  int m_nAngleUnit = 8;
  int m_nAnglePrec = 0;
  int m_nDirection = 0;
  int m_nCurvature = 0;
  double m_dScale = 1.0;

 private:
  void FillLists(bool first);
  CComboBox* Combo(UINT id);
  bool m_bDecimalsReported = false;
};

class CPageProjJob : public CXGDialog {
 public:
  explicit CPageProjJob(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnOK() override;

  static constexpr int kTexts = 8;
  // Temperature, pressure and PPM: empty, or a number.
  static constexpr int kFirstNumber = 3, kLastNumber = 5;
  static bool IsNumberText(const CString& text);
  static constexpr int kMaxChars = 64;
  static const UINT kIds[kTexts];
  // Crew, instrument name and serial number, temperature, pressure, PPM, note 1, note 2.
  CString m_strText[kTexts];

 private:
  bool m_bConfirming = false;  // OK checks the numbers; leaving a field does not
};
