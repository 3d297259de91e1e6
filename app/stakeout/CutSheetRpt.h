#pragma once
// The cut sheet report dialog: makes a comma-separated report of the stake records of the job's
// raw observation file into a file named in the job folder and shows it in the report viewer,
// or shows an existing report. Several reports may be made in one visit; the right key closes.
// Lives on its caller's stack for one use. User-interface thread only.

#include "app/shell/XGDialog.h"

class StkManager;

class CCutSheetRpt : public CXGDialog {
 public:
  static constexpr UINT kTemplate = 2625;
  static constexpr UINT kStaked = 1195;
  static constexpr UINT kHiddenKinds[3] = {1196, 1197, 1198};
  // Browser modes: a name may be typed and an existing file is replaced only after a question;
  // an existing file must be chosen.
  static constexpr int kSaveMode = 0x04 | 0x10, kOpenMode = 0x02;

  explicit CCutSheetRpt(StkManager& manager, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The left key: a new report; the dialog stays open.
  void OnOK() override;
  // The middle key: an existing report.
  void OnViewReport();

  int m_nKind = 1;  // the staked points

 private:
  StkManager& m_mgr;
};
