#pragma once
// The single entry point of stake-out: it owns the stake-out settings of the program settings
// file, the stake bar and the stake screens (made on first use and kept), the alignment the road
// screens work on and the job's first alignment, and checks that an instrument delivers
// positions and that the station is set up before a stake screen opens. One instance belongs
// to the application from start-up to exit (installed as its stake-out services).
//
// User-interface thread only.

#include <map>
#include <memory>

#include "app/shell/StakeoutServices.h"
#include "app/stakeout/AlignStakeCalc.h"
#include "app/stakeout/StakeSeams.h"

class AlignmentLQ;
class CAlignStakeDlg;
class CStakeBar;
class CStakeListDlg;
class CStkPntDlg;
class CWnd;

class StkManager : public CStakeoutServices {
 public:
  StkManager();
  ~StkManager() override;
  StkManager(const StkManager&) = delete;
  StkManager& operator=(const StkManager&) = delete;

  // The neighbours (not owned; null puts the "none" default back).
  void SetStation(StakeStationSeam* seam);
  void SetRoads(StakeRoadsSeam* seam);
  void SetTransform(StakeTransformSeam* seam);
  StakeStationSeam& Station() { return *m_station; }
  StakeRoadsSeam& Roads() { return *m_roads; }
  StakeTransformSeam& Transform() { return *m_transform; }
  // The window the stake bar and the screens belong to (the main frame).
  void SetParentWindow(CWnd* parent) { m_parent = parent; }

  // --- settings ---
  double GetTolerance(int inMetres);
  double SetTolerance(double value, int inMetres);
  CString GetRefPoint() const { return Settings().refPnt; }
  CString GetRefLine1() const { return Settings().refLine1; }
  CString GetRefLine2() const { return Settings().refLine2; }
  CString GetAddToId() const { return Settings().addToId; }
  void SetRefPoint(const CString& s) { Settings().refPnt = s; }
  void SetRefLine1(const CString& s) { Settings().refLine1 = s; }
  void SetRefLine2(const CString& s) { Settings().refLine2 = s; }
  void SetAddToId(const CString& s) { Settings().addToId = s; }
  using CStakeoutServices::Settings;
  const StakeoutSettings& Settings() const { return const_cast<StkManager*>(this)->Settings(); }
  void OpenStakeSettings();

  // --- entries ---
  int IsInstrumentReady();
  int StakePoint(const PNT* target) override;
  int StakeHeight() override;
  int StakeLine(int mode) { return StakeLine(nullptr, mode); }
  int StakeLine(figure_rec* line, int mode) override;
  int StakeAlignment(int owner);
  int StakeAlignmentList() override { return StakeAlignment(0); }
  int StakeAlignmentStation(AlignmentLQ* alignment, int arg);
  // What keeps stake-out from following the alignment's design, as the text of the message that
  // says so (no length; by cross sections without a section surface; else no vertical profile or
  // no template); 0 when the design is complete.
  static int MissingDesign(const AlignmentLQ* alignment);
  int AlignmentSettings(AlignmentLQ* alignment, const CString& fileName);
  int AlignmentSettings(Object* alignment) override;
  // The alignment stake-out screen, made anew for every start (mode 1 a fresh start, 0 the
  // return after navigation); 0 without an alignment.
  int OpenAlignStakeScreen(AlignmentLQ* alignment, int mode);
  CAlignStakeDlg* AlignStakeScreen() const { return m_pAlignDlg.get(); }
  // The alignment's stake settings: its stake-out choice as the road settings left it, and the
  // values the screen remembers between starts.
  AlignStakeSettings& AlignStakeSettingsOf(AlignmentLQ* alignment);
  // The current surface's engine name for surface mode (set by the program).

  int CheckAlignment(AlignmentLQ* alignment);
  // The stake list, made on first use and kept, shown for the caller.
  int ShowStakeList(CWnd* caller) override;
  CStakeListDlg* StakeList() const { return m_pStakeList.get(); }
  // The cut sheet report dialog, modally.
  int CutSheetReport() override;
  void OnSettingsChanged(int ok) override;
  void Shutdown() override { FreeDialogs(); }
  void FreeDialogs();

  // The main frame's stake-out mode switches: on enters UI mode 7 and starts the bar.
  void ActivateStakeBar(int on, const PNT* target, AlignmentLQ* alignment, int returnToPoints, int returnToLine,
                        double station, double offset);
  void ActivateStakeBarLine(int on, AlignmentLQ* alignment, int sectionIndex);
  void ActivateStakeBarValue(int on, double elevation);

  CStakeBar& Bar();
  // A live position for the stake bar (any thread); nothing while the bar is not made or not
  // active.
  void UpdateNavigation(double northing, double easting, double elevation);
  // The total station's observation of that position (any thread), on the same terms.
  void OnObservation(const TSObservation& obs);
  CStkPntDlg* PointsDialog() const { return m_pPointsDlg.get(); }
  AlignmentLQ* CurrentAlignment() const { return m_current.get(); }
  // The job's first alignment (the LandXML reader's; cleared when the job's model goes).
  AlignmentLQ* DefaultAlignment();
  void SetDefaultAlignment(AlignmentLQ* alignment) { m_default = alignment; }
  // The job's model is released, or an alignment deleted: a default alignment that was (in)
  // it is forgotten.
  void ForgetAlignment(AlignmentLQ* alignment);
  // The job's LandXML file name: the job folder, the job name and ".xml".
  CString JobXmlFile();
  void SetJobXmlFile(const CString& path) { m_jobXml = path; }
  // The stake points screen steps through the job's stake list (its "list order" choice, kept
  // while the program runs; a stake from the list turns it on).
  int ListOrder() const { return m_listOrder; }
  void SetListOrder(int on) { m_listOrder = on; }

 private:
  StakeStationSeam m_noStation;
  StakeRoadsSeam m_noRoads;
  StakeTransformSeam m_noTransform;
  StakeStationSeam* m_station = &m_noStation;
  StakeRoadsSeam* m_roads = &m_noRoads;
  StakeTransformSeam* m_transform = &m_noTransform;
  CWnd* m_parent = nullptr;
  std::unique_ptr<CStakeBar> m_bar;
  std::unique_ptr<CStkPntDlg> m_pPointsDlg;
  std::unique_ptr<CStakeListDlg> m_pStakeList;
  std::unique_ptr<CAlignStakeDlg> m_pAlignDlg;
  std::map<const AlignmentLQ*, AlignStakeSettings> m_alignStake;
  std::unique_ptr<AlignmentLQ> m_current;
  AlignmentLQ* m_default = nullptr;
  CString m_jobXml;
  int m_listOrder = 0;
};
