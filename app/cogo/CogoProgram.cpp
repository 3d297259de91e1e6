/*
 * Keeps the calculation tools' dialogs, makes their map bars, and connects the raw file and the
 * job points to the local transformation. The services object owns the transformation's dialog,
 * and the seam calls reach it through one atomic pointer, which CreateLongLived sets and
 * DestroyLongLived clears; they load it on each call and do nothing while it is null. InstallCogo
 * registers the shared seam object first and then gives the application the services. The other
 * dialogs are made on first use and reused, while a map bar is made for the caller, who owns it,
 * and is then started and ended by its UI mode.
 */
#include "app/cogo/CogoProgram.h"

#include <atomic>

#include "app/cogo/BaselineToolbar.h"
#include "app/cogo/AreaCalcDlg.h"
#include "app/cogo/AreaToolbar.h"
#include "app/cogo/CalculatorDlg.h"
#include "app/cogo/DrawToolbar.h"
#include "app/cogo/LTPairsDlg.h"
#include "app/cogo/LTParamDlg.h"
#include "app/cogo/PageRotTrans.h"
#include "app/cogo/ParcelTool.h"
#include "app/cogo/ParcelsDlg.h"
#include "app/cogo/PatternToolbar.h"
#include "app/cogo/ResultsDlg.h"
#include "app/cogo/TapeDlg.h"
#include "app/cogo/TemplateToolbars.h"
#include "app/cogo/TravIntersect.h"
#include "app/cogo/TriangleDlg.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/rawdata/RawHost.h"
#include "app/rawdata/RawRecord.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MainFrm.h"

namespace {
// The transformation other threads read; set while the dialogs exist.
std::atomic<CLTParamDlg*> g_transform{nullptr};

// The raw file's re-processing and the job points' transformation through the one object.
class CLtSeams : public tw::rawdata::RawLocalTransform, public tw::jobdata::TransformSeam {
 public:
  // The update is opened before the parameters are reset, so that cogo_transformUpdating can
  // already report it while the set is being rebuilt. ParametersRead closes it again, so the two
  // calls belong together around the reading of the records.
  void BeginReprocessing() override {
    if (CLTParamDlg* t = g_transform.load()) {
      t->BeginUpdate();
      t->ResetParameters();
    }
  }
  void ParametersRead() override {
    if (CLTParamDlg* t = g_transform.load()) t->EndUpdate();
  }
  void SetPairUse(const CString& name, int use) override {
    if (CLTParamDlg* t = g_transform.load()) t->SetPairUse(name.GetString(), use);
  }
  void SetPairLocal(const CString& name, double n, double e, double z) override {
    if (CLTParamDlg* t = g_transform.load()) t->SetPairLocal(name.GetString(), n, e, z);
  }
  // The seam passes northing first and cogo_transform takes easting first, so the arguments change
  // places here. Both are plain doubles, and the compiler would not notice a wrong order.
  bool Transform(double& northing, double& easting, double& elevation) override {
    return cogo_transform(easting, northing, elevation);
  }
};
CLtSeams g_seams;
}  // namespace

// The pointer is loaded once, so the test and the use see the same object. On false the three
// values are left as they came in, and the caller can go on with them unchanged.
bool cogo_transform(double& easting, double& northing, double& elevation) {
  CLTParamDlg* t = g_transform.load();
  if (!t || !t->IsActive()) return false;
  t->Transform(&easting, &northing, &elevation);
  return true;
}

tw::rawdata::RawLocalTransform& cogo_rawTransformSeam() { return g_seams; }

int cogo_transformActive() {
  CLTParamDlg* t = g_transform.load();
  return t ? t->IsActive() : 0;
}

int cogo_transformUpdating() {
  CLTParamDlg* t = g_transform.load();
  return t ? t->IsUpdating() : 0;
}

// --- the COGO services ----------------------------------------------------------------------------

CogoProgramServices::CogoProgramServices(CLindquayApp& app) : m_app(app) {}
// DestroyLongLived leaves the calculator and the area dialog alone; their unique_ptr members
// release them after this body.
CogoProgramServices::~CogoProgramServices() { DestroyLongLived(); }

// An empty start text does not reach the dialog, so the initial value set by an earlier call
// stays. DoModal blocks until the calculator closes, and the result is read from the kept object
// afterwards.
CString CogoProgramServices::Calculator(const CString& start, int returnMode) {
  if (!m_calc) m_calc = std::make_unique<CCalculatorDlg>(nullptr);
  if (!start.IsEmpty()) m_calc->SetInitialValue(start);
  m_calc->SetReturnMode(returnMode);
  m_calc->SetStackFolder(1, m_app.GetProgramFolder());
  m_calc->DoModal();
  return m_calc->GetResult();
}

int CogoProgramServices::ViewFile(CWnd* parent, const CString& path, const CString& title, const CString& helpPage) {
  CDlgResults dlg(parent, CDlgResults::kTemplate);
  dlg.SetFile(path);
  dlg.SetTitle(title);
  if (!helpPage.IsEmpty()) dlg.SetHelpPage(helpPage);
  dlg.DoModal();
  return 1;
}

// A second call does nothing while the dialogs exist. The parameter dialog comes first because the
// pairs dialog takes its pointer, then it gets the pairs dialog in return. The atomic pointer is
// set last, so that other threads find the two already linked.
void CogoProgramServices::CreateLongLived() {
  if (m_ltParam) return;
  m_ltParam = std::make_unique<CLTParamDlg>(nullptr);
  m_ltPairs = std::make_unique<CLTPairsDlg>(m_ltParam.get(), nullptr);
  m_ltParam->SetPairsDlg(m_ltPairs.get());
  g_transform.store(m_ltParam.get());
}

// Each window is destroyed before the object behind it is released. Every pointer is null
// afterwards, so a further call, such as the destructor's, finds nothing left to do.
void CogoProgramServices::DestroyLongLived() {
  if (m_rotTrans && m_rotTrans->GetSafeHwnd()) m_rotTrans->DestroyWindow();
  m_rotTrans.reset();
  if (m_triangle && m_triangle->GetSafeHwnd()) m_triangle->DestroyWindow();
  m_triangle.reset();
  if (m_tape && m_tape->GetSafeHwnd()) m_tape->DestroyWindow();
  m_tape.reset();
  if (m_parcels && m_parcels->GetSafeHwnd()) m_parcels->DestroyWindow();
  m_parcels.reset();
  if (!m_ltParam) return;
  // The shared pointer is cleared before either transformation dialog goes, so that later seam
  // calls find null. The comparison keeps one services object from clearing a pointer that another
  // has set.
  if (g_transform.load() == m_ltParam.get()) g_transform.store(nullptr);
  if (m_ltPairs && m_ltPairs->GetSafeHwnd()) m_ltPairs->DestroyWindow();
  if (m_ltParam->GetSafeHwnd()) m_ltParam->DestroyWindow();
  m_ltPairs.reset();
  m_ltParam.reset();
}

// The template is picked by the orientation at the first call. The page is kept after that, so a
// later change of orientation does not change its template.
CXGDialog* CogoProgramServices::GetRotTransPage() {
  if (!m_rotTrans)
    m_rotTrans = std::make_unique<CPageRotTrans>(m_app.IsLandscape() ? CPageRotTrans::kLandscapeTemplate
                                                                     : CPageRotTrans::kTemplate);
  return m_rotTrans.get();
}

CXGDialog* CogoProgramServices::RestartRotTransPage(CGridCtrl* grid) {
  GetRotTransPage();
  m_rotTrans->Restart(grid);
  return m_rotTrans.get();
}

CXGDialog* CogoProgramServices::GetAreaCalcDlg() {
  if (!m_area) m_area = std::make_unique<CAreaCalcDlg>(nullptr);
  return m_area.get();
}

// Answers 1 when the command was handled and its tool started, and 0 for an unknown command or a
// missing main frame. For the frame's tools and the tape dialog the answer depends on what they
// report.
int CogoProgramServices::RunMenuTool(int id) {
  if (id == 19020) {
    GetAreaCalcDlg()->ShowModeless(1);
    return 1;
  }
  if (id == 19019) {
    CMainFrame* frame = m_app.GetMainFrame();
    return frame && frame->ActivateTravIntersect(1) ? 1 : 0;
  }
  if (id == 19043 || id == 19044) {
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame) return 0;
    return (id == 19043 ? frame->ActivateTemplateSave(1) : frame->ActivateTemplateOpen(1)) ? 1 : 0;
  }
  if (id == 19042) {
    if (!m_tape) m_tape = std::make_unique<CTapeDlg>(nullptr);
    return m_tape->Open();
  }
  if (id == 1913) {
    if (!m_parcels) m_parcels = std::make_unique<CParcelsDlg>(nullptr);
    m_parcels->Open();
    return 1;
  }
  if (id != 19021) return 0;
  if (!m_triangle) m_triangle = std::make_unique<CTriangleDlg>(nullptr);
  m_triangle->ShowModeless(1);
  return 1;
}

// Answers null for a mode that has no bar here. A new bar type needs a line here, and one in
// StartMapToolbar if it has to be activated.
std::unique_ptr<CXGToolbar> CogoProgramServices::MakeMapToolbar(int uiMode) {
  if (uiMode == CDrawToolbar::kUIMode) return std::make_unique<CDrawToolbar>();
  if (uiMode == CBaselineToolbar::kUIMode) return std::make_unique<CBaselineToolbar>();
  if (uiMode == CAreaToolbar::kUIMode) return std::make_unique<CAreaToolbar>();
  if (uiMode == CTravIntersect::kMode) return std::make_unique<CTravIntersect>();
  if (uiMode == CTemplateSaveToolbar::kMode) return std::make_unique<CTemplateSaveToolbar>();
  if (uiMode == CTemplateOpenToolbar::kMode) return std::make_unique<CTemplateOpenToolbar>();
  if (uiMode == CParcelTool::kUIMode) return std::make_unique<CParcelTool>();
  if (uiMode == CPatternToolbar::kMode) return std::make_unique<CPatternToolbar>();
  return nullptr;
}

// A bar is started only when both its type and the mode agree, so a mismatched pair, or a null
// bar, falls through without effect. The start point and the figure concern the drawing bar alone.
void CogoProgramServices::StartMapToolbar(int uiMode, CXGToolbar* bar, CgPoint* start, figure_rec* figure) {
  if (auto* draw = dynamic_cast<CDrawToolbar*>(bar); draw && uiMode == CDrawToolbar::kUIMode)
    draw->Activate(start, figure);
  if (auto* baseline = dynamic_cast<CBaselineToolbar*>(bar); baseline && uiMode == CBaselineToolbar::kUIMode)
    baseline->Activate();
  if (auto* area = dynamic_cast<CAreaToolbar*>(bar); area && uiMode == CAreaToolbar::kUIMode) area->Activate();
  if (auto* trav = dynamic_cast<CTravIntersect*>(bar); trav && uiMode == CTravIntersect::kMode) trav->Activate();
  if (auto* save = dynamic_cast<CTemplateSaveToolbar*>(bar); save && uiMode == CTemplateSaveToolbar::kMode)
    save->Activate();
  // The open bar asks for its file once it is up; with none it closes again.
  if (auto* open = dynamic_cast<CTemplateOpenToolbar*>(bar); open && uiMode == CTemplateOpenToolbar::kMode)
    open->PostMessage(WM_COMMAND, CTemplateOpenToolbar::kActivateCommand, 0);
  if (auto* parcel = dynamic_cast<CParcelTool*>(bar); parcel && uiMode == CParcelTool::kUIMode) {
    CMainFrame* frame = m_app.GetMainFrame();
    parcel->Activate(frame ? frame->GetToolParcel() : nullptr);
  }
  if (auto* pattern = dynamic_cast<CPatternToolbar*>(bar); pattern && uiMode == CPatternToolbar::kMode) {
    CMainFrame* frame = m_app.GetMainFrame();
    pattern->Activate(frame ? frame->GetToolPatternFile() : CString());
  }
}

// The argument 1 asks for the preview to be removed only; the drawing bar, for one, clears its
// sketch and draws no new one. The bars that are not named here get no call.
void CogoProgramServices::EndMapToolbar(int uiMode, CXGToolbar* bar) {
  if (auto* draw = dynamic_cast<CDrawToolbar*>(bar); draw && uiMode == CDrawToolbar::kUIMode) draw->UpdatePreview(1);
  if (auto* baseline = dynamic_cast<CBaselineToolbar*>(bar); baseline && uiMode == CBaselineToolbar::kUIMode)
    baseline->UpdatePreview(1);
  if (auto* save = dynamic_cast<CTemplateSaveToolbar*>(bar); save && uiMode == CTemplateSaveToolbar::kMode)
    save->UpdatePreview(1);
  if (auto* open = dynamic_cast<CTemplateOpenToolbar*>(bar); open && uiMode == CTemplateOpenToolbar::kMode)
    open->UpdatePreview(1);
}

// The open bars and the parcels list are told first, then the transformation's pairs and its
// pending data are written. Dialogs and bars that were never made are passed over.
void CogoProgramServices::JobClosing() {
  if (m_parcels) m_parcels->JobClosed();
  if (CMainFrame* frame = m_app.GetMainFrame()) {
    if (auto* open = dynamic_cast<CTemplateOpenToolbar*>(frame->GetCogoToolbar(CTemplateOpenToolbar::kMode)))
      open->JobClosed();
    if (auto* pattern = dynamic_cast<CPatternToolbar*>(frame->GetCogoToolbar(CPatternToolbar::kMode)))
      pattern->JobClosed();
    if (auto* parcel = dynamic_cast<CParcelTool*>(frame->GetCogoToolbar(CParcelTool::kUIMode))) parcel->JobClosed();
  }
  if (m_ltPairs) m_ltPairs->WritePairs();
  if (m_ltParam) m_ltParam->WritePending();
}

void InstallCogo(CLindquayApp& app) {
  // The seam object is static, so the pointers handed out here stay good while the program runs.
  // The transformation dialogs do not exist yet, and until CreateLongLived makes them the seam
  // calls have no effect.
  tw::jobdata::SetTransformSeam(&g_seams);
  if (CRawFileServices* raw = &app.GetRawFileServices())
    if (CTDSRaw* file = raw->RawFile()) file->Host().SetLocalTransform(&cogo_rawTransformSeam());
  app.SetCogoServices(std::make_unique<CogoProgramServices>(app));
}
