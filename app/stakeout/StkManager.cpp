/*
 * Opens the stake-out screens and passes what they choose to the one stake bar. StakePoint and
 * StakeLine first ask for a connected instrument, then for the station setup, and go on only when
 * both return 1. Line and road work is handed to the roads neighbour behind m_roads. A chosen
 * target goes through one of the three ActivateStakeBar calls, which set the host's stake mode and
 * then start the bar. The bar, the points screen and the stake list are made on first use and live
 * until FreeDialogs.
 */
#include "app/stakeout/StkManager.h"

#include <cmath>

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/DocAlignments.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "app/stakeout/HostCalls.h"
#include "app/stakeout/StakeBar.h"
#include "app/jobdata/GradeModelLQ.h"
#include "app/stakeout/AlignStakeDlg.h"
#include "app/stakeout/CutSheetRpt.h"
#include "app/measure/InstrumentCalls.h"
#include "app/stakeout/InstrumentCalls.h"
#include "app/stakeout/JobCalls.h"
#include "app/stakeout/StakeDialogs.h"
#include "app/stakeout/StakeListDlg.h"
#include "app/stakeout/StkPntDlg.h"
#include "platform/system/SeamInstalls.h"

namespace instrument = tw::stakeout::instrument;

StkManager::StkManager() : m_current(std::make_unique<AlignmentLQ>()) {}

AlignmentLQ* StkManager::DefaultAlignment() {
  // The job's model owns it: once the model is released (or the alignment deleted) it is gone.
  if (m_default && !tw::jobdata::HoldsAlignment(m_default)) m_default = nullptr;
  return m_default;
}

StkManager::~StkManager() { FreeDialogs(); }

void StkManager::SetStation(StakeStationSeam* seam) { m_station = seam ? seam : &m_noStation; }
namespace {
const bool stakeSeamsDeclared = tw::DeclareSeams({"stakeout::StakeRoadsSeam", "stakeout::StakeTransformSeam"});
}  // namespace
void StkManager::SetRoads(StakeRoadsSeam* seam) {
  m_roads = tw::MarkSeam("stakeout::StakeRoadsSeam", seam) ? seam : &m_noRoads;
}
void StkManager::SetTransform(StakeTransformSeam* seam) {
  m_transform = tw::MarkSeam("stakeout::StakeTransformSeam", seam) ? seam : &m_noTransform;
}

double StkManager::GetTolerance(int inMetres) {
  // The setting is kept in metres. ConvertLength(m, 1, 0) turns it into the program's length unit
  // and SetTolerance uses the reverse, (0, 1); without a unit helper the metres come back
  // unconverted.
  const double m = Settings().tolerance;
  if (inMetres) return m;
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  return unit ? unit->ConvertLength(m, 1, 0) : m;
}

double StkManager::SetTolerance(double value, int inMetres) {
  CSurveyUtility* unit = tw::stakeout::host::Unit();
  Settings().tolerance = inMetres || !unit ? value : unit->ConvertLength(value, 0, 1);
  return Settings().tolerance;
}

int StkManager::IsInstrumentReady() {
  if (tw::measure::instrument::IsConnected() == 1 || instrument::ReceiverConnected() == 1) return 1;
  tw::stakeout::host::ShowMessage(tw::stakeout::host::Text(24886), tw::stakeout::host::Text(24888));
  return 0;
}

void StkManager::OpenStakeSettings() { tw::stakeout::host::ShowSettings(2); }

CStakeBar& StkManager::Bar() {
  if (!m_bar) {
    m_bar = std::make_unique<CStakeBar>(*this);
    // The window is created only in the call that makes the bar, so a parent has to be known by
    // then; without one the bar object is returned with no window.
    if (CWnd* parent = m_parent ? m_parent : tw::stakeout::host::MainWindow())
      m_bar->Create(parent, CStakeBar::kTemplate, CBRS_BOTTOM, CStakeBar::kTemplate);
  }
  return *m_bar;
}

void StkManager::OnObservation(const TSObservation& obs) {
  // Tests m_bar directly, since Bar() would make the bar just because an observation came in.
  // UpdateNavigation does the same.
  if (m_bar && m_bar->IsActive()) m_bar->OnObservation(obs);
}

void StkManager::UpdateNavigation(double northing, double easting, double elevation) {
  if (m_bar && m_bar->IsActive()) m_bar->UpdateNavigation(northing, easting, elevation);
}

int StkManager::StakePoint(const PNT* target) {
  int r = IsInstrumentReady();
  if (r != 1) return r;
  r = m_station->RequireStationSetup();
  if (r != 1) return r;
  if (!m_pPointsDlg) {
    m_pPointsDlg = std::make_unique<CStkPntDlg>(*this, m_parent ? m_parent : tw::stakeout::host::MainWindow(),
                                                tw::stakeout::host::IsLandscape());
  }
  // Shown before Start, because the dialog writes to its controls only once its window is ready.
  // With a null target Start keeps the point it already holds, unless that is a marker.
  m_pPointsDlg->ShowModeless(1);
  return m_pPointsDlg->Start(target);
}

int StkManager::ShowStakeList(CWnd* caller) {
  if (!m_pStakeList)
    m_pStakeList = std::make_unique<CStakeListDlg>(*this, m_parent ? m_parent : tw::stakeout::host::MainWindow());
  m_pStakeList->ShowModeless(1);
  m_pStakeList->SetMode(caller);
  return 1;
}

int StkManager::CutSheetReport() {
  CCutSheetRpt dlg(*this, m_parent ? m_parent : tw::stakeout::host::MainWindow());
  dlg.DoModal();
  return 0;
}

int StkManager::StakeHeight() {
  CStakeHgtDlg dlg(*this, m_parent ? m_parent : tw::stakeout::host::MainWindow());
  if (dlg.DoModal() != IDOK) return 0;
  ActivateStakeBarValue(1, dlg.Elevation());
  return 1;
}

int StkManager::StakeLine(figure_rec* line, int mode) {
  int r = IsInstrumentReady();
  if (r != 1) return r;
  r = m_station->RequireStationSetup();
  if (r != 1) return r;
  return m_roads->StakeLine(mode, line);
}

CString StkManager::JobXmlFile() { return m_jobXml; }

int StkManager::StakeAlignment(int owner) { return m_roads->OpenAlignmentList(owner, JobXmlFile()); }

int StkManager::MissingDesign(const AlignmentLQ* alignment) {
  // The first lack found is the one reported: a length of 120 with useSections off, stakeProfile
  // set and an empty templateLabel gives 20149. Written as !(x > 0.0), the length test also turns
  // away NaN.
  if (!alignment || !(alignment->getLength() > 0.0)) return 20147;
  if (alignment->useSections) return alignment->sectionLabel.IsEmpty() ? 20150 : 0;
  if (!alignment->stakeProfile) return 20148;
  if (alignment->templateLabel.IsEmpty()) return 20149;
  return 0;
}

int StkManager::StakeAlignmentStation(AlignmentLQ* alignment, int arg) {
  AlignmentLQ* use = alignment;
  if (!use) {
    // The alignment actually used is the one checked: the current one, else the job's first.
    use = m_current && !MissingDesign(m_current.get()) ? m_current.get() : DefaultAlignment();
    // A null default is caught here too, as MissingDesign(nullptr) is 20147. Unlike the branch for
    // a named alignment, this one opens the road list without a message.
    if (MissingDesign(use)) return StakeAlignment(0);
  } else if (const int reason = MissingDesign(use)) {
    // A road whose design stake-out cannot follow goes back to the road list, saying what it
    // lacks.
    tw::stakeout::host::ShowMessage(tw::stakeout::host::Text(20146), tw::stakeout::host::Text(reason));
    return StakeAlignment(0);
  }
  return m_roads->StartAlignmentStake(use, arg);
}

int StkManager::AlignmentSettings(AlignmentLQ* alignment, const CString& fileName) {
  return m_roads->OpenAlignSettings(alignment, fileName.IsEmpty() ? JobXmlFile() : fileName) ? 1 : 2;
}

int StkManager::AlignmentSettings(Object* alignment) {
  auto* a = dynamic_cast<AlignmentLQ*>(alignment);
  return a ? AlignmentSettings(a, CString()) : 0;
}

int StkManager::OpenAlignStakeScreen(AlignmentLQ* alignment, int mode) {
  if (!alignment) return 0;
  // Released first so that the old screen is gone before the new one is constructed; the
  // assignment alone would have both alive for a moment.
  m_pAlignDlg.reset();
  m_pAlignDlg = std::make_unique<CAlignStakeDlg>(*this, m_parent ? m_parent : tw::stakeout::host::MainWindow(),
                                                 tw::stakeout::host::IsLandscape());
  m_pAlignDlg->ShowModeless(1);
  m_pAlignDlg->Start(alignment, mode);
  return 1;
}

AlignStakeSettings& StkManager::AlignStakeSettingsOf(AlignmentLQ* alignment) {
  // operator[] adds a default entry on first use, and a null alignment has an entry of its own,
  // returned as it stands. For a real alignment the fields below are copied afresh at each call,
  // so changes made to them through the reference last only until the next call.
  AlignStakeSettings& s = m_alignStake[alignment];
  if (!alignment) return s;
  s.sectionSource = alignment->useSections ? 1 : 0;
  s.templateOn = alignment->useTemplate ? 1 : 0;
  s.surfaceOn = alignment->useSurface ? 1 : 0;
  s.sectionLabel = alignment->sectionLabel;
  s.secondLabel = alignment->templateLabel;
  s.profile = alignment->stakeProfile;
  s.gradeSurface = alignment->stakeTemplate;
  s.surfaceName = s.surfaceOn ? tw::stakeout::job::CurrentSurfaceName() : std::string();
  return s;
}

int StkManager::CheckAlignment(AlignmentLQ* alignment) {
  if (!m_current) return 0;
  if (!alignment || !(alignment->getLength() > 0.0)) {
    tw::stakeout::host::ShowMessage(tw::stakeout::host::Text(20146), tw::stakeout::host::Text(20147));
    return 0;
  }
  return 1;
}

void StkManager::OnSettingsChanged(int ok) {
  if (m_bar) m_bar->OnSettingsChanged(ok);
}

void StkManager::ForgetAlignment(AlignmentLQ* alignment) {
  if (!alignment || alignment == m_default) m_default = nullptr;
  // Settings are keyed by address, so an entry left behind could be taken over by a new alignment
  // allocated at the same place.
  m_alignStake.erase(alignment);
}

void StkManager::FreeDialogs() {
  // Shutdown and the destructor both come here; a second run finds empty pointers and does
  // nothing. The bar and dialogs can be made again on demand, but m_current is not, so
  // CurrentAlignment then returns null.
  m_current.reset();
  m_pPointsDlg.reset();
  m_pStakeList.reset();
  m_pAlignDlg.reset();
  m_bar.reset();
}

void StkManager::ActivateStakeBar(int on, const PNT* target, AlignmentLQ* alignment, int returnToPoints,
                                  int returnToLine, double station, double offset) {
  if (!on) {
    tw::stakeout::host::SetStakeMode(0, Bar());
    return;
  }
  // The mode is entered before the bar starts, as in the two variants below.
  tw::stakeout::host::SetStakeMode(1, Bar());
  Bar().StartPointStake(target, alignment, returnToPoints, returnToLine, station, offset);
}

void StkManager::ActivateStakeBarLine(int on, AlignmentLQ* alignment, int sectionIndex) {
  if (!on) {
    tw::stakeout::host::SetStakeMode(0, Bar());
    return;
  }
  tw::stakeout::host::SetStakeMode(1, Bar());
  Bar().StartAlignmentStake(alignment, sectionIndex, 0);
}

void StkManager::ActivateStakeBarValue(int on, double elevation) {
  if (!on) {
    tw::stakeout::host::SetStakeMode(0, Bar());
    return;
  }
  tw::stakeout::host::SetStakeMode(1, Bar());
  Bar().StartValueStake(elevation);
}
