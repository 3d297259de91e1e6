/*
 * Reads, writes and copies the components of a zone. OnStartElement fills a component from the
 * attributes of its tag, and toXml writes the values back as an element without content. Before
 * writing, toXml checks the attributes the element cannot do without; if one is missing, the whole
 * element is skipped and the stream is told which. Copy takes over the values its source has, and
 * the copyFrom functions of the collections use it to duplicate whole lists.
 */
#include "tools/model/ZoneComponents.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/ModelText.h"
#include "tools/model/ValueObject.h"

using tw::model::ReadDoubleAttr;
using tw::model::ReadEnumAttr;
using tw::model::WriteEnumAttr;

namespace {

// Leaves the tag open for attributes. WriteEnd supplies the ">" that closes it together with the
// end tag, so nothing but attributes may be written between the two calls.
void WriteStart(FStream& stream, const wchar_t* name) {
  stream.write(L"<");
  stream.write(name);
}

// The first required attribute of the list that has no value, or null. An element that lacks
// one has no shape to write: it is left out, and the stream notes it.
const wchar_t* FirstMissing(std::initializer_list<std::pair<bool, const wchar_t*>> required) {
  // The order of the list decides which name is reported: a ZoneWidth without staEnd and
  // startWidth is noted for staEnd alone.
  for (const auto& [present, name] : required)
    if (!present) return name;
  return nullptr;
}

// True tells the caller to return before it writes anything, since a tag once begun could not be
// taken back. A ZoneWidth without an end station is noted as "ZoneWidth (staEnd)".
bool LeftOut(FStream& stream, const wchar_t* element, const wchar_t* missing) {
  if (!missing) return false;
  stream.NoteLeftOut(std::wstring(element) + L" (" + missing + L")");
  return true;
}

void WriteEnd(FStream& stream, const wchar_t* name) {
  stream.write(L"></");
  stream.write(name);
  stream.write(L">");
}

}  // namespace

int ReadZoneVertType(const wchar_t** attributes, const wchar_t* name) {
  CString v;
  if (!Object::xmlGetAttr(v, name, attributes)) return -1;
  // Tested before the enumeration's own words, with letter case ignored.
  if (v.CompareNoCase(L"vertDistance") == 0) return 2;
  const int type = EnumZoneVertType::parseString(v);
  // The table's 0 means "null", so it becomes -1 like a missing attribute, and callers need only
  // test for a value above 0.
  return type > 0 ? type : -1;
}

// ---------------------------------------------------------------------------------------------

ZoneWidth::ZoneWidth(Object* parent) : Object(parent) { setLoadFlag(kLoadCache); }
ZoneWidth::~ZoneWidth() = default;

void ZoneWidth::OnStartElement(const wchar_t** a) {
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadDoubleAttr(a, L"staEnd", [this](double v) { setStaEnd(v); });
  ReadDoubleAttr(a, L"startWidth", [this](double v) { setStartWidth(v); });
  ReadDoubleAttr(a, L"endWidth", [this](double v) { setEndWidth(v); });
}

// The end width is the one optional attribute: a range with only a start width is still written.
void ZoneWidth::toXml(FStream& stream) {
  if (LeftOut(stream, L"ZoneWidth",
              FirstMissing({{hasValue_StaStart(), L"staStart"},
                            {hasValue_StaEnd(), L"staEnd"},
                            {hasValue_StartWidth(), L"startWidth"}})))
    return;
  WriteStart(stream, L"ZoneWidth");
  if (hasValue_StaStart()) WriteAttr(stream, L"staStart", staStart_);
  if (hasValue_StaEnd()) WriteAttr(stream, L"staEnd", staEnd_);
  if (hasValue_StartWidth()) WriteAttr(stream, L"startWidth", startWidth_);
  if (hasValue_EndWidth()) WriteAttr(stream, L"endWidth", endWidth_);
  WriteEnd(stream, L"ZoneWidth");
}

// Merges instead of assigning: what the source lacks keeps its value here. If the source has
// startWidth 3.5 and no endWidth, a target with endWidth 4 ends with 3.5 and 4. Default assignment
// would overwrite the 4 with the null value.
void ZoneWidth::Copy(const ZoneWidth* s) {
  if (!s || s == this) return;
  if (s->hasValue_EndWidth()) setEndWidth(s->getEndWidth());
  if (s->hasValue_StaEnd()) setStaEnd(s->getStaEnd());
  if (s->hasValue_StartWidth()) setStartWidth(s->getStartWidth());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
}

// ---------------------------------------------------------------------------------------------

ZoneSlope::ZoneSlope(Object* parent) : Object(parent) { setLoadFlag(kLoadCache); }
ZoneSlope::~ZoneSlope() = default;

void ZoneSlope::OnStartElement(const wchar_t** a) {
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadDoubleAttr(a, L"staEnd", [this](double v) { setStaEnd(v); });
  ReadDoubleAttr(a, L"startVertValue", [this](double v) { setStartVertValue(v); });
  ReadDoubleAttr(a, L"parabolicStartStation", [this](double v) { setParabolicStartStation(v); });
  ReadDoubleAttr(a, L"parabolicEndStation", [this](double v) { setParabolicEndStation(v); });
  ReadDoubleAttr(a, L"endVertValue", [this](double v) { setEndVertValue(v); });
  // Both types go through ReadZoneVertType rather than ReadEnumAttr, so that "vertDistance" is
  // understood too. An answer of -1 leaves the member as it was.
  if (const int v = ReadZoneVertType(a, L"startVertType"); v > 0) setStartVertType(v);
  if (const int v = ReadZoneVertType(a, L"endVertType"); v > 0) setEndVertType(v);
}

// Here the end value is required and the start value optional, the reverse of ZoneWidth. A missing
// start type is simply not written, while a missing end type is written as 2. That default goes
// into the text only; the object itself still has no end type afterwards.
void ZoneSlope::toXml(FStream& stream) {
  if (LeftOut(stream, L"ZoneSlope",
              FirstMissing({{hasValue_StaStart(), L"staStart"},
                            {hasValue_StaEnd(), L"staEnd"},
                            {hasValue_EndVertValue(), L"endVertValue"}})))
    return;
  WriteStart(stream, L"ZoneSlope");
  if (hasValue_StaStart()) WriteAttr(stream, L"staStart", staStart_);
  if (hasValue_StaEnd()) WriteAttr(stream, L"staEnd", staEnd_);
  if (hasValue_StartVertValue()) WriteAttr(stream, L"startVertValue", startVertValue_);
  if (hasValue_EndVertValue()) WriteAttr(stream, L"endVertValue", endVertValue_);
  if (hasValue_ParabolicStartStation()) WriteAttr(stream, L"parabolicStartStation", parabolicStartStation_);
  if (hasValue_ParabolicEndStation()) WriteAttr(stream, L"parabolicEndStation", parabolicEndStation_);
  if (hasValue_StartVertType()) WriteEnumAttr<EnumZoneVertType>(stream, L"startVertType", startVertType_);
  // The schema requires the end type; without one the end value counts as a vertical distance.
  WriteEnumAttr<EnumZoneVertType>(stream, L"endVertType", hasValue_EndVertType() ? endVertType_ : 2);
  WriteEnd(stream, L"ZoneSlope");
}

// Values and their types are taken separately: a source with an end value but no end type puts its
// value beside the type already held here. Copying into a fresh object, as CopyMembers does, gives
// the source's attributes alone.
void ZoneSlope::Copy(const ZoneSlope* s) {
  if (!s || s == this) return;
  if (s->hasValue_EndVertType()) setEndVertType(s->getEndVertType());
  if (s->hasValue_EndVertValue()) setEndVertValue(s->getEndVertValue());
  if (s->hasValue_ParabolicEndStation()) setParabolicEndStation(s->getParabolicEndStation());
  if (s->hasValue_ParabolicStartStation()) setParabolicStartStation(s->getParabolicStartStation());
  if (s->hasValue_StaEnd()) setStaEnd(s->getStaEnd());
  if (s->hasValue_StartVertType()) setStartVertType(s->getStartVertType());
  if (s->hasValue_StartVertValue()) setStartVertValue(s->getStartVertValue());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
}

// ---------------------------------------------------------------------------------------------

ZoneCutFill::ZoneCutFill(Object* parent) : Object(parent) { setLoadFlag(kLoadCache); }
ZoneCutFill::~ZoneCutFill() = default;

void ZoneCutFill::OnStartElement(const wchar_t** a) {
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadDoubleAttr(a, L"staEnd", [this](double v) { setStaEnd(v); });
  ReadDoubleAttr(a, L"cutSlope", [this](double v) { setCutSlope(v); });
  ReadDoubleAttr(a, L"fillSlope", [this](double v) { setFillSlope(v); });
}

// Only the range is required. With neither slope present the element is still written, carrying
// just its two stations.
void ZoneCutFill::toXml(FStream& stream) {
  if (LeftOut(stream, L"ZoneCutFill",
              FirstMissing({{hasValue_StaStart(), L"staStart"}, {hasValue_StaEnd(), L"staEnd"}})))
    return;
  WriteStart(stream, L"ZoneCutFill");
  if (hasValue_StaStart()) WriteAttr(stream, L"staStart", staStart_);
  if (hasValue_StaEnd()) WriteAttr(stream, L"staEnd", staEnd_);
  if (hasValue_CutSlope()) WriteAttr(stream, L"cutSlope", cutSlope_);
  if (hasValue_FillSlope()) WriteAttr(stream, L"fillSlope", fillSlope_);
  WriteEnd(stream, L"ZoneCutFill");
}

void ZoneCutFill::Copy(const ZoneCutFill* s) {
  if (!s || s == this) return;
  if (s->hasValue_CutSlope()) setCutSlope(s->getCutSlope());
  if (s->hasValue_FillSlope()) setFillSlope(s->getFillSlope());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
  if (s->hasValue_StaEnd()) setStaEnd(s->getStaEnd());
}

// ---------------------------------------------------------------------------------------------

ZoneHinge::ZoneHinge(Object* parent) : Object(parent) { setLoadFlag(kLoadCache); }
ZoneHinge::~ZoneHinge() = default;

void ZoneHinge::OnStartElement(const wchar_t** a) {
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadDoubleAttr(a, L"staEnd", [this](double v) { setStaEnd(v); });
  ReadEnumAttr<EnumZoneHingeType>(a, L"hingeType", [this](int v) { setHingeType(v); });
  CString v;
  int n = 0;
  // Text that ScanInt refuses leaves the reference unset. A 0 or a negative number is stored but
  // does not count as a value, so a hinge read with zonePriorityRef="0" is left out when written.
  if (xmlGetAttr(v, L"zonePriorityRef", a) && tw::model::ScanInt(v, n)) setZonePriorityRef(n);
}

// All four attributes are required, so a hinge is written complete or not at all.
void ZoneHinge::toXml(FStream& stream) {
  if (LeftOut(stream, L"ZoneHinge",
              FirstMissing({{hasValue_StaStart(), L"staStart"},
                            {hasValue_StaEnd(), L"staEnd"},
                            {hasValue_HingeType(), L"hingeType"},
                            {hasValue_ZonePriorityRef(), L"zonePriorityRef"}})))
    return;
  WriteStart(stream, L"ZoneHinge");
  if (hasValue_StaStart()) WriteAttr(stream, L"staStart", staStart_);
  if (hasValue_StaEnd()) WriteAttr(stream, L"staEnd", staEnd_);
  if (hasValue_HingeType()) WriteEnumAttr<EnumZoneHingeType>(stream, L"hingeType", hingeType_);
  if (hasValue_ZonePriorityRef()) {
    // Put together from its parts because the WriteAttr for numbers takes a double: a reference of
    // 3 would come out as "3.00000000 ", which is no integer to the schema.
    WriteAttrOpen(stream, L"zonePriorityRef");
    IntegerObject::streamOut(zonePriorityRef_, stream);
    WriteAttrClose(stream);
  }
  WriteEnd(stream, L"ZoneHinge");
}

// ---------------------------------------------------------------------------------------------

ZoneMaterial::ZoneMaterial() : Object(nullptr) {}
ZoneMaterial::~ZoneMaterial() = default;

// ---------------------------------------------------------------------------------------------

namespace {

// T has to be named by the caller, as it cannot be deduced from the lists. It needs a constructor
// that takes a parent and a Copy that takes a const T pointer.
template <class T, class List>
void CopyMembers(List& target, const List& source) {
  for (POSITION pos = source.GetHeadPosition(); pos;) {
    // GetNext also moves pos on, so skipping a null member below cannot stall the loop.
    const T* member = source.GetNext(pos);
    if (!member) continue;
    // Starts empty and is filled through Copy, so it holds just the attributes the source has. The
    // copy constructor would bring the Object part along as well. The target list owns the new
    // member.
    auto* copy = new T(nullptr);
    copy->Copy(member);
    target.AddTail(copy);
  }
}

}  // namespace

// Appends without comparing ranges, so a second call with the same source leaves its members in
// the target twice. For a plain duplicate the target must be empty beforehand.
void ZoneWidthCollection::copyFrom(ZoneWidthCollection& target, const ZoneWidthCollection& source) {
  CopyMembers<ZoneWidth>(target, source);
}

// A slope without an end type stays without one in the copy, because the default of 2 comes in
// only when toXml writes.
void ZoneSlopeCollection::copyFrom(ZoneSlopeCollection& target, const ZoneSlopeCollection& source) {
  CopyMembers<ZoneSlope>(target, source);
}

void ZoneCutFillCollection::copyFrom(ZoneCutFillCollection& target, const ZoneCutFillCollection& source) {
  CopyMembers<ZoneCutFill>(target, source);
}
