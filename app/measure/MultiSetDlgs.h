#pragma once
// Multi-set rounds: the targets list, in which the surveyor adds foresight targets, picks the
// next one to measure and opens its rounds, and the rounds dialog, which shows one target's
// readings with their residuals from the mean, lets readings be left out, and stores the mean
// of a foresight as a job point (or reciprocates the traverse from the mean backsight).
// The list lives in the survey manager between runs; the rounds dialog runs on the stack.
// User-interface thread only.

#include <memory>
#include <vector>

#include "app/measure/MeasureDialog.h"
#include "app/measure/MultiSet.h"
#include "app/measure/Orientate.h"

class CGridCtrl;
class CImageList;
class SurveyManager;

class CMultiSetListDlg : public CMeasureDialog {
 public:
  enum : int { kName = 1282, kAdd = 1190, kNextName = 1739, kAutoTurn = 1402, kGrid = 1150 };
  static constexpr UINT kTemplate = 663;
  explicit CMultiSetListDlg(SurveyManager& manager);
  ~CMultiSetListDlg() override;

  // Every target goes; the backsight target starts anew under the name (text 23214 when empty).
  void ResetTargets(const CString& backsightName);
  // A new foresight target, or null when one of that name exists.
  structMultiSetListRec* AddTarget(const CString& name);
  // The reading goes to the target of that name (empty: the backsight's stand-in name); false
  // when there is no such target.
  bool AddObservation(CString name, const TSObservation& obs);
  CString GetTargetName() const;
  structMultiSetListRec* Selected() const { return m_pSelected; }
  structMultiSetListRec* Backsight() const { return m_pBacksight; }
  const std::vector<std::unique_ptr<structMultiSetListRec>>& Targets() const { return m_targets; }
  void Select(structMultiSetListRec* target) { m_pSelected = target; }
  static void ChangeFace(double& hz, double& zenith) { tw::measure::ChangeFace(hz, zenith); }

  void FillGrid();
  void RestoreSearchMode();
  int AutoTurn() const { return m_bAutoTurn; }
  void SetAutoTurn(int on) { m_bAutoTurn = on; }
  CGridCtrl* Grid() const { return m_grid.get(); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnAddTarget();
  void OnNextName();
  void OnShowRounds();
  void OnAutoTurn();
  void SelectRow(int row);

 private:
  void SetRoundsSearchMode();
  void EnableKeys();
  int RowOf(const structMultiSetListRec* target) const;
  SurveyManager& m_manager;
  std::vector<std::unique_ptr<structMultiSetListRec>> m_targets;
  structMultiSetListRec* m_pSelected = nullptr;
  structMultiSetListRec* m_pBacksight = nullptr;
  int m_bAutoTurn = 0;
  int m_bSearchChanged = 0;
  int m_nOldSearchMode = 0;
  CString m_strNameEdit;  // the name field as the list was left
  std::unique_ptr<CGridCtrl> m_grid;
  std::unique_ptr<CImageList> m_images;
};

class CMultiSetObsDlg : public CMeasureDialog {
 public:
  enum : int { kSummary = 2809, kGrid = 1150 };
  static constexpr UINT kTemplate = 664;
  explicit CMultiSetObsDlg(SurveyManager& manager);
  ~CMultiSetObsDlg() override;

  void SetTargets(structMultiSetListRec* target, structMultiSetListRec* backsight) {
    m_pTarget = target, m_pBacksight = backsight;
  }
  // The target's means and spreads over its used readings; the setup record then takes the
  // mean backsight with its check figures.
  void ReduceTarget(structMultiSetListRec& target);
  void Refresh();
  CString Summary() const { return m_strSummary; }
  // The round records of the stored foresight: the spreads with their tolerance markers, the
  // heights, the setup, every used backsight and foresight reading as read.
  void StoreRounds(const PNT& stored);
  int CanReciprocate();
  static TSObservation RestoreFace(const structMultiSetObsRec& reading) { return tw::measure::RestoreFace(reading); }
  // Tapping a reading's use cell: the reading is left out of the means or taken back.
  void ToggleUse(int readingIndex);
  SetupRecord& Record() { return m_record; }
  CGridCtrl* Grid() const { return m_grid.get(); }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void EnableStore();
  SurveyManager& m_manager;
  structMultiSetListRec* m_pTarget = nullptr;
  structMultiSetListRec* m_pBacksight = nullptr;
  SetupRecord m_record;
  CString m_strSummary;
  std::unique_ptr<CGridCtrl> m_grid;
};
