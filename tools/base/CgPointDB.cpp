#include "tools/base/CgPointDB.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/DevicePath.h"
#include "platform/system/TextCodec.h"
#include "tools/base/DBUtils.h"

namespace {

const char* const kFieldNames[CCgPointDB::kFieldCount] = {
    "NAME",      "DESC",      "NORTH", "EAST", "ELEVATION", "CODE",      "STATE",      "PNTREF",   "PNTGEO",
    "DTMATTRIB", "TIMESTAMP", "ROLE",  "ID",   "SURVORDER", "PNTSURV",   "ZONENUMBER", "SURVHORD", "SURVVORD",
    "NOTE",      "LAT",       "LON",   "HGT",  "LATSTDDEV", "LONSTDDEV", "HGTSTDDEV",  "KEPTROLE",
};

// The table as it is created: the 19 base fields and KEPTROLE; the geodetic ones are never
// added here.
const FIELD4INFO kCreateFields[] = {
    {"NAME", r4str, 32, 0},      {"DESC", r4str, 32, 0},      {"NORTH", r4num, 16, 6},
    {"EAST", r4num, 16, 6},      {"ELEVATION", r4num, 16, 6}, {"CODE", r4str, 32, 0},
    {"STATE", r4num, 4, 0},      {"PNTREF", r4str, 32, 0},    {"PNTGEO", r4num, 4, 0},
    {"DTMATTRIB", r4num, 4, 0},  {"TIMESTAMP", r4str, 32, 0}, {"ROLE", r4num, 4, 0},
    {"ID", r4str, 10, 0},        {"SURVORDER", r4str, 2, 0},  {"PNTSURV", r4num, 4, 0},
    {"ZONENUMBER", r4num, 4, 0}, {"SURVHORD", r4str, 2, 0},   {"SURVVORD", r4str, CCgPointDB::kStakeOrderWidth, 0},
    {"NOTE", r4str, 32, 0},      {"KEPTROLE", r4num, 4, 0},   {nullptr, 0, 0, 0},
};

// Deleted records are left out, so name order never shows them; a duplicate name is refused
// by the result r4unique rather than by an error.
const TAG4INFO kTags[] = {
    {"NAME_TAG", "NAME", ".NOT. DELETED()", r4unique, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

// The host file of a controller path; empty when the path is refused.
std::string HostFile(const CString& path) { return tw::HostPath(path.str()); }

}  // namespace

CCgPointDB::CCgPointDB() = default;

const FIELD4INFO* CCgPointDB::CreateFields() { return kCreateFields; }
const TAG4INFO* CCgPointDB::CreateTags() { return kTags; }
CCgPointDB::~CCgPointDB() = default;

const char* CCgPointDB::FieldName(FieldId id) { return id >= 0 && id < kFieldCount ? kFieldNames[id] : ""; }

int CCgPointDB::DBReindex() { return 0; }

void CCgPointDB::RecAssign(CgPoint*) {}

int CCgPointDB::DBAssign() {
  for (int i = 0; i < kFieldCount; ++i) m_fields[i].init(m_data, kFieldNames[i]);
  bool base = true, geodetic = true;
  for (int i = 0; i < kBaseFieldCount + kGeodeticFieldCount; ++i) {
    if (m_fields[i].isValid()) continue;
    (i < kBaseFieldCount ? base : geodetic) = false;
  }
  m_version = !base ? 0 : (geodetic ? 2 : 1);
  return m_version;
}

int CCgPointDB::DBCreate(CString path) {
  if (!m_pCode || m_data.isValid()) return 0;
  // Missing optional fields and tags are found out by their handles, not reported as errors.
  m_pCode->errFieldName = 0;
  m_pCode->errTagName = 0;
  std::string host = HostFile(path);
  if (host.empty()) return 0;
  // The engine's safety stays on: a table that exists but could not be opened is the
  // surveyor's data and must not be replaced by an empty one.
  if (m_data.create(*m_pCode, host.c_str(), kCreateFields, kTags) != 0) return 0;
  m_index = m_data.index(nullptr);
  if (DBAssign() == 0) {
    DBClose();
    return 0;
  }
  m_nameTag.init(m_data, "NAME_TAG");
  m_nameTag.unique(r4unique);
  m_data.select(m_nameTag);
  return 1;
}

int CCgPointDB::DBOpen(CString path) {
  if (!m_pCode) return 0;
  Data4 previous = m_pCode->data(kAlias);
  if (previous.isValid()) previous.close();
  if (m_data.isValid()) DBClose();
  m_pCode->errorReset();
  std::string host = HostFile(path);
  if (host.empty()) return m_pCode->error(e4open, path.ToAnsi() + ": not a path on the device"), 0;

  // A refused table leaves its reason in the engine; the tags come from DBIndexOpen below.
  m_pCode->errOpen = 1;
  m_pCode->errFieldName = 0;
  m_pCode->errTagName = 0;
  m_pCode->autoOpen = 0;
  m_pCode->safety = 1;
  m_pCode->readOnly = 0;
  m_pCode->errCreate = 1;
  m_pCode->lockAttempts = 20;

  if (m_data.open(*m_pCode, host.c_str()) != 0) return 0;
  // Older tables cut stake orders from 100 on and cannot keep a listed point's role.
  if (DBAssign() != 0 && (GetField(fSURVVORD).len() < static_cast<std::size_t>(kStakeOrderWidth) || !HasKeptRole())) {
    m_data.close();
    DBWiden(host);
    if (m_data.open(*m_pCode, host.c_str()) != 0) return 0;
  }
  // Each refusal below says why, so the text never describes an earlier call.
  auto refuse = [&](int code, const std::string& why) {
    if (m_pCode->errorCode == 0) m_pCode->error(code, host + ": " + why);
    DBClose();
    return 0;
  };
  if (!DBIndexOpen(0)) return refuse(e4index, "the tag file cannot be made");
  if (DBAssign() == 0) return refuse(e4data, "not a points table (a base field is missing)");
  m_nameTag.init(m_data, "NAME_TAG");
  m_nameTag.unique(r4unique);
  if (DBReindex() != 1) return refuse(e4index, "the name index cannot be built (two points share a name)");
  m_data.select(m_nameTag);
  m_data.alias(kAlias);
  m_pCode->errorReset();
  return 1;
}

int CCgPointDB::DBWiden(const std::string& host) {
  Data4 old;
  if (old.open(*m_pCode, host.c_str()) != 0) return 0;
  const int n = old.numFields();
  std::vector<Field4> from(static_cast<std::size_t>(n));
  std::vector<std::string> names(static_cast<std::size_t>(n));
  std::vector<FIELD4INFO> defs;
  bool hasKept = false;
  for (int i = 0; i < n; ++i) {
    from[i].init(old, i + 1);
    names[i] = from[i].name();
    unsigned short len = static_cast<unsigned short>(from[i].len());
    if (names[i] == "SURVVORD" && len < kStakeOrderWidth) len = kStakeOrderWidth;
    if (names[i] == "KEPTROLE") hasKept = true;
    defs.push_back({names[i].c_str(), from[i].type(), len, static_cast<unsigned short>(from[i].decimals())});
  }
  if (!hasKept) defs.push_back({"KEPTROLE", r4num, 4, 0});
  defs.push_back({nullptr, 0, 0, 0});

  // The new table lies beside the old one so that the rename stays on one file system; a file
  // of that name can only be left over from an earlier attempt.
  const std::string widened = host + ".widen.dbf";
  std::remove(widened.c_str());
  Data4 out;
  if (out.create(*m_pCode, widened.c_str(), defs.data(), nullptr) != 0) {
    old.close();
    return 0;
  }
  std::vector<Field4> to(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) to[i].init(out, i + 1);
  bool ok = true;
  old.select();
  const long count = old.recCount();
  // Every record keeps its number and its deleted mark; the field bytes are copied as they
  // are (a name written left-aligned by another program stays so until it is read).
  for (long r = 1; ok && r <= count; ++r) {
    if (old.go(r) != 0 || out.appendStart() != 0) {
      ok = false;
      break;
    }
    out.blank();
    for (int i = 0; i < n; ++i) to[i].assign(from[i].ptr(), from[i].len());
    if (old.deleted()) out.deleteRec();
    if (out.append() != 0) ok = false;
  }
  if (ok && out.flush() != 0) ok = false;
  if (out.close() != 0) ok = false;
  old.close();
  if (!ok || std::rename(widened.c_str(), host.c_str()) != 0) {
    std::remove(widened.c_str());
    return 0;
  }
  return 1;
}

int CCgPointDB::DBIndexOpen(int select) {
  if (!m_data.isValid()) return 0;
  // A tag file that is missing, damaged or lacks the name tag is made again: it holds only
  // definitions, the keys come from the table.
  if (m_index.open(m_data) != 0 || !Tag4(m_data, "NAME_TAG").isValid()) {
    if (m_index.create(m_data, nullptr, kTags) != 0) return 0;
  }
  m_nameTag.init(m_data, "NAME_TAG");
  if (select == 1) m_data.select(m_nameTag);
  return 1;
}

void CCgPointDB::DBIndexClose() {
  if (m_index.isValid()) m_index.close();
}

void CCgPointDB::DBClose() {
  m_relate.free();
  m_browseRow = -1;
  if (m_data.isValid()) m_data.close();
}

int CCgPointDB::DBFlush() {
  if (!m_data.isValid()) return 0;
  if (m_data.flush() != 0) {
    m_data.refreshRecord();
    return 0;
  }
  return 1;
}

int CCgPointDB::RecAdd(CgPoint* point) {
  m_browseRow = -1;
  if (m_data.appendStart() != 0) return 0;
  RecAssign(point);
  if (m_data.append() != 0) {
    m_data.refreshRecord();  // give up the new record; the table is as it was
    return 0;
  }
  return 1;
}

int CCgPointDB::RecUpdate(CgPoint* point) {
  RecAssign(point);
  return DBFlush();
}

int CCgPointDB::RecWrite(CgPoint* point) {
  if (!m_data.isValid()) return 0;
  RecAssign(point);
  if (m_data.flushRecord() != 0) {
    m_data.refreshRecord();
    return 0;
  }
  return 1;
}

int CCgPointDB::RecDel() {
  m_browseRow = -1;
  if (!m_data.isValid() || m_data.lockAll() != 0) return 0;
  m_data.deleteRec();
  return m_data.deleted() ? 1 : 0;
}

int CCgPointDB::RecUnDel() {
  m_data.recall();
  return m_data.deleted() ? 0 : 1;
}

int CCgPointDB::RecCount() {
  m_browseRow = -1;
  // The order's own count instead of a walk that reads every record; the table is left past
  // its last record as the walk would leave it.
  if (m_data.top() != 0 || m_data.eof()) return 0;
  const long count = m_data.orderCount();
  if (count < 0) return 0;
  m_data.bottom();
  m_data.skip(1);
  return static_cast<int>(count);
}

int CCgPointDB::RecFind(CString name) {
  m_browseRow = -1;
  CString padded = CreatePaddedName(name);
  // A longer name cannot be in the table: the field would have cut it.
  if (padded.GetLength() > kNameWidth || !m_data.isValid()) return 0;
  std::string key = tw::WideToAnsi(padded.str());
  return m_data.seek(key.c_str(), static_cast<int>(key.size())) == r4success ? 1 : 0;
}

long CCgPointDB::RecVisitNames(CString from, CString to, const std::function<bool()>& visit) {
  m_browseRow = -1;
  if (!m_data.isValid() || !m_fields[fNAME].isValid()) return 0;
  const std::size_t width = m_fields[fNAME].len();
  const std::string lo = tw::WideToAnsi(CreatePaddedName(from).str());
  // One name: the record of that key alone, without a step to the one after it.
  if (from == to && lo.size() == width)
    return m_data.seek(lo.c_str(), static_cast<int>(width)) == r4success ? (visit(), 1) : 0;
  std::string hi = tw::WideToAnsi(CreatePaddedName(to).str());
  hi.resize(width, ' ');
  long visited = 0;
  for (int rc = m_data.seek(lo.c_str(), static_cast<int>(std::min(lo.size(), width)));
       (rc == r4success || rc == r4after) && !m_data.eof(); rc = m_data.skip(1)) {
    if (std::memcmp(m_fields[fNAME].ptr(), hi.data(), width) > 0) break;
    ++visited;
    if (!visit()) break;
  }
  return visited;
}

int CCgPointDB::RecFirst() {
  m_browseRow = -1;
  return m_data.top() == 0 && !m_data.eof() ? 1 : 0;
}

int CCgPointDB::RecLast() {
  m_browseRow = -1;
  return m_data.bottom() == 0 && !m_data.eof() ? 1 : 0;
}

int CCgPointDB::RecNext() {
  m_browseRow = -1;
  return m_data.skip(1) == 0 && !m_data.eof() ? 1 : 0;
}

int CCgPointDB::RecPrev() {
  m_browseRow = -1;
  return m_data.skip(-1) == 0 ? 1 : 0;
}

int CCgPointDB::RecGoto(long recNo) {
  m_browseRow = -1;
  if (recNo == 0) return 0;
  return m_data.go(recNo) == 0 ? 1 : 0;
}

int CCgPointDB::RecGotoTag(long n) {
  m_browseRow = -1;
  int rc = m_data.top();
  if (n < 1) {
    while (rc == 0) rc = m_data.skip(1);
    return 0;
  }
  for (long i = 1; rc == 0 && i < n; ++i) rc = m_data.skip(1);
  return rc == 0 && !m_data.eof() ? 1 : 0;
}

long CCgPointDB::RecNum() { return m_data.recNo(); }

CString CCgPointDB::CreatePaddedName(CString name) {
  if (name.GetLength() >= kNameWidth) return name;
  return CString(L' ', kNameWidth - name.GetLength()) + name;
}

int CCgPointDB::RelateCreate() {
  if (!m_data.isValid() || m_relate.init(m_data) != 0) return 0;
  m_relate.skipEnable(1);
  m_browseRow = m_relate.top() == 0 ? 1 : -1;
  return 1;
}

void CCgPointDB::RelateClose() {}

int CCgPointDB::RelateFirst() {
  if (m_relate.top() != 0) {
    m_browseRow = -1;
    return 0;
  }
  m_browseRow = 1;
  return 1;
}

int CCgPointDB::RelateGoto(long row) {
  if (!m_relate.isValid() || row < 1) return 0;
  if (m_browseRow == -1 && !RelateFirst()) return 0;
  if (m_relate.skip(row - m_browseRow) != 0) {
    // Off the rows: start again from the first row next time.
    m_browseRow = -1;
    return 0;
  }
  m_browseRow = row;
  return 1;
}

int CCgPointDB::RelateFieldCount() {
  int count = 0;
  Relate4iterator it(m_relate);
  for (bool more = it.isValid(); more; more = it.next()) count += it.data().numFields();
  return count;
}

CString CCgPointDB::RelateFieldName(int n, CString* alias) {
  Relate4iterator it(m_relate);
  for (bool more = it.isValid(); more && n >= 1; more = it.next()) {
    Data4 data = it.data();
    if (n <= data.numFields()) {
      Field4 field(data, n);
      if (alias) DBUtils::ConvertString(data.alias(), alias);
      CString name;
      DBUtils::ConvertString(field.name(), &name);
      return name;
    }
    n -= data.numFields();
  }
  if (alias) alias->Empty();
  return CString();
}

CString CCgPointDB::RelateFieldData(int n) {
  Relate4iterator it(m_relate);
  for (bool more = it.isValid(); more && n >= 1; more = it.next()) {
    Data4 data = it.data();
    if (n <= data.numFields()) {
      Field4 field(data, n);
      CString text = DBUtils::GetString(&field);
      text.Trim();
      return text;
    }
    n -= data.numFields();
  }
  return CString();
}

long CCgPointDB::RelateRowOfCurrent() {
  if (!m_relate.isValid()) return 0;
  const long row = m_relate.rowOfCurrent();
  return row > 0 ? row : 0;
}

int CCgPointDB::RelateSort(int n) {
  if (!m_relate.isValid() || n == 0) return 0;
  if (n == 1) {
    m_relate.querySet(nullptr);
    m_relate.sortSet(nullptr);
  } else {
    CString alias;
    CString name = RelateFieldName(std::abs(n), &alias);
    if (name.IsEmpty()) return 0;
    CString expr = CString(n > 0 ? L"ASCEND(" : L"DESCEND(") + alias + L"->" + name + L")";
    m_relate.querySet(nullptr);
    if (m_relate.sortSet(tw::WideToAnsi(expr.str()).c_str()) != 0) return 0;
  }
  int rc = m_relate.top();
  // The rows start again from the first, so row numbers count from there.
  m_browseRow = rc == 0 ? 1 : -1;
  return rc >= 0 ? 1 : 0;
}
