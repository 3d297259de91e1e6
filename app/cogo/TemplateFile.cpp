/*
 * Holds a set of template points and figures, reads and writes it as comma-separated text, and
 * places it in the job. A point item pairs a template point with a placed one: Place computes the
 * placed points from the originals, a reference point and an angle, Draw shows them, and
 * CreateInJob stores them under new names and rebuilds the figures. Figure nodes are tied to
 * points by name, so a file must give its points ahead of the figures using them. Place has to run
 * before CreateInJob for the turned positions to be stored.
 */
#include "app/cogo/TemplateFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "app/cogo/PatternFile.h"
#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/mapview/FigureTools.h"
#include "app/mapview/MapToolsProgram.h"
#include "app/mapview/NDCModel.h"
#include "app/rawdata/Figures.h"
#include "app/shell/SurveyUtility.h"
#include "platform/graphics/db/HC.h"
#include "platform/system/Files.h"
#include "tools/calc/DCalc.h"

namespace {
constexpr double kNull = -99999999.0;

// Returns a new point that the caller must take over; the owner is cleared so that it does not
// refer back to the source of the record.
CgPoint* CopyPoint(const PNT& record) {
  PNT copy = record;
  copy.owner = nullptr;
  auto* p = new CgPointLQ();
  p->Init(&copy, 1);
  return p;
}

// A null point gives the record just as crds_initPnt leaves it.
PNT PntOf(CgPoint* p) {
  PNT r;
  crds_initPnt(&r);
  if (p) p->getPnt(&r);
  return r;
}

const char* KindWord(const segment_pnt* node) {
  switch (node->type) {
    case 3: return "Arc-Pnt";
    case 6: return "Spline";
    case 1:
    case 2: {
      // An arc about the node's point needs the nodes on both sides; without them it is a line.
      if (!node->prev || !node->next) return "Tangent";
      // The node is the arc's centre, with start and end in its neighbours. Type 2 is the long
      // arc, and that flag is needed to tell the turning sense from three points.
      const int ccw = CFigures::ArcDirection(&node->prev->pnt, &node->pnt, &node->next->pnt, node->type == 2 ? 1 : 0);
      return ccw == 1 ? "Arc-CCW" : "Arc-CW";
    }
    default: return "Tangent";
  }
}

// Whether the arc from s about c to e in the turning sense spans more than 180 degrees.
bool LongArc(const PNT& s, const PNT& c, const PNT& e, bool counterClockwise) {
  const double a1 = azm(&c, &s), a2 = azm(&c, &e);
  // With the start at azimuth 0 and the end at 90, the clockwise sweep is 90 and the arc short;
  // counter-clockwise it is -90, raised to 270, and the arc long.
  double sweep = counterClockwise ? a1 - a2 : a2 - a1;
  if (sweep < 0) sweep += 360.0;
  // At a half circle neither way round is longer, so the turning sense decides: counter-clockwise
  // counts as long and clockwise as short, which keeps the two apart in the node type.
  if (std::fabs(sweep - 180.0) <= 1e-7) return counterClockwise;
  return sweep > 180.0;
}

std::string Narrow(const CString& text) {
  char buffer[300];
  CSurveyUtility::WideToAnsi(text, buffer);
  return buffer;
}
}  // namespace

CTemplateFile::CTemplateFile(int ownsItems) : m_bOwnsItems(ownsItems) {}

CTemplateFile::~CTemplateFile() { Clear(); }

void CTemplateFile::Clear() {
  for (TemplateSelect* item : m_items) {
    // Points and figures are deleted only by a list that owns them; the item records themselves
    // are always the list's own.
    if (m_bOwnsItems) {
      if (item->itemKind == 0) {
        delete item->templatePoint;
        delete item->placedPoint;
      } else if (item->figureRecord) {
        tw::mapview::GetFigureTools().DeleteFigure(item->figureRecord, 0);
      }
    }
    delete item;
  }
  m_items.clear();
  // The set holds bare addresses, so it must be emptied with the list, or a new object at an old
  // address would be taken for a duplicate.
  m_itemSet.clear();
}

void CTemplateFile::AddPoint(CgPoint* point, CgPoint* placed, int isBase) {
  // Duplicates are told by address and not by name. A rejected point is not taken over, so it
  // stays with the caller.
  if (!point || ContainsPoint(point)) return;
  auto* item = new TemplateSelect;
  item->templatePoint = point;
  item->placedPoint = placed;
  item->isBase = isBase;
  m_items.push_back(item);
  m_itemSet.insert(point);
}

void CTemplateFile::AddFigure(figure_rec* figure) {
  if (!figure || ContainsFigure(figure)) return;
  auto* item = new TemplateSelect;
  item->itemKind = 1;
  item->figureRecord = figure;
  m_items.push_back(item);
  m_itemSet.insert(figure);
}

bool CTemplateFile::ContainsPoint(const CgPoint* point) const { return m_itemSet.count(point) != 0; }

bool CTemplateFile::ContainsFigure(const figure_rec* figure) const { return m_itemSet.count(figure) != 0; }

// The key is the one InsertPointMarkers stored, so the template must have been drawn. A key that
// matches no point leaves the template without a base, and Place then does nothing.
void CTemplateFile::SetBasePoint(long key) {
  for (TemplateSelect* item : m_items)
    if (item->itemKind == 0) item->isBase = item->markerKey == key ? 1 : 0;
}

bool CTemplateFile::GetBasePoint(double* n, double* e, double* z) const {
  for (const TemplateSelect* item : m_items) {
    if (item->itemKind != 0 || !item->isBase) continue;
    // Each output may be null when the caller has no use for it.
    if (n) *n = item->templatePoint->getNorthing();
    if (e) *e = item->templatePoint->getEasting();
    if (z) *z = item->templatePoint->getElevation();
    return true;
  }
  return false;
}

CgPoint* CTemplateFile::FindPlaced(const CString& name) const {
  // The search goes by the template point's name, which stays the same when CreateInJob renames
  // the placed point. The first of several equal names wins.
  for (const TemplateSelect* item : m_items)
    if (item->itemKind == 0 && item->templatePoint->getName() == name) return item->placedPoint;
  return nullptr;
}

bool CTemplateFile::GetPlacedPnt(PNT* record) const {
  if (!record) return false;
  for (const TemplateSelect* item : m_items) {
    // The base point is passed over on purpose, so that CreateInJob puts the reference point in
    // its stead.
    if (item->itemKind != 0 || item->isBase || item->templatePoint->getName() != record->name) continue;
    // The name in the record is the search key, so the record may be reset only after the match.
    // On success it carries the placed point's own name.
    crds_initPnt(record);
    item->placedPoint->getPnt(record);
    return true;
  }
  return false;
}

void CTemplateFile::Place(CgPoint* reference, double angle) {
  double n0 = 0, e0 = 0, z0 = 0;
  if (!reference || !GetBasePoint(&n0, &e0, &z0)) return;
  const double a = angle * std::acos(-1.0) / 180.0;
  // The shift is taken from the template's base point and not from placed points, so placing again
  // with another angle starts afresh and does not add up.
  const double dNr = reference->getNorthing() - n0, dEr = reference->getEasting() - e0;
  const double refZ = reference->getElevation();
  // Without an elevation at both ends the height difference is unknown: the placed points
  // get none rather than a value computed from the null mark.
  const bool heights = defined(refZ) && defined(z0);
  for (TemplateSelect* item : m_items) {
    if (item->itemKind != 0 || !item->placedPoint) continue;
    CgPoint* t = item->templatePoint;
    const double dN = t->getNorthing() - n0, dE = t->getEasting() - e0, z = t->getElevation();
    // With the base at 0,0, the reference at north 100, east 200 and a point 10 north of the base,
    // an angle of 90 gives north 100, east 210: the turn is clockwise.
    item->placedPoint->setNorthing(n0 + dNr + dN * std::cos(a) - dE * std::sin(a));
    item->placedPoint->setEasting(e0 + dEr + dN * std::sin(a) + dE * std::cos(a));
    // A template point at 12 over a base at 10, placed at a reference of 105, gets 107.
    item->placedPoint->setElevation(heights && defined(z) ? z + refZ - z0 : kNull);
  }
  for (TemplateSelect* item : m_items) {
    if (item->itemKind != 1 || !item->figureRecord) continue;
    for (segment_pnt* node = item->figureRecord->first; node; node = node->next)
      if (CgPoint* placed = FindPlaced(node->pnt.name)) {
        // getPnt overwrites the whole record, so the name is saved and put back. Nodes find their
        // points by it, and a later Place or CreateInJob would lose the link.
        const CString name = node->pnt.name;
        placed->getPnt(&node->pnt);
        crds_copyText(node->pnt.name, name, 33);
      }
  }
}

int CTemplateFile::CreateInJob(CgPoint* reference) {
  CSvPnts* access = tw::jobdata::CurrentPointAccess();
  if (!access) return 0;
  tw::jobdata::SurveySeam& survey = *tw::jobdata::GetSeams().survey;
  int stored = 0;
  for (TemplateSelect* item : m_items) {
    // The base point is not stored, because the reference point already stands there in the job.
    if (item->itemKind != 0 || item->isBase || !item->placedPoint) continue;
    PNT p = PntOf(item->placedPoint);
    p.owner = nullptr;
    crds_copyText(p.name, survey.GetNextPointId().GetString(), 33);
    // A refused point is left out of the count and keeps its former name, and its name is not
    // passed to SetNextPointId.
    if (access->StorePoint(&p, 1, 1, crds_roleEntered(), 0, 0, 0, 0, 1) != 1) continue;
    survey.SetNextPointId(p.name);
    // The figures are built in the second loop, after the renaming here, so that their nodes pick
    // up the job names.
    item->placedPoint->setName(p.name);
    ++stored;
  }
  const PNT ref = PntOf(reference);
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  for (TemplateSelect* item : m_items) {
    if (item->itemKind != 1 || !item->figureRecord) continue;
    // Null makes the first node start a new figure; each later call hands in the figure returned
    // by the one before.
    figure_rec* made = nullptr;
    for (segment_pnt* node = item->figureRecord->first; node; node = node->next) {
      PNT p = node->pnt;
      // The node takes the placed point's new job name; the base point is the reference point.
      if (!GetPlacedPnt(&p)) {
        if (!reference) continue;
        p = ref;
      }
      p.owner = nullptr;
      made = figures.AddPoint(&p, tw::mapview::LineCommandFor(node->type), nullptr, made, node->type == 2 ? 1 : 0);
    }
  }
  figures.DrawAll();
  return stored;
}

namespace {

// The points' markers, all in one styled segment under the sketch (a segment per marker costs
// more than the markers themselves on a large template): the look and pick of a sketch marker.
void InsertPointMarkers(NDCModel& model, long segment, int colour, const std::vector<TemplateSelect*>& items) {
  if (!segment) return;
  // Three segments are opened and three closed below. The two must stay in step, or later drawing
  // would land in the wrong segment.
  HC_Open_Segment_By_Key(segment);
  HC_Open_Segment("");
  HC_Set_Marker_Symbol("(*)");
  HC_Open_Segment("");
  HC_Set_Marker_Size(3);
  HC_Set_Color_By_Index("geometry", colour);
  for (TemplateSelect* item : items) {
    PNT p = PntOf(item->placedPoint);
    // A point without a plan position gets no marker, and its key stays at the 0 that Draw set.
    if (!defined(p.E) || !defined(p.N)) continue;
    if (!defined(p.Z)) p.Z = 0.0;
    // The conversion must come before the insertion; it works on a copy, so the placed point keeps
    // its job coordinates.
    model.ToLocalPnt(&p);
    item->markerKey = static_cast<long>(HC_KInsert_Marker(p.E, p.N, p.Z));
  }
  HC_Set_Callback("draw dc marker = sketch_marker");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}

}  // namespace

void CTemplateFile::Draw(long segment) {
  NDCModel* model = tw::mapview::ToolsModel();
  if (!model) return;
  const int colour = m_bOwnsItems ? 3 : 1;
  std::vector<TemplateSelect*> points;
  for (TemplateSelect* item : m_items) {
    if (item->itemKind == 0 && item->placedPoint) {
      // An old key is dropped before drawing, so a marker from an earlier drawing is no longer
      // matched to this point.
      item->markerKey = 0;
      points.push_back(item);
    } else if (item->itemKind == 1 && item->figureRecord) {
      const HC_KEY sub = model->OpenStyledSubsegment(segment, colour, "----", 1);
      tw::mapview::GetFigureTools().DrawFigure(item->figureRecord, static_cast<long>(sub), 0);
    }
  }
  InsertPointMarkers(*model, segment, colour, points);
}

// A comma would split the field and a control character such as a line end could break the line.
// Text wholly in braces is refused because GetField strips them: "{A}" would come back as "A".
bool CTemplateFile::IsWritableText(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == L',' || std::iswcntrl(static_cast<wint_t>(text[i]))) return false;
  const int n = text.GetLength();
  return !(n >= 2 && text[0] == L'{' && text[n - 1] == L'}');
}

bool CTemplateFile::Write(const CString& path) {
  m_strBadName.Empty();
  // A job point reads its name and code from the points table: once each.
  std::vector<std::pair<CString, CString>> texts;
  texts.reserve(m_items.size());
  for (const TemplateSelect* item : m_items)
    if (item->itemKind == 0) texts.emplace_back(item->templatePoint->getName(), item->templatePoint->getCode());
  // Everything written must read back: a name or code that would not is refused first.
  size_t next = 0;
  for (const TemplateSelect* item : m_items) {
    if (item->itemKind == 0) {
      // The texts were gathered in the order of the list, so this index must move on once for each
      // point item and for nothing else; the writing loop below counts the same way.
      const auto& [name, code] = texts[next++];
      if (!IsWritableText(name) || !IsWritableText(code)) m_strBadName = name;
    } else if (item->figureRecord) {
      for (const segment_pnt* node = item->figureRecord->first; node; node = node->next)
        if (!IsWritableText(node->pnt.name)) m_strBadName = node->pnt.name;
    }
    // The check ends before the file is opened, so a refused template leaves an existing file
    // untouched.
    if (!m_strBadName.IsEmpty()) return false;
  }
  if (path.IsEmpty()) return false;
  // In the Microsoft C library the "c" makes fflush commit the data to disk, so the flush at the
  // end also reports errors met there.
  std::FILE* f = _wfopen(path.GetString(), L"wc");
  if (!f) return false;
  // After the first failure the remaining writes are skipped, and the result is carried down to
  // the close.
  bool ok = std::fputs("Points_Start\r\n", f) >= 0;
  next = 0;
  for (const TemplateSelect* item : m_items) {
    if (item->itemKind != 0) continue;
    CgPoint* p = item->templatePoint;
    const auto& [name, code] = texts[next++];
    ok = ok && std::fprintf(f, "  Point,%s,%.4f,%.4f,%.4f,%s\r\n", Narrow(name).c_str(), p->getNorthing(),
                            p->getEasting(), p->getElevation(), Narrow(code).c_str()) > 0;
  }
  ok = ok && std::fputs("Points_End\r\n\r\nFigures_Start\r\n", f) >= 0;
  for (const TemplateSelect* item : m_items) {
    if (item->itemKind != 1 || !item->figureRecord) continue;
    ok = ok && std::fputs("  Figure_Start\r\n", f) >= 0;
    for (const segment_pnt* node = item->figureRecord->first; node; node = node->next)
      ok = ok && std::fprintf(f, "    Node,%s,%s\r\n", Narrow(node->pnt.name).c_str(), KindWord(node)) > 0;
    ok = ok && std::fputs("  Figure_End\r\n", f) >= 0;
  }
  ok = ok && std::fputs("Figures_End\r\n\r\n", f) >= 0;
  // The flush, and the close after it, stand ahead of "&& ok" so that they run even after a failed
  // write.
  ok = std::fflush(f) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

// Fields count from 0. In "Point,A,,5" field 1 is "A" and field 3 is "5", while the empty field 2
// and the absent field 4 both return false. A field of "{}" returns true with an empty text.
bool CTemplateFile::GetField(const CString& line, int n, CString& out) {
  out.Empty();
  if (line.IsEmpty() || n < 0) return false;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const int comma = line.Find(L',', start);
    if (comma < 0) return false;
    start = comma + 1;
  }
  int end = line.Find(L',', start);
  if (end < 0) end = line.GetLength();
  if (end == start) return false;
  out = line.Mid(start, end - start);
  if (out.GetLength() >= 2 && out[0] == L'{' && out[out.GetLength() - 1] == L'}') out = out.Mid(1, out.GetLength() - 2);
  return true;
}

// The output is left alone when this returns false. "12.5" gives 12.5 and "abc" gives 0.0, but
// "nan" and "0x10" are refused.
bool CTemplateFile::GetFieldDouble(const CString& line, int n, double* out) {
  CString field;
  if (!out || !GetField(line, n, field)) return false;
  const std::string text = Narrow(field);
  const char* p = text.c_str();
  double v = 0.0;
  if (cogo_readDecimal(p, v)) {
    // "0x10" starts with a decimal 0: a hexadecimal number is no number here.
    if (*p == 'x' || *p == 'X') return false;
    *out = v;
    return true;
  }
  // Text the C library would still read ("nan", "inf", hexadecimal) is no number: the line
  // goes. Any other text reads as 0.0.
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  if (end != text.c_str()) return false;
  *out = 0.0;
  return true;
}

bool CTemplateFile::Read(const CString& path) {
  // The old content goes first, so the list is empty even when the file cannot be opened.
  Clear();
  if (path.IsEmpty()) return false;
  std::FILE* f = _wfopen(path.GetString(), L"r");
  if (!f) return false;
  tw::mapview::FigureTools& figures = tw::mapview::GetFigureTools();
  bool inPoints = false, inFigures = false, firstPoint = true;
  figure_rec* block = nullptr;
  segment_pnt* last = nullptr;
  segment_pnt* pendingArc = nullptr;
  bool pendingCcw = false;
  short lastKind = 0;
  // A block belongs to no item until Figure_End, so one that is abandoned has to be deleted here.
  auto dropBlock = [&]() {
    if (block) figures.DeleteFigure(block, 0);
    block = nullptr, last = nullptr, pendingArc = nullptr;
  };
  auto take = [&](const std::string& bytes) {
    CString line = CSurveyUtility::AnsiToCString(bytes.c_str());
    line.Remove(L'\n');
    line.Remove(L'\r');
    CString keyword;
    if (!GetField(line, 0, keyword)) return;
    // Write indents its inner lines, and the blanks would otherwise become part of the keyword.
    keyword.TrimLeft(L' ');
    if (!keyword.CompareNoCase(L"Points_Start")) inPoints = true;
    else if (!keyword.CompareNoCase(L"Points_End")) inPoints = false;
    else if (!keyword.CompareNoCase(L"Figures_Start")) inFigures = true;
    else if (!keyword.CompareNoCase(L"Figures_End")) inFigures = false;
    else if (!keyword.CompareNoCase(L"Figure_Start")) {
      // A new start without a Figure_End before it discards the unfinished figure.
      dropBlock();
      block = figures.NewFigureRecord();
    } else if (!keyword.CompareNoCase(L"Figure_End")) {
      if (!block) return;
      // An arc left open at the end has no end point: the node stays a line.
      if (pendingArc) pendingArc->type = 0;
      AddFigure(block);
      // The list now holds the figure, and clearing the pointer keeps dropBlock from deleting it.
      block = nullptr, last = nullptr, pendingArc = nullptr;
    } else if (!keyword.CompareNoCase(L"Point")) {
      if (!inPoints) return;
      CString name, code;
      PNT p;
      crds_initPnt(&p);
      // Northing comes before easting, as Write puts them. A line lacking the name or one of the
      // three numbers is skipped; the code is optional.
      if (!GetField(line, 1, name) || !GetFieldDouble(line, 2, &p.N) || !GetFieldDouble(line, 3, &p.E) ||
          !GetFieldDouble(line, 4, &p.Z))
        return;
      crds_copyText(p.name, name, 33);
      if (GetField(line, 5, code)) crds_copyText(p.code, code, 66);
      CgPoint* point = CopyPoint(p);
      // Two separate copies are made so that Place can move one and leave the other. The file
      // carries no base mark, so the first point accepted becomes the base.
      AddPoint(point, CopyPoint(p), firstPoint ? 1 : 0);
      firstPoint = false;
    } else if (!keyword.CompareNoCase(L"Node")) {
      CString name, word;
      if (!inFigures || !block || !GetField(line, 1, name) || !GetField(line, 2, word)) return;
      CgPoint* placed = FindPlaced(name);
      // A node naming a point not read so far is left out, and the figure goes on with the next
      // one.
      if (!placed) return;
      PNT p = PntOf(placed);
      crds_copyText(p.name, name, 33);
      // Whether an arc is long depends on its end, which is known only now that the following node
      // has arrived. An arc without a node before it has no start and becomes a line.
      if (pendingArc) {
        if (pendingArc->prev && LongArc(pendingArc->prev->pnt, pendingArc->pnt, p, pendingCcw)) pendingArc->type = 2;
        else if (!pendingArc->prev) pendingArc->type = 0;
        pendingArc = nullptr;
      }
      // An unknown word takes the kind of the node before it, even across figures, since lastKind
      // is not reset at Figure_Start.
      short kind = lastKind;
      if (!word.CompareNoCase(L"Tangent")) kind = 0;
      else if (!word.CompareNoCase(L"Spline")) kind = 6;
      else if (!word.CompareNoCase(L"Arc-Pnt")) kind = 3;
      else if (!word.CompareNoCase(L"Arc-CW") || !word.CompareNoCase(L"Arc-CCW")) kind = 1;
      lastKind = kind;
      segment_pnt* node = segment_pnt_new();
      node->pnt = p;
      node->pnt.owner = nullptr;
      node->type = kind;
      node->owner = block;
      // Nodes are linked both ways, because the arc tests need the one before as well as the one
      // after.
      if (last) last->next = node, node->prev = last;
      else block->first = node;
      last = node;
      ++block->nodeCount;
      if (kind == 1) pendingArc = node, pendingCcw = !word.CompareNoCase(L"Arc-CCW");
    }
  };
  std::string line;
  int ch;
  while ((ch = std::fgetc(f)) != EOF) {
    // A long line is cut into pieces of 299 bytes, each handled as a line of its own: 700 bytes
    // come as 299, 299 and 102.
    if (ch == '\n' || line.size() >= 299) {
      take(line);
      line.clear();
      if (ch == '\n') continue;
    }
    line += static_cast<char>(ch);
  }
  // The last line may lack its line end and is still taken.
  if (!line.empty()) take(line);
  // A figure still open at the end of the file is dropped.
  dropBlock();
  std::fclose(f);
  // True means that the file could be opened; skipped lines are not reported.
  return true;
}
