/*
 * Supplies the behaviour that model elements inherit: turning element names into type numbers and
 * back, showing an element through a segment of the drawing kit, and finding values in a parsed
 * attribute list. Display state lives in flags_ and ndcKey_: the setters change a flag, then
 * UpdateVisibility passes the state to the segment. A parent needs its segment before a child can
 * create one, because the child's is opened inside it. Several virtual methods are neutral
 * defaults for derived elements to replace.
 */
#include "tools/model/Object.h"

#include <cwctype>
#include <string>
#include <unordered_map>

#include "tools/model/SegmentKit.h"

namespace {

// A name's position is its LandXMLElemType value, as both lookups convert between the two by a
// plain cast, so the order here and in the enumeration must change together. A list shorter than
// kLandXMLElemNameCount would still compile, but leave null pointers at the end that Folded cannot
// turn into strings.
const wchar_t* const kElemNames[kLandXMLElemNameCount] = {L"Alignments",
                                                          L"Alignment",
                                                          L"Definition",
                                                          L"F",
                                                          L"P",
                                                          L"Faces",
                                                          L"CgPoint",
                                                          L"CgPoints",
                                                          L"Surfaces",
                                                          L"Surface",
                                                          L"Pnts",
                                                          L"SourceData",
                                                          L"Chain",
                                                          L"Start",
                                                          L"End",
                                                          L"Center",
                                                          L"PI",
                                                          L"Spiral",
                                                          L"Curve",
                                                          L"Line",
                                                          L"IrregularLine",
                                                          L"CoordGeom",
                                                          L"GradeModel",
                                                          L"GradeSurface",
                                                          L"Zones",
                                                          L"Zone",
                                                          L"ZoneWidth",
                                                          L"ZoneHinge",
                                                          L"ZoneSlope",
                                                          L"ZoneMaterial",
                                                          L"ZoneCutFill",
                                                          L"ZoneCrossSectStructure",
                                                          L"PntList2D",
                                                          L"PlanFeatures",
                                                          L"PlanFeature",
                                                          L"Roadways",
                                                          L"Roadway",
                                                          L"Profile",
                                                          L"ProfAlign",
                                                          L"ProfSurf",
                                                          L"PVI",
                                                          L"ParaCurve",
                                                          L"UnsymParaCurve",
                                                          L"CircCurve",
                                                          L"CrossSects",
                                                          L"CrossSect",
                                                          L"CrossSectSurf",
                                                          L"Parcels",
                                                          L"Parcel",
                                                          L"LandXML",
                                                          L"Project",
                                                          L"Units",
                                                          L"Imperial",
                                                          L"Metric",
                                                          L"Application",
                                                          L"Author",
                                                          L"Contours",
                                                          L"Boundaries",
                                                          L"Breaklines",
                                                          L"DataPoints",
                                                          L"PointFiles",
                                                          L"DXFObject",
                                                          L"Figures",
                                                          L"Figure",
                                                          L"Automap",
                                                          L"MapView",
                                                          L"CoordgeomCollection"};

}  // namespace

const wchar_t* LandXMLElemName(int type) {
  // Type 0 gives "Alignments", while -1 or kLandXMLElemNameCount gives an empty text, so callers
  // need no null test.
  if (type < 0 || type >= kLandXMLElemNameCount) return L"";
  return kElemNames[type];
}

namespace {
std::wstring Folded(const wchar_t* name) {
  // The name must not be null, since a wstring cannot be built from null; LandXMLElemTypeFromName
  // checks this before calling.
  std::wstring out(name);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}
}  // namespace

LandXMLElemType LandXMLElemTypeFromName(const wchar_t* name) {
  if (!name) return eUnknownElem;
  // Every element of a file is looked up: by its letters folded to lower case, as a
  // comparison ignoring case would match them (the first of names equal but for case wins).
  static const std::unordered_map<std::wstring, LandXMLElemType> kByName = [] {
    // Runs once, on the first lookup; later calls share the finished map.
    std::unordered_map<std::wstring, LandXMLElemType> m;
    // emplace leaves an existing key alone, which is what makes the lower index win when two names
    // fold to the same text.
    for (int i = 0; i < kLandXMLElemNameCount; ++i) m.emplace(Folded(kElemNames[i]), static_cast<LandXMLElemType>(i));
    return m;
  }();
  // For example, "CGPOINT" folds to "cgpoint", the same key the table's "CgPoint" was stored
  // under, and gives type 6.
  const auto it = kByName.find(Folded(name));
  return it == kByName.end() ? eUnknownElem : it->second;
}

Object::Object(Object* parent) : parent_(parent) {}

Object::~Object() = default;

// Writes nothing, so an element type without an override leaves no trace in the stream.
void Object::toXml(FStream&) {}

int Object::IsValid() { return 1; }

int Object::OnGridClick(CGridCtrl*, int, int) { return 0; }

void Object::InputCallback(int, void*, long, unsigned) {}

// The question climbs from parent to parent until an override answers it. At an element without a
// parent it ends and the text stays as the caller passed it.
void Object::getHUDInfo(CString& text) {
  if (parent_) parent_->getHUDInfo(text);
}

// Does nothing unless the parent already has a segment, so segments have to be created from the
// top of the tree downwards. The name argument is not used.
void Object::CreateNDCSegment(const wchar_t*) {
  if (!parent_ || parent_->getNDCkey() == 0) return;
  tw::model::SegmentKit& kit = tw::model::GetSegmentKit();
  kit.OpenSegmentByKey(parent_->getNDCkey());
  // The returned key is what UpdateVisibility later uses to reopen this segment; while it is 0 the
  // element counts as not drawn.
  ndcKey_ = kit.KOpenSegment(L"");
  // The element's address as user index 0 leads a pick in the map back to the element.
  kit.SetUserIndex(0, this);
  // Two segments are open at this point, so two closes are needed: the first ends the element's
  // own, the second the parent's. One fewer would leave the parent open for whatever is drawn
  // next.
  kit.CloseSegment();
  kit.CloseSegment();
  flags_ |= kFacesVisible | kTextVisible | kLinesVisible | kMarkersVisible;
}

// Only marks the element; no loading happens in this call.
void Object::CacheLoad() { flags_ |= kLoadNDC | kLoadCache; }

void Object::CacheUnload() { resetCache(); }

void Object::setVisible() {
  flags_ |= kVisible;
  UpdateVisibility();
}

void Object::resetVisible() {
  flags_ &= ~kVisible;
  UpdateVisibility();
}

// Without a segment only the flags hold the state, and it reaches the kit at the next call made
// once a segment exists.
void Object::UpdateVisibility() {
  if (ndcKey_ == 0) return;
  tw::model::SegmentKit& kit = tw::model::GetSegmentKit();
  kit.OpenSegmentByKey(ndcKey_);
  if (isVisible()) {
    // Clears what earlier calls set, so that only the kinds now hidden are switched off again.
    // With only text hidden, this leaves a single setting, "text=off"; without the clearing, an
    // earlier "off" would stay in force on an element made visible again.
    kit.UnSetVisibility();
    if (!facesVisible()) kit.SetVisibility("faces=off");
    if (!linesVisible()) kit.SetVisibility("lines=off");
    if (!edgesVisible()) kit.SetVisibility("edges=off");
    if (!textVisible()) kit.SetVisibility("text=off");
    if (!markersVisible()) kit.SetVisibility("markers=off");
  } else {
    kit.SetVisibility("off");
  }
  kit.CloseSegment();
}

namespace {
// Letter case ignored as CString::CompareNoCase ignores it; equal characters need no folding.
bool SameAttributeName(const wchar_t* a, const wchar_t* b) {
  // Cannot run past the shorter text: its closing zero meets a letter there, the two differ after
  // folding, and the answer is false. "Name" against "names" matches four pairs, then fails on
  // zero against "s".
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (*a == 0) return true;
    } else if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) {
      return false;
    }
  }
}
}  // namespace

const wchar_t* Object::xmlFindAttr(const wchar_t* name, const wchar_t** attributes) {
  // The array holds names and values in turn and ends with a null in a name's place. In {"name",
  // "A", "desc", "B", null}, a search for "DESC" tests indices 0 and 2 and returns index 3, "B".
  // The first match wins, and a null value comes back as an empty text, so null means only that
  // nothing was found. The result points into the caller's array and lives no longer than it does.
  if (!attributes || !name) return nullptr;
  for (int i = 0; attributes[i]; i += 2)
    if (SameAttributeName(name, attributes[i])) return attributes[i + 1] ? attributes[i + 1] : L"";
  return nullptr;
}

int Object::xmlGetAttr(CString& value, const wchar_t* name, const wchar_t** attributes) {
  const wchar_t* found = xmlFindAttr(name, attributes);
  // A missing attribute leaves value untouched, so a caller can put a default there beforehand. An
  // attribute that is present but empty still answers 1 and overwrites that default.
  if (!found) return 0;
  value = found;
  return 1;
}
