// The work area the map tools draw into: highlighted points with symbols in fourteen marker
// sets, construction lines and arcs in numbered groups, one sketch segment per tool, sketch
// markers with a contrast ring, styled lines, circles and arcs with direction arrows, patterned
// lines and symbol images.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/jobdata/CgPointLQ.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCModel.h"
#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/StaCalc.h"
#include "tools/model/PointType.h"

namespace {

namespace host = tw::mapview::host;

// Turns the integer answer of defined() into a bool. The drawing code below uses it to tell a
// missing coordinate from a real one.
bool Defined(double v) { return defined(v) != 0; }

// Gives the full path of a segment, to which callers append names such as "/workarea/markers". The
// buffer starts out empty, so the result is an empty string if the kit writes nothing into it.
std::string PathOf(HC_KEY key) {
  char path[1024] = "";
  HC_Show_Segment(key, path);
  return path;
}

// Keeps characters below 256 as one byte and turns the rest into '?', so U+03A9 (937) comes out as
// '?'. Null gives an empty string.
std::string Narrow(const wchar_t* w) {
  std::string out;
  for (const wchar_t* c = w; c && *c; ++c) out += static_cast<char>(*c < 256 ? *c : '?');
  return out;
}

// Replaces an undefined elevation with 0 so that a point without height can still be drawn.
// Easting and northing pass through untested, and p must not be null.
PNT Copy(const PNT* p) {
  PNT c = *p;
  if (!Defined(c.Z)) c.Z = 0.0;
  return c;
}

// A null point gives the record just as crds_initPnt leaves it, so callers that must tell a
// missing point apart test for null first.
PNT PntOf(CgPointLQ* p) {
  PNT r;
  crds_initPnt(&r);
  if (p) p->getPnt(&r);
  return r;
}

// The remembered symbol and image of each of the fourteen marker sets, for the whole run.
struct MarkerSetCache {
  // Guards the arrays below, which belong together by index: an entry's pixels, width and height
  // are valid while its loaded flag is true.
  std::mutex lock;
  // Starts at 0, a number a caller may also ask for. The first use with symbol 0 therefore sees no
  // change of symbol, but still loads the image because loaded is false.
  int symbol[14] = {};
  bool loaded[14] = {};
  std::vector<unsigned char> pixels[14];
  int width[14] = {}, height[14] = {};
};
// One cache serves the whole process and is built on the first call; the language makes that first
// construction thread-safe.
MarkerSetCache& SetCache() {
  static MarkerSetCache c;
  return c;
}

// Type 1 is dashed and type 2 dotted; other types are solid. Type 8 is solid too but has weight 2
// instead of 1.
void LinePatternOf(int type, const char** pattern, double* weight) {
  *pattern = type == 1 ? "- -" : type == 2 ? "...." : "----";
  *weight = type == 8 ? 2.0 : 1.0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Highlighted points

void NDCModel::DrawWorkareaPoint(const PNT* p, int symbol, int set, int showName, const wchar_t* title, int shift) {
  // Adds one mark below workarea/markers/<set>/<symbol>, for example workarea/markers/3/57. Marks
  // pile up there until ClearWorkareaMarkers empties the set. The range 0 to 13 matches the cache
  // arrays, which are indexed by set without a further test.
  if (!p || set < 0 || set > 13 || !sceneKey_) return;
  std::vector<unsigned char> pixels;
  int w = 0, h = 0;
  {
    MarkerSetCache& c = SetCache();
    std::lock_guard<std::mutex> g(c.lock);
    // A set remembers a single symbol. Asking for another one drops the old image, so switching
    // back to the first symbol later loads it again.
    if (c.symbol[set] != symbol) {
      c.pixels[set].clear();
      c.loaded[set] = false;
      c.symbol[set] = symbol;
    }
    // A failed load leaves the flag false, so the next call for this set tries again.
    if (!c.loaded[set]) c.loaded[set] = LoadSymbolImage(symbol, &c.pixels[set], &c.width[set], &c.height[set]);
    // Leaves before a segment is opened, so the opens and closes below stay balanced.
    if (!c.loaded[set]) return;
    // The pixels are copied while the lock is held, because another call may replace the set's
    // image once it is released. The drawing below works on the copy and does not hold the lock.
    pixels = c.pixels[set];
    w = c.width[set], h = c.height[set];
  }
  char name[16];
  HC_Open_Segment_By_Key(sceneKey_);
  HC_Open_Segment("workarea");
  HC_Open_Segment("markers");
  std::snprintf(name, sizeof name, "%d", set);
  HC_Open_Segment(name);
  // Set on the set's segment, so the marks beneath it inherit it and cannot be picked in place of
  // the job's own geometry.
  HC_Set_Selectability("everything=off");
  std::snprintf(name, sizeof name, "%d", symbol);
  HC_Open_Segment(name);
  InsertSymbolImage(p, pixels.data(), w, h, shift);
  double t[3] = {p->E, p->N, Defined(p->Z) ? p->Z : 0.0};
  ToLocal(t);
  if (showName == 1) {
    // The leading blanks push the name to the right, clear of the symbol inserted at the same
    // point.
    const std::string label = "    " + Narrow(p->name);
    HC_Insert_Text(t[0], t[1], t[2], label.c_str());
  }
  if (title) {
    HC_Set_Visibility("text=on");
    // The title has a segment of its own so that its alignment does not also apply to the name
    // text inserted above.
    HC_Open_Segment("title");
    HC_Set_Text_Alignment("<^");
    const std::string text = "  " + Narrow(title);
    HC_Insert_Text(t[0], t[1], t[2], text.c_str());
    HC_Close_Segment();
  }
  HC_Close_Segment();
  // The symbol's segment is closed by now, so "." means the set: the set drawn last comes to the
  // front of the other sets. The four closes that follow match the set, markers, workarea and the
  // scene.
  HC_Bring_To_Front(".");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}

// Builds a point record from the object and hands it to DrawWorkareaPoint. An undefined elevation
// leaves the Z that crds_initPnt put there.
void NDCModel::DrawWorkareaPointType(PointType* p, int symbol, int set, int showName, const wchar_t* title, int shift) {
  if (!p) return;
  PNT r;
  crds_initPnt(&r);
  r.E = p->getEasting();
  r.N = p->getNorthing();
  const double z = p->getElevation();
  r.Z = Defined(z) ? z : r.Z;
  const CString n = p->getName();
  // wcsncpy writes no terminator when the name has 32 or more characters, so the next line sets
  // it. A name of 40 characters is cut to its first 32.
  std::wcsncpy(r.name, n.GetString(), 32);
  r.name[32] = 0;
  DrawWorkareaPoint(&r, symbol, set, showName, title, shift);
}

// A negative set clears the marks of the whole markers segment, 0 to 13 clears that one set, and a
// higher number does nothing. The remembered images stay in the cache.
void NDCModel::ClearWorkareaMarkers(int set) {
  if (!sceneKey_) return;
  const std::string markers = PathOf(sceneKey_) + "/workarea/markers";
  if (set < 0) {
    dp_flush_contents(markers.c_str(), "everything");
  } else if (set <= 13) {
    dp_flush_contents((markers + "/" + std::to_string(set)).c_str(), "everything");
  }
}

// ---------------------------------------------------------------------------------------------
// Construction lines

HC_KEY NDCModel::DrawConstructionLine(const PNT* a, const PNT* b, int colour, int lineType, int group) {
  // Returns the line's own key, or 0 when the scene or a point is missing. Group 0 draws straight
  // into constructionlines; another number uses a subsegment of that name, which is what lets
  // ClearConstructionLines remove it alone.
  if (!sceneKey_) return 0;
  HC_Open_Segment_By_Key(sceneKey_);
  HC_Open_Segment("workarea");
  HC_Open_Segment("constructionlines");
  HC_KEY key = 0;
  if (a && b) {
    if (group != 0) HC_Open_Segment(std::to_string(group).c_str());
    const char* pattern;
    double weight;
    LinePatternOf(lineType, &pattern, &weight);
    // Pattern, weight and colour are attributes of the open segment, not of the line. A later line
    // in the same group with another colour therefore recolours the earlier ones; lines that must
    // differ need different groups.
    HC_Set_Line_Pattern(pattern);
    HC_Set_Line_Weight(weight);
    HC_Set_Color_By_Index("geometry", colour);
    key = InsertLinePnts(a, b, 1);
    if (group != 0) HC_Close_Segment();
  }
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

namespace {

// Opens the group of a construction arc and sets its style; the caller closes one segment
// more when the group is not 0.
void OpenArcGroup(int group, int colour, int lineType) {
  if (group != 0) HC_Open_Segment(std::to_string(group).c_str());
  const char* pattern;
  double weight;
  LinePatternOf(lineType, &pattern, &weight);
  HC_Set_Line_Pattern(pattern);
  // The weight is written just for type 8; with other types the segment keeps the weight it has or
  // inherits.
  if (lineType == 8) HC_Set_Line_Weight(2.0);
  HC_Set_Color_By_Index("geometry", colour);
}

}  // namespace

// The arc is inserted through three points, so the centre and longArc serve to work out a point
// halfway along it. Missing points draw nothing, and the segments are closed again either way.
void NDCModel::DrawConstructionArc(const PNT* start, const PNT* centre, const PNT* end, int longArc, int colour,
                                   int lineType, int group) {
  if (!sceneKey_) return;
  HC_Open_Segment_By_Key(sceneKey_);
  HC_Open_Segment("workarea");
  HC_Open_Segment("constructionlines");
  HC_Bring_To_Front(".");
  if (start && end && centre) {
    OpenArcGroup(group, colour, lineType);
    // The stacalc calls take no handle: the two reads below refer to the curve set up here, so
    // nothing else may set up stacalc in between.
    stacalc_initWithPnts(1, longArc, 0.0, start, nullptr, centre, nullptr, end);
    PNT mid;
    crds_initPnt(&mid);
    // Stations start at 0.0, so half the end station is the middle of the arc: an end station of
    // 120 gives the point at 60, with offset 0.
    stacalc_xy(stacalc_endStation() / 2.0, 0.0, &mid);
    // The middle takes the mean of the end elevations, so 10 and 14 give 12.
    mid.Z = (start->Z + end->Z) / 2.0;
    InsertArcPnts(start, &mid, end);
    if (group != 0) HC_Close_Segment();
  }
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}

void NDCModel::DrawConstructionArcPnt(const PNT* start, const PNT* through, const PNT* end, int longArc, int colour,
                                      int lineType, int group) {
  (void)longArc;  // an arc through a point has no long way round
  if (!sceneKey_) return;
  HC_Open_Segment_By_Key(sceneKey_);
  HC_Open_Segment("workarea");
  HC_Open_Segment("constructionlines");
  if (start && end && through) {
    OpenArcGroup(group, colour, lineType);
    // Mode 2 takes the through point in the place where mode 1 takes the centre. The middle is
    // then computed afresh, so the through point fixes the curve but its elevation does not reach
    // the drawn arc.
    stacalc_initWithPnts(2, 0, 0.0, start, nullptr, through, nullptr, end);
    PNT mid;
    crds_initPnt(&mid);
    stacalc_xy(stacalc_endStation() / 2.0, 0.0, &mid);
    mid.Z = (start->Z + end->Z) / 2.0;
    InsertArcPnts(start, &mid, end);
    if (group != 0) HC_Close_Segment();
  }
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
}

// Group 0 empties the whole segment, numbered groups included. Another group loses its geometry
// but keeps its style attributes.
void NDCModel::ClearConstructionLines(int group) {
  if (!sceneKey_) return;
  const std::string path = PathOf(sceneKey_) + "/workarea/constructionlines";
  if (group == 0) {
    dp_flush_contents(path.c_str(), "everything");
  } else {
    dp_flush_contents((path + "/" + std::to_string(group)).c_str(), "geometry");
  }
}

// ---------------------------------------------------------------------------------------------
// Sketches

HC_KEY NDCModel::BeginSketch(const char* name) {
  // Opens or creates the named sketch, closes it again and empties it, so beginning a sketch a
  // second time starts from a blank segment. The key returned is the one to pass as segment to the
  // insert methods below; 0 means there is no scene or no name.
  if (!sceneKey_ || !name || !*name) return 0;
  HC_Open_Segment_By_Key(sceneKey_);
  HC_Open_Segment("workarea");
  HC_Open_Segment("sketch");
  const HC_KEY key = HC_KOpen_Segment(name);
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  dp_flush_contents(PathOf(key).c_str(), "everything");
  return key;
}

// "*" empties the sketch segment as a whole, while a name deletes that one segment. The key
// BeginSketch gave for it is then no longer valid, and the sketch must be begun again before
// drawing into it.
void NDCModel::ClearSketch(const char* name) {
  if (!sceneKey_ || !name) return;
  const std::string sketch = PathOf(sceneKey_) + "/workarea/sketch";
  if (std::strcmp(name, "*") == 0) {
    dp_flush_contents(sketch.c_str(), "everything");
  } else {
    HC_Open_Segment_By_Key(sceneKey_);
    HC_Open_Segment("workarea");
    HC_Open_Segment("sketch");
    HC_Open_Segment(name);  // so that deleting a sketch that was never begun is no error
    HC_Close_Segment();
    HC_Close_Segment();
    HC_Close_Segment();
    HC_Close_Segment();
    dp_delete_segment((sketch + "/" + name).c_str());
  }
}

HC_KEY NDCModel::InsertSketchMarker(HC_KEY segment, const PNT* p, int colour, const char* symbol, double size,
                                    double contrastReduction, int contrastColour) {
  // A marker needs easting and northing; a missing elevation is accepted and becomes 0 in Copy.
  if (!segment || !p || !Defined(p->E) || !Defined(p->N)) return 0;
  PNT c = Copy(p);
  ToLocalPnt(&c);
  HC_Open_Segment_By_Key(segment);
  HC_Open_Segment("");
  // The symbol is set on the outer segment so that both the marker and its contrast marker below
  // inherit it, while size and colour stay separate in their own subsegments.
  HC_Set_Marker_Symbol(symbol ? symbol : ".");
  HC_Open_Segment("");
  HC_Set_Marker_Size(size);
  HC_Set_Color_By_Index("geometry", colour);
  const HC_KEY key = HC_KInsert_Marker(c.E, c.N, c.Z);
  HC_Set_Callback("draw dc marker = sketch_marker");
  HC_Close_Segment();
  // Draws a smaller marker at the same point, leaving a ring of the first colour around it: size
  // 12 with a reduction of 4 puts a marker of size 8 on one of 12. A reduction of 0 or less gives
  // a plain marker. The key returned is the larger marker's, not that of a segment holding both.
  if (contrastReduction > 0.0) {
    HC_Open_Segment("");
    HC_Set_Marker_Size(size - contrastReduction);
    HC_Set_Color_By_Index("geometry", contrastColour);
    HC_Insert_Marker(c.E, c.N, c.Z);
    HC_Set_Callback("draw dc marker = sketch_marker_contrast");
    HC_Close_Segment();
  }
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertSketchMarkerCgPoint(HC_KEY segment, CgPointLQ* p, int colour, const char* symbol, double size,
                                           double contrastReduction, int contrastColour) {
  // Tested here because PntOf would turn null into a blank record instead of failing.
  if (!p) return 0;
  const PNT r = PntOf(p);
  return InsertSketchMarker(segment, &r, colour, symbol, size, contrastReduction, contrastColour);
}

void NDCModel::SetSegmentSelectability(HC_KEY segment, int markers, int lines) {
  if (!segment) return;
  HC_Open_Segment_By_Key(segment);
  // Switching everything off must come first, as it would undo the two settings below. Values
  // other than 1 leave that kind off, and faces and text stay unselectable in both cases.
  HC_Set_Selectability("everything=off");
  if (markers == 1) HC_Set_Selectability("markers=on");
  if (lines == 1) HC_Set_Selectability("lines=on");
  HC_Close_Segment();
}

// ---------------------------------------------------------------------------------------------
// Styled items

HC_KEY NDCModel::OpenStyledSubsegment(HC_KEY segment, int colour, const char* pattern, double weight) {
  // Creates a new unnamed segment per call, so one item's style cannot affect another's. The
  // segment is closed on return and the caller reopens it by key. A null pattern leaves the
  // inherited one in force.
  if (!segment) return 0;
  HC_Open_Segment_By_Key(segment);
  const HC_KEY key = HC_KOpen_Segment("");
  HC_Set_Color_By_Index("geometry", colour);
  if (pattern) HC_Set_Line_Pattern(pattern);
  HC_Set_Line_Weight(weight);
  HC_Close_Segment();
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertLineSegment(HC_KEY segment, const PNT* a, const PNT* b, int colour, const char* pattern,
                                   double weight, int arrow) {
  // Returns the key of the styled subsegment, not of the line, so the key stands for the line
  // together with its style and arrow.
  if (!segment || !a || !b) return 0;
  const HC_KEY key = OpenStyledSubsegment(segment, colour, pattern, weight);
  const PNT ca = Copy(a), cb = Copy(b);
  HC_Open_Segment_By_Key(key);
  // This just names the routine to run when the line is drawn in device coordinates; no arrow
  // geometry is put into the scene.
  if (arrow == 1) HC_Set_Callback("draw dc polyline = arrow_line");
  InsertLinePnts(&ca, &cb, 1);
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertLineSegmentCgPoints(HC_KEY segment, CgPointLQ* a, CgPointLQ* b, int colour, const char* pattern,
                                           double weight, int arrow) {
  if (!a || !b) return 0;
  const PNT ra = PntOf(a), rb = PntOf(b);
  return InsertLineSegment(segment, &ra, &rb, colour, pattern, weight, arrow);
}

HC_KEY NDCModel::InsertCircle(HC_KEY segment, const PNT* centre, double radius, int colour, const char* pattern,
                              double weight, int faces, int faceColour) {
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!segment || !centre || !(radius > 0.0)) return 0;
  const HC_KEY key = OpenStyledSubsegment(segment, colour, pattern, weight);
  HC_Open_Segment_By_Key(key);
  HC_Set_Color_By_Index("face", faceColour);
  HC_Set_Visibility(faces == 1 ? "faces=on" : "faces=off");
  // The circle is given by three points north, east and south of the centre. Centre N 100, E 200
  // with radius 5 gives (105, 200), (100, 205) and (95, 200), all at the centre's elevation.
  PNT n = Copy(centre), e = Copy(centre), s = Copy(centre);
  n.N += radius;
  e.E += radius;
  s.N -= radius;
  InsertCircleThroughPnts(&n, &e, &s, 1);
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertArcArrow(HC_KEY segment, const PNT* start, const PNT* end, const PNT* centre, int direction,
                                int colour, const char* pattern, double weight, int arrow) {
  if (!segment || !start || !end || !centre) return 0;
  const HC_KEY key = OpenStyledSubsegment(segment, colour, pattern, weight);
  HC_Open_Segment_By_Key(key);
  if (arrow == 1) HC_Set_Callback(direction == 0 ? "draw dc polyline = arrow_cw" : "draw dc polyline = arrow_ccw");
  // The radius comes from the start point; the end point contributes its azimuth to the middle
  // point, not its distance.
  const double r = dist(centre, start);
  const double u = azm(centre, start), w = azm(centre, end);
  // Azimuths grow clockwise in degrees, and direction 0 runs clockwise, 1 counter-clockwise. From
  // 350 to 20 clockwise, 20 - 350 = -330 becomes a sweep of 30 and the middle lies at 365, which
  // is 5 past north. Counter-clockwise the sweep is 330 and the middle lies at 185.
  double sweep = direction == 0 ? w - u : u - w;
  if (sweep < 0.0) sweep += 360.0;
  double dir = u;
  if (direction == 0) dir = u + sweep / 2.0;
  else if (direction == 1) dir = u - sweep / 2.0;
  PNT mid;
  crds_initPnt(&mid);
  dcalc_trav(centre, dir, r, &mid);
  mid.Z = (start->Z + end->Z) / 2.0;
  InsertArcPnts(start, &mid, end);
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertArcArrowCgPoints(HC_KEY segment, CgPointLQ* start, CgPointLQ* end, CgPointLQ* centre,
                                        int direction, int colour, const char* pattern, double weight, int arrow) {
  if (!start || !end || !centre) return 0;
  const PNT s = PntOf(start), e = PntOf(end), c = PntOf(centre);
  return InsertArcArrow(segment, &s, &e, &c, direction, colour, pattern, weight, arrow);
}

HC_KEY NDCModel::InsertArcThroughArrow(HC_KEY segment, const PNT* start, const PNT* end, const PNT* middle, int colour,
                                       const char* pattern, double weight, int arrow) {
  if (!segment || !start || !end || !middle) return 0;
  const HC_KEY key = OpenStyledSubsegment(segment, colour, pattern, weight);
  HC_Open_Segment_By_Key(key);
  // Twice the cross product of start to middle and middle to end; it is 0 when the three points
  // lie on one line, where no circle exists. With start (E 0, N 0) and end (10, 0), a middle at
  // (5, 5) gives -100 and an arc, while (5, 0) gives 0 and a straight line.
  const double cross =
      2.0 * ((end->N - middle->N) * (middle->E - start->E) - (end->E - middle->E) * (middle->N - start->N));
  // The test is for exactly 0, so points that are nearly in line are still drawn as an arc of
  // large radius.
  if (cross != 0.0) {
    InsertArcPnts(start, middle, end);
    if (arrow == 1)
      HC_Set_Callback(TurnDirection(start, end, middle) == 0 ? "draw dc polyline = arrow_cw"
                                                             : "draw dc polyline = arrow_ccw");
  } else {
    InsertLinePnts(start, end, 1);
    if (arrow == 1) HC_Set_Callback("draw dc polyline = arrow_line");
  }
  HC_Close_Segment();
  return key;
}

HC_KEY NDCModel::InsertArcThroughArrowCgPoints(HC_KEY segment, CgPointLQ* start, CgPointLQ* end, CgPointLQ* middle,
                                               int colour, const char* pattern, double weight, int arrow) {
  if (!start || !end || !middle) return 0;
  const PNT s = PntOf(start), e = PntOf(end), m = PntOf(middle);
  return InsertArcThroughArrow(segment, &s, &e, &m, colour, pattern, weight, arrow);
}

// Draws into whatever segment the caller has open and opens none itself. Pattern and colour are
// set on that segment, so they also affect other lines in it that lack a style of their own.
HC_KEY NDCModel::InsertPatternedLine(const PNT* a, const PNT* b, int colour, int lineType, int shift) {
  if (!a || !b) return 0;
  const char* pattern;
  double weight;
  LinePatternOf(lineType, &pattern, &weight);
  HC_Set_Line_Pattern(pattern);
  HC_Set_Color_By_Index("geometry", colour);
  return InsertLinePnts(a, b, shift);
}

HC_KEY NDCModel::InsertPatternedLineCgPoints(CgPointLQ* a, CgPointLQ* b, int colour, int lineType, int shift) {
  if (!a || !b) return 0;
  const PNT ra = PntOf(a), rb = PntOf(b);
  return InsertPatternedLine(&ra, &rb, colour, lineType, shift);
}

// Packs the six numbers into two records for InsertPatternedLine, with the elevations passed on as
// given.
HC_KEY NDCModel::InsertPatternedLineXYZ(double e1, double n1, double z1, double e2, double n2, double z2, int colour,
                                        int lineType, int shift) {
  PNT a, b;
  crds_initPnt(&a);
  crds_initPnt(&b);
  a.E = e1, a.N = n1, a.Z = z1;
  b.E = e2, b.N = n2, b.Z = z2;
  return InsertPatternedLine(&a, &b, colour, lineType, shift);
}

// ---------------------------------------------------------------------------------------------
// Symbol images

bool NDCModel::LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height) {
  // Returns false, leaving the outputs untouched, when loading fails, a size is not positive or
  // the buffer is too short. At three bytes per pixel a 16 by 16 symbol needs 768 bytes.
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
  if (!host::LoadSymbolBitmap(symbol, &rgb, &w, &h) || w <= 0 || h <= 0 ||
      rgb.size() < static_cast<std::size_t>(w) * h * 3)
    return false;
  // The map's foreground grey becomes its background, so a symbol drawn in the foreground's
  // pure black or white keeps its contrast on either map.
  const bool white = host::MapColorScheme() == 2;
  // Scheme 2 turns pixels of 0, 0, 0 into 255, 255, 255; other schemes do the reverse. The match
  // is exact, so a pixel of 0, 0, 1 keeps its colour.
  const unsigned char fg = white ? 0 : 255, bg = white ? 255 : 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (rgb[i] == fg && rgb[i + 1] == fg && rgb[i + 2] == fg) rgb[i] = rgb[i + 1] = rgb[i + 2] = bg;
  if (pixels) *pixels = std::move(rgb);
  if (width) *width = w;
  if (height) *height = h;
  return true;
}

// Inserts into the segment the caller has open. The pixel buffer must hold width * height * 3
// bytes, which is not checked here. With shift 1 the point is first moved to the local frame;
// otherwise its coordinates are used as given.
HC_KEY NDCModel::InsertSymbolImage(const PNT* p, const unsigned char* pixels, int width, int height, int shift) {
  if (!p || !pixels || width <= 0 || height <= 0) return 0;
  PNT c = Copy(p);
  if (shift == 1) ToLocalPnt(&c);
  return HC_KInsert_Image(c.E, c.N, c.Z, "rgb", width, height, pixels);
}

// Draws into the open segment from the model's own list of images, loading a symbol the first time
// it is asked for. That list is separate from the marker-set cache above.
HC_KEY NDCModel::DrawSymbolPnt(const PNT* p, int symbol, int shift) {
  if (!p) return 0;
  const tw::mapview::SymbolImage* image = nullptr;
  for (const auto& s : symbols_)
    if (s.id == symbol) image = &s;
  if (!image) {
    tw::mapview::SymbolImage s;
    s.id = symbol;
    // The result is not tested: a failed load is stored with empty pixels and size 0, so later
    // calls find the entry and do not try to load it again.
    LoadSymbolImage(symbol, &s.pixels, &s.width, &s.height);
    symbols_.push_back(std::move(s));
    // Taken from the list after the push, since s has been moved from and goes out of scope here.
    image = &symbols_.back();
  }
  PNT c = Copy(p);
  if (shift == 1) ToLocalPnt(&c);
  // The name is drawn before the image is tested, so a point whose symbol could not be loaded
  // still gets its label although the method returns 0. The key returned is the image's, not the
  // label's.
  if (p->name[0]) {
    const std::string label = "    " + Narrow(p->name);
    HC_Insert_Text(c.E, c.N, c.Z, label.c_str());
  }
  if (image->pixels.empty()) return 0;
  return HC_KInsert_Image(c.E, c.N, c.Z, "rgb", image->width, image->height, image->pixels.data());
}

HC_KEY NDCModel::DrawSymbolCgPoint(CgPointLQ* p, int symbol, int shift) {
  if (!p) return 0;
  const PNT r = PntOf(p);
  return DrawSymbolPnt(&r, symbol, shift);
}

HC_KEY NDCModel::DrawSymbolAt(double e, double n, double z, int symbol, int shift) {
  PNT r;
  crds_initPnt(&r);
  r.E = e, r.N = n, r.Z = z;
  // An empty name makes DrawSymbolPnt leave out the label.
  r.name[0] = 0;
  return DrawSymbolPnt(&r, symbol, shift);
}

// Looks up the size without loading anything: a symbol that is not in the list, or whose load
// failed, reports 0 by 0. Either output may be null.
void NDCModel::GetSymbolSize(int symbol, int* width, int* height) {
  int w = 0, h = 0;
  for (const auto& s : symbols_)
    if (s.id == symbol) w = s.width, h = s.height;
  if (width) *width = w;
  if (height) *height = h;
}
