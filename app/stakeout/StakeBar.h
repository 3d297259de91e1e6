#pragma once
// The live stake-out bar over the map (stake-out UI mode 7): it takes a target from a stake
// screen, follows every live position and total-station observation, shows the navigation
// values on the observation bar, its caption and a sketch on the map, and stores the staked
// point with its stake records. Ending it returns to the screen that started it.
//
// Threads: UpdateNavigation and OnObservation may be called from the instruments' threads.
// They only leave the latest value in a small locked mailbox and post one message to the bar
// when none is pending; the navigation step itself (with the slope-staking state of the
// calculation library), the live flag and the re-entry guards stay on the user-interface
// thread. Fixes that arrive while navigation is not live are dropped.

#include <functional>
#include <mutex>

#include "app/stakeout/StakeNavigation.h"
#include "tools/base/Btn.h"
#include "tools/base/XGToolbar.h"

class StkManager;
class CComboBox;

class CStakeBar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2076;
  static constexpr UINT kStore = 1943, kEnd = 2691, kBack = 52, kZoom = 2797, kSection = 1215, kSettings = 2798,
                        kSlope = 1362, kInfo = 1363, kPages = 2759, kCaption = 2932, kPageLabel = 2991;
  static constexpr UINT kTimer = 4;
  // Posted to the bar when the mailbox holds a new position or observation.
  static constexpr UINT kMailMessage = WM_APP + 0x540;

  explicit CStakeBar(StkManager& manager);
  ~CStakeBar() override;

  // --- starts (the main frame's stake-out mode switches) ---
  void StartPointStake(const PNT* target, AlignmentLQ* alignment, int returnToPoints, int returnToLine, double station,
                       double offset);
  void StartAlignmentStake(AlignmentLQ* alignment, int sectionIndex, int relativeToAlignment);
  void StartValueStake(double elevation);
  void SetupBar();
  // Timer 4: navigation becomes live.
  void GoLive();

  // --- live inputs (any thread) ---
  void UpdateNavigation(double northing, double easting, double elevation);
  void OnObservation(TSObservation obs);
  // Runs what the mailbox holds (user-interface thread; the posted message lands here).
  void DeliverMail();
  void OnSettingsChanged(int ok);

  // --- commands ---
  void EndNavigation();
  void Zoom();
  void OpenSettings();
  void SetPage(int page);
  void ToggleSlopeStaking(int checked);
  void StorePoint(PNT position);
  int ShowStakeReport(PNT staked);
  void RecordStakeDetails(PNT staked, int write);
  void MakeStakedPointName(PNT* inOut);
  void NextTarget();
  void OnInfo();
  CString InfoText();

  // --- the navigation step's parts, on the bar's state (user-interface thread) ---
  // The cut/fill for a position (positive: cut, the ground above the design).
  double ComputeCutFill(PNT* position);
  // One slope staking step; 1 when a catch point was written to catchOut.
  int SlopeStakeStep(PNT* position, PNT* catchOut, int directionOnly);
  // The hinge from the section surface at a section index; 0 without a section surface.
  int SectionPointAtIndex(int index, PNT* out);
  // Navigation not live, the "staking" sketch removed, the map rotation back to 0 unlabelled.
  void ClearStaking();

  // --- display ---
  StakeRows ComputeDeltas();
  void SetCaption();
  void ShowCaption();
  void DrawStaking(int clearOnly);
  // The staked alignment in the map's work area (its "stakeline" segment), at an alignment start.
  void DrawStakeLine();
  // The section view on or off (the section button), and its drawing while it is shown.
  void ShowSectionView(int on);
  void DrawSectionView();
  long SectionView() const { return m_sectionView; }
  void ComputeTurnTo();
  // The pages of the current mode, in list order.
  std::vector<int> Pages() const;

  StakeNavState& Nav() { return m_nav; }
  const CString& Caption() const { return m_caption; }
  const CString& RowsText() const { return m_rowsText; }
  const CString& TargetCaption() const { return m_targetCaption; }
  int IsActive() const { return m_active; }
  int Mode() const { return m_nav.mode; }
  int ReturnToPoints() const { return m_returnToPoints; }
  int ReturnToLine() const { return m_returnToLine; }
  int OffsetStakePending() const { return m_offsetPending; }
  int LastSound() const { return m_lastSound; }
  int MailPending() const;
  // The stake info dialog (modal); tests replace it. Answers 1 after OK (obs and turned taken
  // back), 2 after cancel.
  std::function<int(const CString& caption, TSObservation& obs, int& turned)> runInfoDialog;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnPaint() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL DestroyWindow() override;
  // Along the bottom edge: the height of the caption's four lines, the page choice and the keys.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;

 private:
  void Layout();
  void FillPages();
  void RefreshControls();
  void Step(double northing, double easting, double elevation);
  void RefreshDisplay();
  double Tolerance();
  bool IsGnss() const;

  StkManager& m_mgr;
  StakeNavState m_nav;
  CString m_caption, m_targetCaption, m_pointText, m_nextTargetText;
  CString m_rowsText;  // the rows under the caption while there is no observation bar
  PNT m_nextTarget{};
  AlignmentLQ* m_savedAlignment = nullptr;
  int m_returnToPoints = 0, m_returnToLine = 0;
  int m_offsetPending = 0, m_offsetStarting = 0;
  int m_firstZoom = 1;
  int m_active = 0;
  int m_buttonsMade = 0;
  int m_layoutNeeded = 1;
  int m_lastSound = 0;
  long m_sectionView = 0;  // the section view bar's drawing segment while shown
  long m_sketch = 0;       // the map's "staking" sketch while drawn
  double m_savedCut = 0.0, m_savedFill = 0.0;
  CBtn m_btnStore, m_btnEnd, m_btnZoom, m_btnSection, m_btnSettings, m_btnSlope, m_btnInfo;

  // The mailbox between the instruments' threads and the bar.
  mutable std::mutex m_mailLock;
  bool m_mailPosted = false;
  bool m_hasPosition = false, m_hasObservation = false;
  double m_mailPos[3] = {kNullValue, kNullValue, kNullValue};
  TSObservation m_mailObs{};
  long m_coalesced = 0;

 public:
  long Coalesced() const {
    std::lock_guard<std::mutex> l(m_mailLock);
    return m_coalesced;
  }
};
