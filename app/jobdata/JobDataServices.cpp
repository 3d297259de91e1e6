/*
 * Carries out the shell's job requests on one point-access object and the program's LandXML
 * document. Construction publishes the point access and the model host, and destruction withdraws
 * them. A job's points are made first, then their table is opened and loaded; closing detaches
 * them from the document before the point access lets go. Requests that need points answer 0 or do
 * nothing while there is no collection.
 */
#include "app/jobdata/JobDataServices.h"

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/DlgEditPnts.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "tools/model/LXDoc.h"

using tw::jobdata::GetSeams;

namespace tw::jobdata {

PointType* JobModelHost::LxDoc_ResolvePntRefBase(const wchar_t* name) {
  (void)points_;
  return dynamic_cast<PointType*>(theLXDoc().ResolvePntRef(name));
}

}  // namespace tw::jobdata

CJobDataServices::CJobDataServices() {
  tw::jobdata::SetCurrentPointAccess(&m_points);
  tw::model::SetModelHost(&m_host);
}

// Each global is cleared only if it still refers to this object, so a successor installed in the
// meantime stays in place.
CJobDataServices::~CJobDataServices() {
  ClosePointsTable();
  if (&tw::model::GetModelHost() == &m_host) tw::model::SetModelHost(nullptr);
  if (tw::jobdata::CurrentPointAccess() == &m_points) tw::jobdata::SetCurrentPointAccess(nullptr);
}

void CJobDataServices::MakeJobPoints(const CString& jobName) {
  auto* points = new CgPointsLQ(GetSeams().document->Document());
  points->setName(jobName);
  points->CreateSegment(jobName);
  points->setLoadFlag(static_cast<int>(points->loadAny() | 0xF028));
  points->setVisible();
  tw::jobdata::SetTheJobPoints(points);
  m_points.SetPoints(points);
  theLXDoc().m_jobPoints = points;
  theLXDoc().cgPoints().SetJobPoints(points);
  m_points.ClearUndoList();
}

// Without a collection one is made and named after the file: "C:\Jobs\North.DBF" gives "North", as
// the extension is compared without case. If the table does not open, the collection stays but no
// points are loaded.
bool CJobDataServices::OpenPointsTable(const CString& path) {
  if (!m_points.GetPoints()) {
    CString name = path;
    const int cut = name.ReverseFind(L'\\');
    if (cut >= 0) name = name.Mid(cut + 1);
    if (name.Right(4).CompareNoCase(L".dbf") == 0) name = name.Left(name.GetLength() - 4);
    MakeJobPoints(name);
  }
  CgPointsLQ* points = m_points.GetPoints();
  points->Table().SetCodebase(Codebase());
  if (points->OpenDatabase(path) != 1) return false;
  points->setLoadFlag(static_cast<int>(points->loadAny() | 0x400));
  GetSeams().document->AddPointGroup(points);
  points->LoadPoints();
  return true;
}

void CJobDataServices::ClosePointsTable() {
  CgPointsLQ* points = m_points.GetPoints();
  if (!points) return;
  // The point access owns the collection, so the document must drop its pointer before SetPoints
  // replaces it with null.
  GetSeams().document->RemovePointGroup(points);
  m_points.SetPoints(nullptr);
}

void CJobDataServices::InitJobModel() { theLXDoc().Init(0); }

bool CJobDataServices::OpenJobDocument(const CString& path) { return tw::jobdata::ImportLandXmlFile(path) == 1; }

void CJobDataServices::AddProjectRecord(const CString& jobName) { theLXDoc().EnsureProject(jobName); }

CgPoint* CJobDataServices::ResolvePntRef(const CString& name) {
  return dynamic_cast<CgPoint*>(theLXDoc().ResolvePntRef(name));
}

void CJobDataServices::ResetJobModel() { theLXDoc().Reset(); }

CgPoint* CJobDataServices::FindPoint(const CString& name) { return m_points.NameLookup(name); }

int CJobDataServices::EnterPoints() { return m_points.GetPoints() ? CDlgEditPnts::EnterPoints() : 0; }

int CJobDataServices::StoreEnteredPoint(CString* name) {
  return m_points.GetPoints() ? CDlgEditPnts::PopupStorePoint(name) : 0;
}

void CJobDataServices::UndoLastPoint() {
  if (m_points.GetPoints()) m_points.UndoLastPoint();
}
