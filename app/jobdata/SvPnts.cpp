/*
 * Checks, stores, renames, deletes, transforms and steps through the job's points. m_pPoints holds
 * both the points in memory, found by name, and the table with their records; changes go through
 * it and are passed on to the figures, raw file, survey setup, attachments and surface that depend
 * on them. Some failures leave a status code and a name behind, which GetStatusText turns into
 * text and clears. Stored names can also enter a short undo list, from which UndoLastPoint deletes
 * the newest.
 */
#include "app/jobdata/SvPnts.h"

#include <cwchar>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/PointAttachments.h"
#include "app/jobdata/PromptCalls.h"
#include "app/shell/LindquayApp.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/Crds.h"

using tw::jobdata::GetSeams;

// Shared by all objects of the class: -1 until the question was asked, then 1 for yes or 0 for no.
// StoreWithNextId asks once and uses the answer for the points that follow.
int CSvPnts::s_samePlaceAnswer = -1;

namespace {

CString Text(UINT id) { return CString(CLoadStr(id)); }

// Takes only the digits 0 to 9 and at least one of them: "007" passes, "-5" and "1.0" do not.
bool IsWholeNumber(const wchar_t* name) {
  if (!*name) return false;
  for (const wchar_t* p = name; *p; ++p)
    if (*p < L'0' || *p > L'9') return false;
  return true;
}

}  // namespace

// 32 characters match the name buffers, which are filled with a limit of 33 including the closing
// zero.
CSvPnts::CSvPnts() { m_PntNames.SetMaxNameLen(32); }

CSvPnts::~CSvPnts() {
  delete m_pPoints;
  // The global access pointer is cleared only if it points here, so another object that has taken
  // over stays registered.
  if (tw::jobdata::CurrentPointAccess() == this) tw::jobdata::SetCurrentPointAccess(nullptr);
}

CString CSvPnts::JobFolder() const {
  // A folder set on this object comes before the application's job folder.
  if (!m_strJobFolder.IsEmpty()) return m_strJobFolder;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetJobFolder() : CString();
}

bool CSvPnts::HasForbiddenCharacter(const wchar_t* name) {
  // A space passes while a tab or line break is refused. A null name has no forbidden character;
  // callers catch it by other tests.
  for (const wchar_t* p = name; p && *p; ++p)
    if (*p == L',' || *p == L'"' || *p < 0x20 || *p == 0x7F) return true;
  return false;
}

bool CSvPnts::IsBlankName(const wchar_t* name) {
  // Null and empty names count as blank too. Only spaces are blank, so a name holding a tab is
  // left to the forbidden character test.
  for (const wchar_t* p = name; p && *p; ++p)
    if (*p != L' ') return false;
  return true;
}

// An id is the address of a point carried in a long, and values below 1 stand for no point.
CgPoint* CSvPnts::IdLookup(long id) { return id >= 1 ? reinterpret_cast<CgPoint*>(id) : nullptr; }

// Moves the table's current record and leaves it on the record found. The point returned is the
// one held in memory, not a copy made from the record.
CgPointLQ* CSvPnts::FirstPoint() {
  if (!m_pPoints || !m_pPoints->IsTableOpen()) return nullptr;
  auto& table = m_pPoints->Table();
  // A record without a name (another program wrote it) is no job point: the first point is
  // the first record with a name.
  for (int ok = table.RecFirst(); ok == 1; ok = table.RecNext()) {
    CString name;
    table.ReadName(name);
    if (!IsBlankName(name)) return m_pPoints->pointMap().Find(name);
  }
  return nullptr;
}

int CSvPnts::PointCount() { return m_pPoints ? m_pPoints->pointMap().GetCount() : 0; }

int CSvPnts::IsValidName(const wchar_t* name) {
  // A null or empty name, like one longer than 32 characters, gives 0 without a status. The other
  // refusals set a status and the name for GetStatusText.
  if (!name || !*name) return 0;
  if (IsBlankName(name)) {
    m_nStatus = kStatusEmptyName;
    m_strStatusName = name;
    return 0;
  }
  if (HasForbiddenCharacter(name)) {
    m_nStatus = kStatusBadCharacter;
    m_strStatusName = name;
    return 0;
  }
  // With the alphanumeric setting off, "A12" falls through to the status below while "12" is
  // accepted.
  if (tw::jobdata::AlphaNumericSetting() || IsWholeNumber(name)) return std::wcslen(name) <= 32 ? 1 : 0;
  m_nStatus = kStatusNotWholeNumber;
  m_strStatusName = name;
  return 0;
}

// Returns 1 only when the record was written. For role, dtmAttribute, pntSurv and zoneNumber a 0
// means not given and sets nothing on the point. The name in the caller's own PNT is cut to 32
// characters.
int CSvPnts::StorePoint(PNT* pnt, int overwrite, int updateSurface, int role, int dtmAttribute, int pntSurv,
                        int zoneNumber, int lineCommand, int addToUndo) {
  if (!pnt || !m_pPoints) return 0;
  pnt->name[32] = L'\0';
  const CString name = pnt->name;
  // An empty name, or one of blanks that the points table keeps as none, makes no job point;
  // a comma, quote or control character would break the raw file's records, which are read
  // again to recompute the job.
  if (IsBlankName(name)) {
    m_nStatus = kStatusEmptyName;
    m_strStatusName = name;
    return 0;
  }
  if (HasForbiddenCharacter(name)) {
    m_nStatus = kStatusBadCharacter;
    m_strStatusName = name;
    return 0;
  }
  CgPointLQ* p = m_pPoints->pointMap().Find(name);
  const bool isNew = p == nullptr;
  if (!isNew) {
    // An existing point is refused without a status unless overwrite is 1.
    if (overwrite != 1) return 0;
    // Values not given are taken from the existing point before Init refills it, so overwriting
    // the coordinates does not lose them.
    if (role == 0 && p->hasValue_Role()) role = p->getRole();
    if (dtmAttribute == 0 && p->hasValue_DTMAttribute()) dtmAttribute = p->getDTMAttribute();
    // A control point is never overwritten, nor one that was a control point before it went
    // on the stake list.
    if ((p->hasValue_Role() && p->getRole() == 7) || p->getKeptRole() == 7) {
      tw::jobdata::prompts::ShowNotice(Text(25086), Text(25087));
      return 0;
    }
    p->Init(pnt, 1);
  } else {
    p = new CgPointLQ(m_pPoints);
    pnt->owner = nullptr;
    p->Init(pnt, 1);
  }
  if (role != 0) p->setRole(role);
  if (dtmAttribute != 0) p->setDTMAttribute(dtmAttribute);
  if (pntSurv != 0) p->setPntSurv(pntSurv);
  p->setPointGeometry(lineCommand == 2333 || lineCommand == 2334 ? 2 : 1);
  if (zoneNumber > 0) p->setZoneNumber(static_cast<std::uint32_t>(zoneNumber));

  // The point in memory was already changed by Init, so a failed write must be undone: a new point
  // is deleted, after owner is cleared so that pnt does not refer to it, and an existing one is
  // read back from its record.
  if (m_pPoints->AddPoint(p) != 1) {
    if (isNew) {
      pnt->owner = nullptr;
      delete p;
    } else if (m_pPoints->Table().RecFind(name) == 1) {
      // The point shows again what its record holds.
      m_pPoints->Table().RecRead(p);
    }
    m_nStatus = kStatusNotWritten;
    m_strStatusName = name;
    return 0;
  }
  if (addToUndo == 1) AddToUndoList(name);

  // Only the registered access object updates the surface, and only one already built. A new point
  // can be added alone, which spares the full rebuild.
  if (updateSurface == 1 && tw::jobdata::CurrentPointAccess() == this) {
    tw::jobdata::PointSurfaceKeeper& surface = tw::jobdata::ThePointSurfaceKeeper();
    if (isNew && surface.IsBuilt()) surface.AddPoint(pnt->E, pnt->N, pnt->Z);
    // An overwritten point may have moved: the surface follows it.
    else if (!isNew && surface.IsBuilt()) surface.Rebuild();
  }
  return 1;
}

void CSvPnts::AddToUndoList(CString name) {
  if (name.IsEmpty()) return;
  // Shifting runs from the far end so that no entry is overwritten before it has moved: A, B
  // becomes C, A, B, and once the list is full the oldest name drops out.
  for (int i = kUndoCount - 1; i > 0; --i) m_undo[i] = m_undo[i - 1];
  m_undo[0] = name;
}

void CSvPnts::ClearUndoList() {
  for (CString& s : m_undo) s.Empty();
}

// Returns 1 also when nothing was stored because the user chose to use the point already at that
// place; pnt->owner then refers to that point.
int CSvPnts::StoreWithNextId(PNT* pnt, const wchar_t* note) {
  if (!pnt) return 0;
  CgPointLQ* same = nullptr;
  if (m_pPoints && m_pPoints->FindSamePlace(pnt->E, pnt->N, pnt->Z, &same)) {
    pnt->owner = same;
    if (s_samePlaceAnswer < 0)
      s_samePlaceAnswer = tw::jobdata::prompts::AskYesNo(Text(25119), Text(25120)) == 1 ? 1 : 0;
    if (s_samePlaceAnswer == 1) return 1;
  }
  pnt->owner = nullptr;
  crds_copyText(pnt->name, GetSeams().survey->GetNextPointId().GetString(), 33);
  if (note && *note) crds_copyText(pnt->note, note, 33);
  // Overwrite is 1, so a next id that is already in use replaces that point, unless it is a
  // control point. The surface and the undo list are updated as well.
  if (!StorePoint(pnt, 1, 1, 0, 0, 0, 0, 0, 1)) {
    CString message, detail, third;
    GetStatusText(message, detail, third);
    GetSeams().raw->ShowPendingError(message, detail, third);
    return 0;
  }
  // The survey is told only after a successful store; a failed one returns before this.
  GetSeams().survey->SetNextPointId(pnt->name);
  return 1;
}

CgPointLQ* CSvPnts::NameLookup(const wchar_t* name) {
  if (!name || !*name || !m_pPoints) return nullptr;
  return m_pPoints->pointMap().Find(name);
}

int CSvPnts::NameExists(const wchar_t* name) { return NameLookup(name) ? 1 : 0; }

// The buffer must hold 33 characters. A name not in use comes back unchanged, cut to 32 characters
// if it was longer.
void CSvPnts::MakeUniqueName(wchar_t* name) {
  if (!name) return;
  CString s = name;
  // Each step changes the name, so the walk ends once it leaves the names in use.
  while (NameExists(s)) m_PntNames.IncrementName(s);
  crds_copyText(name, s.GetString(), 33);
}

CgPointLQ* CSvPnts::NearestPoint(double northing, double easting, int role) {
  return m_pPoints ? m_pPoints->NearestPoint(northing, easting, role) : nullptr;
}

// Renames the record, then the attachment files, then the figures and the key in memory. A new
// name already in use is refused, which includes the point's own name. Only a forbidden character
// leaves a status; trouble with attachments shows a notice instead.
int CSvPnts::RenamePoint(const wchar_t* oldName, const wchar_t* newName) {
  if (!m_pPoints || !oldName || !newName || IsBlankName(newName)) return 0;
  if (NameExists(newName) || !NameExists(oldName)) return 0;
  if (HasForbiddenCharacter(newName)) {
    m_nStatus = kStatusBadCharacter;
    m_strStatusName = newName;
    return 0;
  }
  const CString folder = JobFolder();
  // The photo and voice note go with the point; a file that already has the new name would be
  // lost (or inherited by the renamed point), so the rename is refused.
  if (tw::jobdata::AttachmentsInTheWay(folder, newName)) {
    CString text;
    text.Format(CLoadStr(25092), newName);
    tw::jobdata::prompts::ShowNotice(Text(25088), text);
    return 0;
  }
  CgPointLQ* p = NameLookup(oldName);
  if (m_pPoints->RenameRecord(p, newName) != 1) return 0;
  // The files follow the record, so if they cannot be renamed only the record has to be put back.
  // Figures and the key in memory are still untouched then.
  if (!tw::jobdata::RenameAttachments(folder, oldName, newName)) {
    m_pPoints->RenameRecord(p, oldName);
    CString text;
    text.Format(CLoadStr(25092), newName);
    tw::jobdata::prompts::ShowNotice(Text(25088), text);
    return 0;
  }
  GetSeams().figures->RenamePoint(oldName, newName);
  m_pPoints->RekeyPoint(oldName, newName, p);
  return 1;
}

void CSvPnts::DeleteAttachments(const wchar_t* name) {
  if (name && *name) tw::jobdata::DeleteAttachments(JobFolder(), name);
}

void CSvPnts::DeletePoint(CgPointLQ* point) {
  if (!point) return;
  // The name is copied because it is needed for the clean-up and the point is not to be used after
  // the table has deleted it. The surface is rebuilt last, when the point is gone.
  const CString name = point->LoadedName();
  GetSeams().figures->RemovePoint(name);
  DeleteAttachments(name);
  if (!m_pPoints) return;
  if (GetSeams().survey->IsSetupPoint(name)) GetSeams().survey->ClearSetup();
  m_pPoints->DeletePoint(point);
  if (tw::jobdata::ThePointSurfaceKeeper().IsBuilt()) tw::jobdata::ThePointSurfaceKeeper().Rebuild();
}

void CSvPnts::UndoLastPoint() {
  if (m_undo[0].IsEmpty()) {
    tw::jobdata::prompts::ShowNotice(Text(25088), Text(25089));
    return;
  }
  CString question;
  question.Format(CLoadStr(25091), m_undo[0].GetString());
  if (tw::jobdata::prompts::AskYesNo(Text(25088), question) != 1) return;
  // A point that no longer exists only loses its place in the list. The raw file record is written
  // first, while the point can still supply its data; answering no leaves both point and list
  // unchanged.
  if (CgPointLQ* p = NameLookup(m_undo[0])) {
    PNT pnt;
    crds_initPnt(&pnt);
    p->getPnt(&pnt);
    GetSeams().raw->WriteDeletePoint(pnt);
    DeletePoint(p);
  }
  // The remaining names move up: C, A, B becomes A, B and an empty last entry, so the next undo
  // takes A.
  for (int i = 0; i < kUndoCount - 1; ++i) m_undo[i] = m_undo[i + 1];
  m_undo[kUndoCount - 1].Empty();
}

std::vector<CString> CSvPnts::SelectedRowNames(CGridCtrl* grid) {
  std::vector<CString> names;
  if (!grid || !m_pPoints || !m_pPoints->IsTableOpen()) return names;
  CCgPointDBLQ& table = m_pPoints->Table();
  const int rows = grid->GetRowCount();
  // Row 0 is passed over, and row n is matched to position n of the table by RelateGoto. Rows that
  // cannot be reached are left out.
  for (int row = 1; row < rows; ++row) {
    if (!(grid->GetItemState(row, 1) & GVIS_SELECTED) || table.RelateGoto(row) != 1) continue;
    CString name;
    table.ReadName(name);
    names.push_back(name);
  }
  return names;
}

void CSvPnts::TransformSelectedPoints(CGridCtrl* grid) {
  if (!grid || !m_pPoints || !m_pPoints->IsTableOpen()) return;
  // The names are collected before any point is changed, so the updates do not disturb the walk
  // over the selected rows.
  TransformNamedPoints(SelectedRowNames(grid));
}

// Returns the number of points changed. Names not found and points the transformation refuses are
// passed over and not counted, though each still takes a progress step.
int CSvPnts::TransformNamedPoints(const std::vector<CString>& names) {
  tw::jobdata::Seams& seams = GetSeams();
  CString text;
  text.Format(CLoadStr(25101), static_cast<int>(names.size()));
  tw::jobdata::prompts::BeginProgress(Text(25100), text, static_cast<int>(names.size()));
  seams.raw->WriteNote(Text(25102));
  int count = 0, step = 0;
  for (const CString& name : names) {
    tw::jobdata::prompts::StepProgress(++step);
    CgPointLQ* p = NameLookup(name);
    if (!p) continue;
    double n = p->getNorthing(), e = p->getEasting(), z = p->getElevation();
    // The transformation works on local copies, so a refused point keeps its old coordinates.
    if (!seams.transform->Transform(n, e, z)) continue;
    p->setNorthing(n);
    p->setEasting(e);
    p->setElevation(z);
    m_pPoints->UpdatePoint(p);
    PNT pnt;
    crds_initPnt(&pnt);
    p->getPnt(&pnt);
    seams.raw->WriteAdjustedPoint(pnt);
    p->DrawCoord();
    ++count;
  }
  tw::jobdata::prompts::EndProgress();
  // The setup is cleared and the figures are redrawn once for the whole run, even if no point
  // changed.
  seams.survey->ClearSetup();
  seams.figures->DrawAll();
  if (count == 1) text = Text(25103);
  else if (count > 1) text.Format(CLoadStr(25104), count);
  else text = Text(25105);
  tw::jobdata::prompts::ShowNotice(Text(25106), text);
  return count;
}

// Takes ownership of the new points and deletes those held before. Passing the same object again
// changes nothing, and null just drops the old one.
void CSvPnts::SetPoints(CgPointsLQ* points) {
  if (m_pPoints && m_pPoints != points) {
    // The map was rebuilt for the new job: the old markers are gone already.
    m_pPoints->pointMap().ForEach([](CgPointLQ* p) {
      p->setNDCkey(0);
      return true;
    });
    // The global pointer and the document's group are cleared before the delete, so neither is
    // left referring to the freed points.
    if (tw::jobdata::theJobPoints() == m_pPoints) tw::jobdata::SetTheJobPoints(nullptr);
    if (theLXDoc().m_jobPoints == m_pPoints) tw::jobdata::GetSeams().document->RemovePointGroup(m_pPoints);
    delete m_pPoints;
  }
  m_pPoints = points;
}

int CSvPnts::CheckId(long id) {
  // Kept even if no point is found. A status is set in both cases, so a result of 1 also leaves
  // something for GetStatusText.
  m_nCurrentId = id;
  if (id >= 0 && IdLookup(id)) {
    m_nStatus = kStatusPointExists;
    return 1;
  }
  m_nStatus = kStatusNoPoint;
  return 0;
}

int CSvPnts::SetCurrentId(const long* id) {
  if (id) m_nCurrentId = *id;
  return 1;
}

// Unlike CheckId this leaves the status alone; it changes only the current id.
int CSvPnts::IdExists(const long* id) {
  if (!id) return 0;
  m_nCurrentId = *id;
  return IdLookup(*id) ? 1 : 0;
}

int CSvPnts::DeleteById(long id) {
  auto* p = dynamic_cast<CgPointLQ*>(IdLookup(id));
  if (!p) return 0;
  DeletePoint(p);
  return 1;
}

// For a control point the status and name are set, so that the caller can show why it is
// protected. For other ids the status stays as it was.
int CSvPnts::IsControlId(long id) {
  CgPoint* p = IdLookup(id);
  if (!p || !p->hasValue_Role() || p->getRole() != 7) return 0;
  m_nStatus = kStatusControlPoint;
  auto* lq = dynamic_cast<CgPointLQ*>(p);
  m_strStatusName = lq ? lq->LoadedName() : p->getName();
  return 1;
}

void CSvPnts::Reset() {
  m_nListHandle = 0;
  m_strListText.Empty();
}

void CSvPnts::GetIdName(long id, wchar_t* out) {
  auto* p = dynamic_cast<CgPointLQ*>(IdLookup(id));
  // The caller's buffer needs room for 33 characters and is left unchanged when the id gives no
  // point.
  if (p && out) crds_copyText(out, p->LoadedName().GetString(), 33);
}

namespace {
UINT StatusTextId(int status) {
  // The numbers do not run in parallel: 3 and 9 have no text of their own and 15096 is the
  // fallback, so 4 gives 15083, 17 gives 15095 and 18 gives 15097. The offset cannot simply be
  // computed.
  switch (status) {
    case 1: return 15081;
    case 2: return 15082;
    case 4: return 15083;
    case 5: return 15084;
    case 6: return 15085;
    case 7: return 15086;
    case 8: return 15087;
    case 10: return 15088;
    case 11: return 15089;
    case 12: return 15090;
    case 13: return 15091;
    case 14: return 15092;
    case 15: return 15093;
    case 16: return 15094;
    case 17: return 15095;
    case 18: return 15097;
    case 19: return 15098;
    default: return 15096;
  }
}
}  // namespace

void CSvPnts::GetStatusText(CString& message, CString& detail, CString& third) {
  message.Empty();
  detail.Empty();
  third.Empty();
  // Reading uses the status up: a second call gives empty texts until a new status is set. If no
  // name was kept with the status, the point of the current id supplies it. The third text is
  // always empty.
  if (m_nStatus != 0) {
    CString name = m_strStatusName;
    if (name.IsEmpty()) {
      if (auto* p = dynamic_cast<CgPointLQ*>(IdLookup(m_nCurrentId))) name = p->LoadedName();
    }
    detail = L"\"" + name + L"\"";
    message = Text(StatusTextId(m_nStatus));
  }
  m_nStatus = 0;
  m_strStatusName.Empty();
}

void CSvPnts::GetStatusText(wchar_t* message, wchar_t* detail, wchar_t* third) {
  CString m, d, t;
  // Called once, because the call clears the status. Null buffers are skipped, and each other one
  // must hold kStatusTextSize characters.
  GetStatusText(m, d, t);
  if (message) crds_copyText(message, m.GetString(), kStatusTextSize);
  if (detail) crds_copyText(detail, d.GetString(), kStatusTextSize);
  if (third) crds_copyText(third, t.GetString(), kStatusTextSize);
}

// The point after (step 1) or before (step -1) the given one in name order; an empty name
// gives the first point. Records without a name are passed over: a walk that met one would
// start again from the first point.
int CSvPnts::StepPoint(PNT* pnt, int step) {
  if (!pnt || !m_pPoints) return 0;
  if (pnt->name[0] == L'\0') {
    CgPointLQ* first = FirstPoint();
    if (!first) return 0;
    first->getPnt(pnt);
    return 1;
  }
  auto& table = m_pPoints->Table();
  if (!NameExists(pnt->name) || table.RecFind(pnt->name) != 1) return 0;
  for (;;) {
    // At either end of the table the walk returns 0 and leaves pnt as it was.
    if ((step > 0 ? table.RecNext() : table.RecPrev()) != 1) return 0;
    CString name;
    table.ReadName(name);
    if (!IsBlankName(name)) break;
  }
  // The record is read into a temporary point, so the job's own point in memory is not touched.
  // The owner is cleared below because the temporary ends with this call.
  CgPointLQ temp;
  table.RecRead(&temp);
  temp.getPnt(pnt);
  pnt->flag = 1;
  pnt->owner = nullptr;
  return 1;
}

int CSvPnts::NextPoint(PNT* pnt) { return StepPoint(pnt, 1); }

int CSvPnts::PrevPoint(PNT* pnt) { return StepPoint(pnt, -1); }
