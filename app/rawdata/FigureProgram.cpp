#include "app/rawdata/FigureProgram.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/rawdata/AsciiXYZ.h"
#include "app/rawdata/AsciiXYZDlg.h"
#include "app/rawdata/AutomapListDlg.h"
#include "app/shell/LindquayApp.h"
#include "tools/base/FeatureCodeFile.h"

namespace tw::rawdata {

CString FigureModelHost::FeatureCodeText(const FEATURE_CONTROL* feature) {
  return feature ? CString(feature->code) : CString();
}

FEATURE_CONTROL* FigureModelHost::fcf_findFeatNotDefault(const wchar_t* code) { return ::fcf_findFeatNotDefault(code); }

unsigned FigureModelHost::FeatureZoneNumber(const FEATURE_CONTROL* feature) {
  return feature ? feature->zoneNumber : 0;
}

segment_pnt* FigureModelHost::NewSegmentPnt(double easting, double northing, double elevation, int nodeType,
                                            segment_pnt* next) {
  segment_pnt* node = segment_pnt_new();
  crds_initPnt(&node->pnt);
  node->pnt.E = easting;
  node->pnt.N = northing;
  node->pnt.Z = elevation;
  node->type = static_cast<short>(nodeType);
  node->next = next;
  if (next) next->prev = node;
  return node;
}

void FigureModelHost::FreeSegmentChain(segment_pnt* first) { segment_pnt_freeChain(first); }

void ProgramFigureSeam::ShowMessage(const CString& title, const CString& text) {
  tw::jobdata::GetSeams().prompt->ShowNotice(title, text);
}

int ProgramFigureSeam::AskYesNo(const CString& title, const CString& text) {
  return tw::jobdata::GetSeams().prompt->AskYesNo(title, text);
}

void ProgramFigureSeam::CheckFreeMemory() { tw::jobdata::GetSeams().prompt->CheckFreeMemory(); }

void ProgramFigureSeam::EndLineCommand() {
  if (CLindquayApp* app = GetLindquayApp()) app->SetLineworkMode(0);
}

void PointsFiguresSeam::RenamePoint(const CString& oldName, const CString& newName) {
  PNT p;
  crds_initPnt(&p);
  CgPointLQ* point = points_.NameLookup(newName.GetString());
  if (point) point->getPnt(&p);
  figures_.RenamePoint(oldName, newName, point ? &p : nullptr);
}

void PointsFiguresSeam::RemovePoint(const CString& name) { figures_.RemovePoint(name); }

std::vector<CString> FigureEditPointsSeam::AutomapCodes() {
  std::vector<CString> codes;
  for (const CEdFcfDoc::Entry& e : doc_.Entries())
    if (e.feature) codes.push_back(e.code);
  return codes;
}

bool FigureEditPointsSeam::HasFeatureRecord(const CString& code) {
  FEATURE_CONTROL* f = ::fcf_findFeatNotDefault(code.GetString());
  return f && f != doc_.DefaultFeature() && !code.IsEmpty();
}

int FigureEditPointsSeam::FeatureZoneNumber(const CString& code) {
  FEATURE_CONTROL* f = ::fcf_findFeatNotDefault(code.GetString());
  return f ? static_cast<int>(f->zoneNumber) : 0;
}

int FigureEditPointsSeam::AddFigurePoint(const PNT& record, int lineCommand) {
  PNT p = record;
  FEATURE_CONTROL* feature = p.code[0] ? ::fcf_findFeatNotDefault(p.code) : nullptr;
  figure_rec* fig = figures_.AddPoint(&p, lineCommand, feature, figures_.GetCurrentFigure(), 0, 0);
  return fig ? fig->figNum : 0;
}

bool FigureEditPointsSeam::LastNodeIsArc() {
  segment_pnt* last = figures_.GetLastNode(figures_.GetCurrentFigure());
  return last && (last->type == kNodeCentreShort || last->type == kNodeCentreLong || last->type == kNodeThrough);
}

}  // namespace tw::rawdata

CFigureJobServices::CFigureJobServices()
    : m_editSeam(m_figures, m_fcf, [this](CString& code) { return SelectAutomapEntry(code); }) {
  tw::model::SetModelHost(&m_figureHost);
  tw::rawdata::SetFigureSeam(&m_figureSeam);
  tw::jobdata::SetFiguresSeam(&m_pointsSeam);
  tw::jobdata::SetEditPointsSeam(&m_editSeam);
}

CFigureJobServices::~CFigureJobServices() {
  m_figures.FreeAll();
  if (&tw::model::GetModelHost() == &m_figureHost) tw::model::SetModelHost(nullptr);
  if (&tw::rawdata::GetFigureSeam() == &m_figureSeam) tw::rawdata::SetFigureSeam(nullptr);
  if (tw::jobdata::GetSeams().figures == &m_pointsSeam) tw::jobdata::SetFiguresSeam(nullptr);
  if (&tw::jobdata::GetEditPointsSeam() == &m_editSeam) tw::jobdata::SetEditPointsSeam(nullptr);
}

void CFigureJobServices::OpenFigures(const CString& jobFolder, const CString& jobName) {
  m_figures.FreeAll();
  m_figures.SetCodebase(Codebase());
  m_figures.OpenFigureDB(&Points(), jobFolder, jobName);
  m_figures.DrawAll();
}

void CFigureJobServices::OpenAutomapList(const CString& path) { m_fcf.OnOpenDocument(path); }

bool CFigureJobServices::LoadFeatureAttributes(const CString& path) { return m_featureDB.LoadAttributeFile(path) != 0; }

void CFigureJobServices::CloseFigures() {
  m_figures.FreeAll();
  m_featureDB.ResetCurrent();
}

int CFigureJobServices::SelectAutomapEntry(CString& code) {
  if (!m_automapList) m_automapList = std::make_unique<CDlgAutomapList>(m_fcf);
  const int chosen = m_automapList->DoModal(code);
  if (chosen == 1) code = m_automapList->GetSelectedEntry();
  return chosen;
}

bool CFigureJobServices::ImportCoordinates(const CString& folder) {
  CLindquayApp* app = GetLindquayApp();
  CDlgImportXYZ dlg(Points());
  dlg.SetFolder(folder);
  dlg.SetCoordinateOrder(app ? app->Settings().coordinateOrder : 1);
  dlg.SetLoadJobSystem(m_loadJobSystem);
  if (m_chooseImportFile) dlg.m_chooseFile = m_chooseImportFile;
  dlg.DoModal();
  m_figures.DrawAll();
  return true;
}

bool CFigureJobServices::ExportCoordinates(const CString& folder) {
  CLindquayApp* app = GetLindquayApp();
  CDlgExportXYZ dlg(Points());
  dlg.SetFolder(folder);
  dlg.SetCoordinateOrder(app ? app->Settings().coordinateOrder : 1);
  if (m_chooseExportFile) dlg.m_chooseFile = m_chooseExportFile;
  dlg.DoModal();
  return true;
}
