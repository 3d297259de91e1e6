#include "app/jobdata/CgPointsLQ.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"
#include "platform/framework/TreeList.h"
#include "platform/system/SystemTime.h"
#include "platform/system/TextCodec.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/LoadStr.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/ValueObject.h"

using tw::jobdata::GetSeams;

namespace {

bool Present(double v) { return v > kNullValue; }

// Coordinates compared against a tolerance come from subtracting large numbers; a difference
// meant to equal the tolerance must count as within it.
constexpr double kToleranceSlack = 1e-9;

}  // namespace

// ---- name map ----------------------------------------------------------------------------------

CgPointLQ* CgPointCollectionLQ::Find(const CString& name) const {
  CgPointLQ* p = nullptr;
  return map_.Lookup(name, p) ? p : nullptr;
}

void CgPointCollectionLQ::Add(const CString& name, CgPointLQ* point) {
  map_[name] = point;
  tw::jobdata::BumpPointsGeneration();
}

bool CgPointCollectionLQ::Remove(const CString& name) {
  tw::jobdata::BumpPointsGeneration();
  return map_.RemoveKey(name);
}

void CgPointCollectionLQ::RemoveAll() {
  tw::jobdata::BumpPointsGeneration();
  std::vector<CgPointLQ*> points;
  points.reserve(static_cast<std::size_t>(map_.GetCount()));
  ForEach([&](CgPointLQ* p) {
    points.push_back(p);
    return true;
  });
  map_.RemoveAll();
  for (CgPointLQ* p : points) delete p;
}

void CgPointCollectionLQ::ForEach(const std::function<bool(CgPointLQ*)>& fn) const {
  POSITION pos = map_.GetStartPosition();
  CString key;
  CgPointLQ* p = nullptr;
  while (pos) {
    map_.GetNextAssoc(pos, key, p);
    if (!fn(p)) return;
  }
}

// ---- collection --------------------------------------------------------------------------------

CgPointsLQ::CgPointsLQ(Object* parent) : CgPoints(parent) {
  setType(eCgPoints);
  m_tolerance = 0.0001;
}

CgPointsLQ::~CgPointsLQ() {
  m_points.RemoveAll();
  m_spatial.clear();
  m_recent.clear();
  m_db.DBClose();
  delete m_browseImages;
  if (tw::jobdata::theJobPoints() == this) tw::jobdata::SetTheJobPoints(nullptr);
}

int CgPointsLQ::getCount() { return hasTable_ ? m_points.GetCount() : count_; }

CString CgPointsLQ::MakeTimeStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  CString s;
  s.Format(L"%04u-%02u-%02uT%02u:%02u:%02u", static_cast<unsigned>(t.wYear), static_cast<unsigned>(t.wMonth),
           static_cast<unsigned>(t.wDay), static_cast<unsigned>(t.wHour), static_cast<unsigned>(t.wMinute),
           static_cast<unsigned>(t.wSecond));
  return s;
}

int CgPointsLQ::OpenDatabase(CString path) {
  m_pSvPnts = tw::jobdata::CurrentPointAccess();
  tablePath_ = path;
  setCache();
  hasTable_ = true;
  if (!m_db.GetCodebase()) {
    if (CLQBaseApp* app = LQBaseApp()) m_db.SetCodebase(app->GetCodebase());
  }
  m_db.DBClose();
  m_tableOpen = 0;
  int refused = 0;  // the engine's reason for not opening a file that is there
  if (m_db.DBOpen(path) == 1) {
    m_tableOpen = 1;
  } else {
    if (m_db.GetCodebase()) refused = m_db.GetCodebase()->errorCode;
    if (m_db.DBCreate(path) == 1) {
      m_db.DBClose();
      m_tableOpen = m_db.DBOpen(path) == 1 ? 1 : 0;
    }
  }
  m_tableReadOnly = 0;
  if (m_tableOpen) {
    const long whole = m_db.GetData().recCount(), counted = m_db.GetData().headerRecCount();
    if (counted > whole) {
      m_tableReadOnly = 1;
      CString text;
      text.Format(CLoadStr(27595), whole, counted);
      tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27589)), text);
    }
    return 1;
  }
  // A file that is there but no points table (emptied, cut inside its header, another table)
  // is the surveyor's data and stays as it is; the message names it, so that it can be
  // repaired or set aside.
  if (refused == e4data && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
    CString name = path;
    const int cut = std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
    if (cut >= 0) name = name.Mid(cut + 1);
    CString text;
    text.Format(CLoadStr(27588), name.GetString());
    tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27589)), text);
    return 0;
  }
  tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27589)), CString(CLoadStr(27590)));
  return 0;
}

bool CgPointsLQ::RefuseReadOnly() {
  if (!m_tableReadOnly) return false;
  tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27589)), CString(CLoadStr(27596)));
  return true;
}

void CgPointsLQ::EnterPoint(const CString& name, CgPointLQ* p) {
  p->m_seq = ++m_nextSeq;
  m_points.Add(name, p);
  SpatialAdd(p);
}

int CgPointsLQ::LoadPoints() {
  if (!m_tableOpen) return 0;
  const int count = m_db.RecCount();
  if (count == 0) return 1;
  CString text;
  text.Format(CLoadStr(27591), count);
  tw::jobdata::prompts::BeginProgress(CString(CLoadStr(27592)), text, 100);
  FEATURE_CONTROL* fallback = GetSeams().document->DefaultFeature();
  int done = 0, read = 0, shown = 0, result = 1, unnamed = 0;
  // Reading the records is the first half of the progress, taking them into the job the second.
  auto step = [&](int percent) {
    if (percent - shown <= 4) return;
    shown = percent;
    tw::jobdata::prompts::CheckFreeMemory();
    tw::jobdata::prompts::StepProgress(percent);
  };
  m_spatial.reserve(static_cast<std::size_t>(count));
  std::vector<Spatial> added;
  // The records are read in the order the file holds them (large blocks, not one read each)
  // and taken into the job in name order, as a walk along the name tag would meet them.
  std::vector<CgPointLQ*> byName(static_cast<std::size_t>(count), nullptr);
  Data4& data = m_db.GetData();
  bool rewritten = false;
  const int scan = data.scanOrder([&](long place) {
    auto* p = new (std::nothrow) CgPointLQ(this);
    if (!p) {
      result = 0;
      return false;
    }
    m_db.RecRead(p);
    p->SetRecNo(m_db.RecNum());
    // A name put right-aligned while reading is written back at once; a table for reading only
    // keeps its bytes and the name is put right in memory alone.
    if (data.changed()) {
      if (!m_tableReadOnly && data.flushRecord() == 0) rewritten = true;
      else data.refreshRecord();
    }
    if (place >= 0 && place < count && !byName[static_cast<std::size_t>(place)])
      byName[static_cast<std::size_t>(place)] = p;
    else delete p;
    step(static_cast<int>(static_cast<double>(++read) / count * 50.0));
    return true;
  });
  if (scan != 0) result = 0;
  for (CgPointLQ*& slot : byName) {
    CgPointLQ* p = slot;
    slot = nullptr;
    if (!p) continue;
    const CString name = p->LoadedName();
    // Two records whose names differ only in alignment name the same point: the first in
    // name order is the point.
    if (m_points.Contains(name)) {
      delete p;
      continue;
    }
    // A record without a name (another program wrote it) makes no job point; it stays in the
    // table as it is, and the job says so once it is open.
    if (CSvPnts::IsBlankName(name)) {
      delete p;
      ++unnamed;
      continue;
    }
    const CString code = p->hasValue_Code() ? p->LoadedCode() : p->LoadedDesc();
    FEATURE_CONTROL* feature = fcf_findFeatNotDefault(code);
    p->setFeature(feature ? feature : fallback);
    p->m_seq = ++m_nextSeq;
    m_points.Add(name, p);
    p->m_indexedE = p->getEasting();
    p->m_indexed = true;
    added.push_back({p->m_indexedE, p->getNorthing(), p});
    p->DrawCoord();
    step(50 + static_cast<int>(static_cast<double>(++done) / count * 50.0));
  }
  // One sort for the whole table instead of an insertion per point.
  std::sort(added.begin(), added.end(), [](const Spatial& a, const Spatial& b) { return a.e < b.e; });
  SpatialMerge();
  if (m_spatial.empty()) {
    m_spatial = std::move(added);
  } else {
    std::vector<Spatial> merged;
    merged.reserve(m_spatial.size() + added.size());
    std::merge(m_spatial.begin(), m_spatial.end(), added.begin(), added.end(), std::back_inserter(merged),
               [](const Spatial& a, const Spatial& b) { return a.e < b.e; });
    m_spatial = std::move(merged);
  }
  // Names another program wrote left-aligned were put right-aligned while reading.
  if (rewritten) m_db.DBFlush();
  tw::jobdata::prompts::EndProgress();
  if (unnamed > 0) {
    CString text;
    text.Format(CLoadStr(27597), unnamed);
    tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27589)), text);
  }
  return result;
}

int CgPointsLQ::AddPoint(CgPointLQ* p) {
  if (!m_tableOpen || !p || RefuseReadOnly()) return 0;
  const CString name = p->LoadedName();
  int result = 0;
  if (m_points.Contains(name)) {
    if (m_db.RecFind(name) != 1) return 0;
    result = m_db.RecUpdate(p);
    if (result) {
      p->SetRecNo(m_db.RecNum());
      SpatialRemove(p);
      SpatialAdd(p);
    }
  } else {
    p->setTimeStamp(MakeTimeStamp());
    result = m_db.RecAdd(p);
    if (result && m_flushAtOnce && m_db.DBFlush() != 1) {
      // The record did not reach the disk: it is taken back so that table and name map agree.
      m_db.RecDel();
      m_db.DBFlush();
      result = 0;
    }
    if (result) {
      p->SetRecNo(m_db.RecNum());
      EnterPoint(name, p);
    }
  }
  if (result) p->DrawCoord();
  return result;
}

int CgPointsLQ::UpdatePoint(CgPointLQ* p) {
  tw::jobdata::BumpPointsGeneration();
  if (!m_tableOpen || !p || RefuseReadOnly()) return 0;
  if (m_db.RecFind(p->LoadedName()) != 1) return 0;
  // With auto-flush off (a batch of rewrites) the record is written but reaches the disk with
  // the flush that switches auto-flush on again.
  if ((m_flushAtOnce ? m_db.RecUpdate(p) : m_db.RecWrite(p)) != 1) {
    ReportWriteFailure();
    m_db.RecFirst();
    return 0;
  }
  SpatialRemove(p);
  SpatialAdd(p);
  return 1;
}

void CgPointsLQ::ReportWriteFailure() {
  CString text = L"\"" + (hasValue_Name() ? CgPoints::getName() : CString()) + CString(CLoadStr(27594));
  tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27593)), text);
}

int CgPointsLQ::RenameRecord(CgPointLQ* p, const wchar_t* newName) {
  if (!m_tableOpen || !p || !newName || RefuseReadOnly()) return 0;
  const CString old = p->LoadedName();
  if (m_db.RecFind(old) != 1) return 0;
  p->setName(newName);
  if (m_db.RecUpdate(p) != 1) {
    // The table kept the old name; so does the point.
    p->setName(old);
    return 0;
  }
  return 1;
}

void CgPointsLQ::RekeyPoint(const CString& oldName, const CString& newName, CgPointLQ* p) {
  if (!p || m_points.Find(oldName) != p) return;
  m_points.Remove(oldName);
  p->m_seq = ++m_nextSeq;
  m_points.Add(newName, p);
}

void CgPointsLQ::DeletePoint(CgPointLQ* p) {
  if (!p) return;
  const CString name = p->LoadedName();
  if (m_tableOpen && !m_tableReadOnly && m_db.RecFind(name) == 1) {
    m_db.RecDel();
    // A bulk deletion switches flushing off and flushes once at its end.
    if (m_flushAtOnce) m_db.DBFlush();
  }
  if (m_points.Find(name) == p) m_points.Remove(name);
  SpatialRemove(p);
  delete p;
}

int CgPointsLQ::SetAutoFlush(int on) {
  m_flushAtOnce = on;
  if (!on || !m_tableOpen) return 1;
  return m_db.DBFlush();
}

// ---- position index ----------------------------------------------------------------------------

namespace {
// A store adds to the recent run; it joins the main run at this length, so an insertion moves
// at most this many entries and a merge comes once per this many stores.
constexpr std::size_t kRecentMax = 1024;
}  // namespace

void CgPointsLQ::SpatialAdd(CgPointLQ* p) {
  if (p->m_indexed) return;
  p->m_indexedE = p->getEasting();
  p->m_indexed = true;
  auto it = std::upper_bound(m_recent.begin(), m_recent.end(), p->m_indexedE,
                             [](double e, const Spatial& s) { return e < s.e; });
  m_recent.insert(it, Spatial{p->m_indexedE, p->getNorthing(), p});
  if (m_recent.size() >= kRecentMax) SpatialMerge();
}

void CgPointsLQ::SpatialMerge() {
  if (m_recent.empty()) return;
  const auto middle = static_cast<std::ptrdiff_t>(m_spatial.size());
  m_spatial.insert(m_spatial.end(), m_recent.begin(), m_recent.end());
  // Stable: of equal eastings the older entries stay first, as insertions after them left them.
  std::inplace_merge(m_spatial.begin(), m_spatial.begin() + middle, m_spatial.end(),
                     [](const Spatial& a, const Spatial& b) { return a.e < b.e; });
  m_recent.clear();
}

void CgPointsLQ::SpatialRemove(CgPointLQ* p) {
  if (!p->m_indexed) return;
  p->m_indexed = false;
  for (std::vector<Spatial>* run : {&m_recent, &m_spatial}) {
    auto it =
        std::lower_bound(run->begin(), run->end(), p->m_indexedE, [](const Spatial& s, double e) { return s.e < e; });
    for (; it != run->end() && it->e == p->m_indexedE; ++it) {
      if (it->p == p) {
        run->erase(it);
        return;
      }
    }
  }
}

template <class Fn>
void CgPointsLQ::ForEachNear(double easting, double maxDe, Fn fn) const {
  for (const std::vector<Spatial>* run : {&m_spatial, &m_recent}) {
    auto it =
        std::lower_bound(run->begin(), run->end(), easting - maxDe, [](const Spatial& s, double e) { return s.e < e; });
    for (; it != run->end() && it->e <= easting + maxDe; ++it) fn(it->p);
  }
}

int CgPointsLQ::FindSamePlace(double easting, double northing, double elevation, CgPointLQ** out) {
  const double tol = m_tolerance + kToleranceSlack;
  CgPointLQ* best = nullptr;
  ForEachNear(easting, tol, [&](CgPointLQ* p) {
    if (std::fabs(p->getEasting() - easting) > tol || std::fabs(p->getNorthing() - northing) > tol) return;
    const double z = p->getElevation();
    // Two absent elevations are the same; an absent and a present one are not.
    if (Present(z) != Present(elevation)) return;
    if (Present(z) && std::fabs(z - elevation) > tol) return;
    if (!best || p->m_seq < best->m_seq) best = p;
  });
  if (best && out) *out = best;
  return best ? 1 : 0;
}

CgPointLQ* CgPointsLQ::FindByCoordinates(double tolerance, double northing, double easting, double elevation,
                                         int mode) {
  CgPointLQ probe;
  probe.setNorthing(northing);
  probe.setEasting(easting);
  probe.setElevation(elevation);
  return NearestOther(tolerance, &probe, mode);
}

CgPointLQ* CgPointsLQ::NearestOther(double tolerance, CgPointLQ* probe, int mode) {
  if (!probe) return nullptr;
  const CString probeName = probe->LoadedName();
  const double scale = GetSeams().survey->ScaleFactor();
  const double reach = tolerance * (scale > 0.0 ? scale : 1.0) + kToleranceSlack;
  CgPointLQ* best = nullptr;
  double bestD = 0.0;
  ForEachNear(probe->getEasting(), reach, [&](CgPointLQ* p) {
    if (p == probe || p->LoadedName() == probeName) return;
    const double d = probe->Distance(p, mode);
    // A point whose distance cannot be computed (no elevation for a slope distance) is never
    // the nearest.
    if (!Present(d)) return;
    if (!best || d < bestD || (d == bestD && p->m_seq < best->m_seq)) {
      best = p;
      bestD = d;
    }
  });
  return best && bestD <= tolerance ? best : nullptr;
}

namespace {
std::string IndexKey(CCgPointDB& db, const CgPointLQ* p) {
  return tw::WideToAnsi(db.CreatePaddedName(p->LoadedName()).GetString());
}
}  // namespace

CgPointLQ* CgPointsLQ::NearestPoint(double northing, double easting, int role) {
  if (m_spatial.empty() && m_recent.empty()) return nullptr;
  CgPointLQ probe;
  probe.setNorthing(northing);
  probe.setEasting(easting);
  probe.setElevation(0.0);
  const double scale = GetSeams().survey->ScaleFactor() > 0.0 ? GetSeams().survey->ScaleFactor() : 1.0;
  CgPointLQ* best = nullptr;
  double bestD = 0.0;
  double bestSq = HUGE_VAL;  // (best distance * scale)^2, a little widened
  auto consider = [&](const Spatial& s) {
    const double dn = s.n - northing, de = s.e - easting;
    // Cheap rejection by the squared plan distance; the exact comparison follows.
    if (dn * dn + de * de > bestSq) return;
    CgPointLQ* p = s.p;
    if (role != 0 && (p->hasValue_Role() ? p->getRole() : 0) != role) return;
    const double d = probe.Distance(p, 0);
    if (!Present(d)) return;
    // Equally near points: the first in the table's name order, as a walk over it finds.
    if (!best || d < bestD || (d == bestD && IndexKey(m_db, p) < IndexKey(m_db, best))) {
      best = p;
      bestD = d;
      const double r = bestD * scale;
      bestSq = r * r * (1.0 + 1e-9) + 1e-18;
    }
  };
  // Walk outwards from the easting in each run; a point whose easting alone is farther than the
  // best distance cannot be nearer. Ties are settled by name, so the order of the runs does
  // not matter.
  const double margin = 1.0 + 1e-9;
  for (const std::vector<Spatial>* run : {&m_spatial, &m_recent}) {
    const auto start =
        std::lower_bound(run->begin(), run->end(), easting, [](const Spatial& s, double e) { return s.e < e; });
    auto right = start;
    auto left = start;
    while (right != run->end() || left != run->begin()) {
      const double dr = right != run->end() ? (right->e - easting) / scale : HUGE_VAL;
      const double dl = left != run->begin() ? (easting - (left - 1)->e) / scale : HUGE_VAL;
      const double next = std::min(dr, dl);
      if (best && next > bestD * margin + 1e-12) break;
      if (dr <= dl) consider(*right++);
      else consider(*--left);
    }
  }
  return best;
}

CgPointLQ* CgPointsLQ::NearestPointScan(double northing, double easting, int role) {
  if (!m_tableOpen) return nullptr;
  CgPointLQ probe;
  probe.setNorthing(northing);
  probe.setEasting(easting);
  probe.setElevation(0.0);
  CgPointLQ* best = nullptr;
  double bestD = 0.0;
  for (int ok = m_db.RecFirst(); ok; ok = m_db.RecNext()) {
    CgPointLQ temp;
    m_db.RecRead(&temp);
    if (role != 0 && (temp.hasValue_Role() ? temp.getRole() : 0) != role) continue;
    CgPointLQ* p = m_points.Find(temp.LoadedName());
    if (!p) continue;
    const double d = probe.Distance(&temp, 0);
    if (!Present(d)) continue;
    if (!best || d < bestD) {
      best = p;
      bestD = d;
    }
  }
  return best;
}

CgPointLQ* CgPointsLQ::PointFromKey(long key) {
  CgPointLQ* found = nullptr;
  if (key == 0) return nullptr;
  m_points.ForEach([&](CgPointLQ* p) {
    if (p->getNDCkey() != key) return true;
    found = p;
    return false;
  });
  return found;
}

void CgPointsLQ::RefreshFeatureCodes() {
  FEATURE_CONTROL* fallback = GetSeams().document->DefaultFeature();
  m_points.ForEach([&](CgPointLQ* p) {
    FEATURE_CONTROL* feature = fcf_findFeatNotDefault(p->hasValue_Code() ? p->LoadedCode() : CString());
    p->setFeature(feature ? feature : fallback);
    p->DrawCoord();
    return true;
  });
}

void CgPointsLQ::CreateSegment(CString name) {
  setNDCkey(GetSeams().map->CreateSegment(this, name));
  setVisible();
}

void CgPointsLQ::ReadAttributes(const wchar_t** a) {
  CString v;
  if (xmlGetAttr(v, L"name", a)) setName(v);
  if (xmlGetAttr(v, L"desc", a)) setDesc(v);
  if (xmlGetAttr(v, L"code", a)) setCode(v);
  if (xmlGetAttr(v, L"state", a)) {
    const int s = EnumStateType::parseString(v);
    if (s >= 0) setState(s);
  }
  if (xmlGetAttr(v, L"DTMAttribute", a)) {
    const int d = EnumDTMAttributeType::parseString(v);
    if (d >= 0) setDTMAttribute(d);
  }
  int zone = 0;
  if (xmlGetAttr(v, L"zoneNumber", a) && std::swscanf(v.GetString(), L"%d", &zone) == 1 && zone > 0)
    setZoneNumber(static_cast<std::uint32_t>(zone));
  if (loadNDC() && !isLoadedNDC()) CreateSegment(getName());
}

void CgPointsLQ::FinishLoad(const wchar_t*) {
  if (loadCache()) setCache();
  if (loadNDC() && !isLoadedNDC()) setNDC();
}

void CgPointsLQ::toXml(FStream& stream) {
  stream.write(L"<CgPoints");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  stream.write(L">");
  m_points.ForEach([&](CgPointLQ* p) {
    p->toXml(stream);
    return true;
  });
  Feature().toXml(stream);
  stream.write(L"</CgPoints>");
}

void CgPointsLQ::CacheUnload() {
  m_points.RemoveAll();
  m_spatial.clear();
  m_recent.clear();
  if (getNDCkey() != 0) GetSeams().map->DeleteSegment(getNDCkey());
  setNDCkey(0);
  resetNDC();
  resetCache();
}

void CgPointsLQ::PointsInWindow(double minX, double minY, double maxX, double maxY, std::vector<CgPointLQ*>& out,
                                std::size_t limit) const {
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  auto inside = [&](CgPointLQ* p) {
    const double e = p->getEasting(), n = p->getNorthing();
    return e >= minX && e <= maxX && n >= minY && n <= maxY && p->IsVisible();
  };
  // A group filled straight into its name map (a LandXML group) has no easting index: its
  // points are walked.
  const std::size_t first = out.size();
  const auto full = [&] { return out.size() - first > limit; };
  if (m_spatial.size() + m_recent.size() != static_cast<std::size_t>(m_points.GetCount())) {
    m_points.ForEach([&](CgPointLQ* p) {
      if (inside(p)) out.push_back(p);
      return !full();
    });
    return;
  }
  // The easting index gives the points of the window's band without a walk over the whole
  // job; they are handed out in the order of the name map (the order they were entered in),
  // as a walk over the map gives them.
  for (const std::vector<Spatial>* run : {&m_spatial, &m_recent}) {
    auto it = std::lower_bound(run->begin(), run->end(), minX, [](const Spatial& s, double e) { return s.e < e; });
    // The index's northing leaves out most of the band before a point itself is read.
    for (; it != run->end() && it->e <= maxX; ++it) {
      if (it->n >= minY && it->n <= maxY && inside(it->p)) out.push_back(it->p);
      if (full()) return;
    }
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const CgPointLQ* a, const CgPointLQ* b) { return a->m_seq < b->m_seq; });
}

CgPointsLQ::Label CgPointsLQ::LabelOf(CgPointLQ* p, int labelId, int labelDesc, int labelElev) {
  Label label{p, CString(), CString(), CString()};
  if (labelId) label.id = p->LoadedName();
  if (labelDesc && p->hasValue_Code()) {
    const CString code = p->LoadedCode();
    if (code != tw::jobdata::PlaceholderDesc() && code != tw::jobdata::PlaceholderCode()) label.code = code;
  }
  if (labelElev && Present(p->getElevation())) {
    if (CLindquayApp* app = GetLindquayApp()) {
      label.elevation = app->GetSurveyUtility().FormatDistance(p->getElevation());
    } else {
      label.elevation.Format(L"%.3f", p->getElevation());
    }
  }
  return label;
}

std::vector<CgPointsLQ::Label> CgPointsLQ::ComputeLabels(double minX, double minY, double maxX, double maxY,
                                                         double windowArea, int labelId, int labelDesc, int labelElev,
                                                         int labelLod, int resetCount) {
  std::vector<Label> labels;
  if (!labelId && !labelDesc && !labelElev) return labels;
  // One pass over the points finds those in the window; the count of the level of detail is
  // their number.
  std::vector<CgPointLQ*> inside;
  PointsInWindow(minX, minY, maxX, maxY, inside);
  if (labelLod) {
    if (resetCount) m_labelCount = 0;
    m_labelCount += static_cast<long>(inside.size());
    if (m_labelCount > 0 && windowArea / static_cast<double>(m_labelCount) < 200.0) return labels;
  }
  labels.reserve(inside.size());
  for (CgPointLQ* p : inside) labels.push_back(LabelOf(p, labelId, labelDesc, labelElev));
  return labels;
}
