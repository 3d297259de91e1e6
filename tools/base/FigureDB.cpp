/*
 * Keeps the nodes of line figures in a dBASE table, one node per record. Creating or opening the
 * table binds the field and tag handles and selects SEGMENT_TAG, which the other methods build on.
 * They share the table's current record: a find or a move sets it, and RecGet, RecUpdate and
 * RecDel then act on it. Writing goes through Fill, which copies a node and its owning figure into
 * the fields.
 */
#include "tools/base/FigureDB.h"

#include <string>

#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"
#include "tools/base/DBUtils.h"
#include "tools/base/DataHooks.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/SegmentPnt.h"

namespace {

// The order must follow FieldId, because Bind uses the same index for the name and the handle.
const char* const kFieldNames[FigureDB::kFieldCount] = {
    "FIG_NUM", "NODE_NUM", "NODE_TYPE", "NODE_ID", "CODE", "DESC", "GRP_NUM", "FIG_TYPE", "STATUS",
};

const FIELD4INFO kCreateFields[] = {
    {"FIG_NUM", r4num, 16, 0}, {"NODE_NUM", r4num, 16, 0}, {"NODE_TYPE", r4num, 2, 0}, {"NODE_ID", r4str, 32, 0},
    {"CODE", r4str, 32, 0},    {"DESC", r4str, 32, 0},     {"GRP_NUM", r4num, 16, 0},  {"FIG_TYPE", r4num, 2, 0},
    {"STATUS", r4num, 1, 0},   {nullptr, 0, 0, 0},
};

// Nodes in figure order, nodes by point name, and the arc nodes. The arc tag's filter reads
// as written: .AND. binds tighter than .OR.
const TAG4INFO kTags[] = {
    {"SEGMENT_TAG", "STR(FIG_NUM,16,0) + STR(NODE_NUM,16,0)", ".NOT. DELETED()", 0, 0},
    {"PNTID_TAG", "NODE_ID", ".NOT. DELETED()", 0, 0},
    {"RAD_TAG", "NODE_TYPE", "NODE_TYPE=1 .OR. NODE_TYPE=2 .AND. .NOT. DELETED()", 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

// A number as 16 right-aligned characters, the form SEGMENT_TAG's keys are made of.
std::string Number16(int v) {
  // Must give the same text as STR(n,16,0) in the tag: 12 becomes 14 blanks and "12".
  std::string s = std::to_string(v);
  return s.size() < 16 ? std::string(16 - s.size(), ' ') + s : s;
}

}  // namespace

FigureDB::FigureDB(Code4* code) : m_pCode(code ? code : base_codebase()) {}
FigureDB::~FigureDB() = default;

void FigureDB::Bind() {
  for (int i = 0; i < kFieldCount; ++i) m_fields[i].init(m_data, kFieldNames[i]);
  m_segmentTag.init(m_data, "SEGMENT_TAG");
  m_idTag.init(m_data, "PNTID_TAG");
  m_radTag.init(m_data, "RAD_TAG");
}

int FigureDB::DBCreate(CString path) {
  if (!m_pCode || m_data.isValid()) return 0;
  m_pCode->errFieldName = 0;
  m_pCode->errTagName = 0;
  std::string host = tw::HostPath(path.str());
  if (host.empty()) return 0;
  // Safety stays on: an existing table that failed to open is kept, not replaced.
  if (m_data.create(*m_pCode, host.c_str(), kCreateFields, kTags) != 0) return 0;
  m_index = m_data.index(nullptr);
  Bind();
  if (m_data.reindex() != 0) {
    DBClose();
    return 0;
  }
  SelectBySegment();
  return 1;
}

int FigureDB::DBOpen(CString path) {
  if (!m_pCode) return 0;
  Data4 previous = m_pCode->data(kAlias);
  if (previous.isValid()) previous.close();
  if (m_data.isValid()) DBClose();
  std::string host = tw::HostPath(path.str());
  if (host.empty()) return 0;
  m_pCode->errOpen = 0;
  // With autoOpen off the index does not come with the table, so the code below opens it and tries
  // to create it when that fails or one of the two tags is missing. These settings stay on m_pCode
  // afterwards.
  m_pCode->autoOpen = 0;
  m_pCode->safety = 1;
  m_pCode->readOnly = 0;
  if (m_data.open(*m_pCode, host.c_str()) != 0) return 0;
  if (m_index.open(m_data) != 0 || !Tag4(m_data, "SEGMENT_TAG").isValid() || !Tag4(m_data, "PNTID_TAG").isValid()) {
    if (m_index.create(m_data, nullptr, kTags) != 0) {
      DBClose();
      return 0;
    }
  }
  Bind();
  if (m_data.reindex() != 0) {
    DBClose();
    return 0;
  }
  SelectBySegment();
  // Set last, so that only a fully opened table gets the name looked up at the start.
  m_data.alias(kAlias);
  return 1;
}

void FigureDB::DBClose() {
  if (m_data.isValid()) m_data.close();
}

int FigureDB::DBFlush() {
  if (!m_data.isValid()) return 0;
  if (m_data.flush() != 0) {
    m_data.refreshRecord();
    return 0;
  }
  return 1;
}

void FigureDB::SelectBySegment() { m_data.select(m_segmentTag); }
void FigureDB::SelectById() { m_data.select(m_idTag); }

void FigureDB::Fill(segment_pnt* node) {
  // Blanking first leaves CODE empty for a node without a feature. A node without an owner is
  // filed under figure 0, the number UpdateSegment and DeleteSegment look for too.
  m_data.blank();
  const figure_rec* fig = node->owner;
  m_fields[fFIG_NUM].assign(Number16(fig ? fig->figNum : 0).c_str());
  m_fields[fGRP_NUM].assignLong(fig ? fig->grpNum : 0);
  m_fields[fSTATUS].assignLong(fig ? fig->status : 0);
  m_fields[fFIG_TYPE].assignLong(fig ? fig->figType : 0);
  m_fields[fNODE_NUM].assign(Number16(node->nodeNum).c_str());
  m_fields[fNODE_TYPE].assignLong(node->type);
  if (fig && fig->feature) DBUtils::ConvertString(CString(fig->feature->code), &m_fields[fCODE]);
  if (fig) DBUtils::ConvertString(fig->desc, &m_fields[fDESC]);
  DBUtils::ConvertString(CreatePaddedName(CString(node->pnt.name), kNodeIdWidth), &m_fields[fNODE_ID]);
}

int FigureDB::AddSegment(segment_pnt* node) { return RecAdd(node); }

int FigureDB::UpdateSegment(segment_pnt* node) {
  if (!node) return 0;
  SelectBySegment();
  if (RecFind(node->owner ? node->owner->figNum : 0, node->nodeNum)) return RecUpdate(node);
  return RecAdd(node);
}

int FigureDB::DeleteSegment(segment_pnt* node) {
  if (!node || !RecFind(node->owner ? node->owner->figNum : 0, node->nodeNum)) return 0;
  return RecDel();
}

int FigureDB::RecAdd(segment_pnt* node) {
  if (!node || m_data.appendStart() != 0) return 0;
  Fill(node);
  if (m_data.append() != 0) {
    m_data.refreshRecord();  // give up the new record; the table is as it was
    return 0;
  }
  return 1;
}

int FigureDB::RecUpdate(segment_pnt* node) {
  if (!node || !m_data.isValid()) return 0;
  // Overwrites the current record, so RecFind or a move must come first. Nothing is flushed here;
  // DBFlush does that.
  Fill(node);
  return 1;
}

int FigureDB::RecFind(int figNum, int nodeNum) {
  if (!m_data.isValid()) return 0;
  // The key is just the figure half of SEGMENT_TAG's 32 characters, so that tag must be selected.
  // The seek stops at the figure's first node and the loop walks on: for node 3 it passes nodes 1
  // and 2. On success the table stays at the record found.
  const std::string key = Number16(figNum);
  for (int rc = m_data.seek(key.c_str()); rc == r4success; rc = m_data.seekNext(key.c_str()))
    if (m_fields[fNODE_NUM].getLong() == nodeNum) return 1;
  return 0;
}

void FigureDB::RecGet(SegmentRec* rec) {
  if (!rec) return;
  CString id;
  DBUtils::ConvertString(&m_fields[fNODE_ID], &id);
  // A right-aligned name fills all 32 characters, so a shorter one marks the old form: "P1" is
  // written back as 30 blanks and "P1". Reading can therefore change the record.
  if (id.GetLength() < kNodeIdWidth) {
    // Written left-aligned by an older writer: store it right-aligned, as it is sought.
    DBUtils::ConvertString(CreatePaddedName(id, kNodeIdWidth), &m_fields[fNODE_ID]);
    id.Trim();
  } else {
    id.TrimLeft();
  }
  rec->nodeId = id;
  DBUtils::ConvertString(&m_fields[fCODE], &rec->code);
  DBUtils::ConvertString(&m_fields[fDESC], &rec->desc);
  rec->status = static_cast<int>(m_fields[fSTATUS].getLong());
  rec->grpNum = static_cast<int>(m_fields[fGRP_NUM].getLong());
  rec->figNum = static_cast<int>(m_fields[fFIG_NUM].getLong());
  rec->figType = static_cast<int>(m_fields[fFIG_TYPE].getLong());
  rec->nodeType = static_cast<int>(m_fields[fNODE_TYPE].getLong());
  rec->nodeNum = static_cast<int>(m_fields[fNODE_NUM].getLong());
}

int FigureDB::RecDel() {
  if (!m_data.isValid() || m_data.lockAll() != 0) return 0;
  // This just marks the record; the .NOT. DELETED() filters of SEGMENT_TAG and PNTID_TAG then hide
  // it, and RecUnDel can remove the mark.
  m_data.deleteRec();
  return m_data.deleted() ? 1 : 0;
}

int FigureDB::RecUnDel() {
  m_data.recall();
  return m_data.deleted() ? 0 : 1;
}

int FigureDB::RecCount() {
  // Walks the selected tag, so records its filter hides are not counted, and the caller's place in
  // the table is lost.
  int count = 0;
  for (int rc = m_data.top(); rc == 0 && !m_data.eof(); rc = m_data.skip(1)) ++count;
  return count;
}

int FigureDB::RecFirst() { return m_data.top() == 0 && !m_data.eof() ? 1 : 0; }
int FigureDB::RecLast() { return m_data.bottom() == 0 && !m_data.eof() ? 1 : 0; }
int FigureDB::RecNext() { return m_data.skip(1) == 0 && !m_data.eof() ? 1 : 0; }
int FigureDB::RecPrev() { return m_data.skip(-1) == 0 ? 1 : 0; }

int FigureDB::RecGoto(long recNo) {
  if (recNo == 0) return 0;
  return m_data.go(recNo) == 0 ? 1 : 0;
}

int FigureDB::RecGotoTag(long n) {
  int rc = m_data.top();
  // Positions count from 1 in tag order: n = 3 means top and two skips. Below 1 the table is run
  // to its end and the answer is 0.
  if (n < 1) {
    while (rc == 0) rc = m_data.skip(1);
    return 0;
  }
  for (long i = 1; rc == 0 && i < n; ++i) rc = m_data.skip(1);
  return rc == 0 && !m_data.eof() ? 1 : 0;
}

long FigureDB::RecNum() { return m_data.recNo(); }

CString FigureDB::CreatePaddedName(CString name, int width) {
  // A name that is already wide enough comes back uncut; "P1" with width 5 gets three blanks in
  // front.
  if (name.GetLength() >= width) return name;
  return CString(L' ', width - name.GetLength()) + name;
}
