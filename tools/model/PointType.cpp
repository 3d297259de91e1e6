#include "tools/model/PointType.h"

#include <cmath>

#include "tools/model/CalcServices.h"
#include "tools/model/FStream.h"
#include "tools/model/ModelHost.h"
#include "tools/model/ModelText.h"

namespace {

// Points that reference each other in a ring would otherwise ask each other for ever.
constexpr int kMaxReferenceDepth = 16;
thread_local int t_referenceDepth = 0;

}  // namespace

const PointType::Texts::Values& PointType::Texts::None() {
  static const Values none;
  return none;
}

PointType::PointType() = default;

PointType::PointType(const PointType* source) {
  if (source) CopyValues(source);
}

PointType::~PointType() = default;

void PointType::setName(CString v) {
  texts_.Set().name = v;
  if (!v.IsEmpty()) hasName_ = true;
}

void PointType::setDesc(CString v) {
  texts_.Set().desc = v;
  if (!v.IsEmpty()) hasDesc_ = true;
}

void PointType::setCode(CString v) {
  texts_.Set().code = v;
  if (!v.IsEmpty()) hasCode_ = true;
}

void PointType::setPntRef(CString v) {
  texts_.Set().pntRef = v;
  hasPntRef_ = true;
  // A point holds either a reference or coordinates of its own.
  if (DoubleCollection::hasValue_Northing()) DoubleCollection::resetValue_Northing();
  if (DoubleCollection::hasValue_Easting()) DoubleCollection::resetValue_Easting();
  if (DoubleCollection::hasValue_Elevation()) DoubleCollection::resetValue_Elevation();
}

void PointType::setTimeStamp(CString v) {
  if (v.IsEmpty()) return;
  texts_.Set().timeStamp = v;
  hasTimeStamp_ = true;
}

double PointType::Resolve(Axis axis) const {
  const double stored = axis == Axis::North ? northing_ : axis == Axis::East ? easting_ : elevation_;
  if (IsDefinedValue(stored)) return stored;
  if (!hasValue_PntRef() || t_referenceDepth >= kMaxReferenceDepth) return kNullValue;
  PointType* target = tw::model::GetModelHost().LxDoc_ResolvePntRefBase(texts_.Get().pntRef);
  if (!target) return kNullValue;
  ++t_referenceDepth;
  const double v = axis == Axis::North  ? target->getNorthing()
                   : axis == Axis::East ? target->getEasting()
                                        : target->getElevation();
  --t_referenceDepth;
  return v;
}

double PointType::getNorthing() const { return Resolve(Axis::North); }
double PointType::getEasting() const { return Resolve(Axis::East); }
double PointType::getElevation() const { return Resolve(Axis::Elev); }

void PointType::setNorthing(double v) {
  if (v == kNullValue) {
    DoubleCollection::resetValue_Northing();
    return;
  }
  resetValue_PntRef();
  DoubleCollection::setNorthing(v);
}

void PointType::setEasting(double v) {
  if (v == kNullValue) {
    DoubleCollection::resetValue_Easting();
    return;
  }
  resetValue_PntRef();
  DoubleCollection::setEasting(v);
}

void PointType::setElevation(double v) {
  if (v == kNullValue) {
    DoubleCollection::resetValue_Elevation();
    return;
  }
  resetValue_PntRef();
  DoubleCollection::setElevation(v);
}

void PointType::getPnt(PNT& record) const {
  if (tw::model::CalcServices* calc = tw::model::GetCalcServices())
    calc->SetPntCoords(&record, getEasting(), getNorthing(), getElevation());
}

void PointType::getHUDInfo(CString& text) { text = getName() + L"  " + getDesc(); }

void PointType::OnStartElement(const wchar_t** attributes) {
  CString v;
  if (xmlGetAttr(v, L"name", attributes)) setName(v);
  if (xmlGetAttr(v, L"desc", attributes)) setDesc(v);
  if (xmlGetAttr(v, L"code", attributes)) setCode(v);
  if (xmlGetAttr(v, L"pntRef", attributes)) setPntRef(v);
  if (xmlGetAttr(v, L"timeStamp", attributes)) setTimeStamp(v);
  if (xmlGetAttr(v, L"DTMAttribute", attributes)) {
    const int e = EnumDTMAttributeType::parseString(v);
    if (e >= 0) setDTMAttribute(e);
  }
  if (xmlGetAttr(v, L"pointGeometry", attributes)) {
    const int e = EnumPointGeometryType::parseString(v);
    if (e >= 0) setPointGeometry(e);
  }
  if (xmlGetAttr(v, L"role", attributes)) {
    const int e = EnuvOzudedRoleType::parseString(v);
    if (e >= 0) setRole(e);
  }
}

void PointType::OnEndElement(wchar_t* text) {
  double v[3] = {kNullValue, kNullValue, kNullValue};
  TakePosition(v, tw::model::ScanDoubles(text, v, 3));
}

void PointType::OnEndElementBytes(const char* text) {
  double v[3] = {kNullValue, kNullValue, kNullValue};
  TakePosition(v, tw::model::ScanDoubles(text, v, 3));
}

void PointType::TakePosition(const double v[3], int n) {
  // "nan", "inf" and numbers beyond a double's range are no position: the point stays without
  // one, as with text that is not numbers.
  if (n < 2 || !std::isfinite(v[0]) || !std::isfinite(v[1])) return;
  setEasting(v[1]);
  setNorthing(v[0]);
  // Some exporters write -99999 or lower for "no elevation".
  if (n == 3 && v[2] > -99999.0 && std::isfinite(v[2])) setElevation(v[2]);
}

void PointType::WriteBody(FStream& stream) {
  if (hasName_) WriteAttr(stream, L"name", texts_.Get().name);
  if (hasDesc_) WriteAttr(stream, L"desc", texts_.Get().desc);
  if (hasCode_) WriteAttr(stream, L"code", texts_.Get().code);
  if (hasState_) {
    WriteAttrOpen(stream, L"state");
    EnumStateType::streamOut(texts_.Get().state, stream);
    WriteAttrClose(stream);
  }
  if (hasPntRef_) WriteAttr(stream, L"pntRef", texts_.Get().pntRef);
  if (hasPointGeometry_) {
    WriteAttrOpen(stream, L"pointGeometry");
    EnumPointGeometryType::streamOut(texts_.Get().pointGeometry, stream);
    WriteAttrClose(stream);
  }
  if (hasDTMAttribute_) {
    WriteAttrOpen(stream, L"DTMAttribute");
    EnumDTMAttributeType::streamOut(texts_.Get().dtmAttribute, stream);
    WriteAttrClose(stream);
  }
  if (hasTimeStamp_) WriteAttr(stream, L"timeStamp", texts_.Get().timeStamp);
  if (hasRole_) {
    WriteAttrOpen(stream, L"role");
    EnuvOzudedRoleType::streamOut(texts_.Get().role, stream);
    WriteAttrClose(stream);
  }
  stream.write(L">");
  toStream(stream);
}

void PointType::toXml(FStream& stream) { WriteBody(stream); }

void PointType::WriteElement(FStream& stream, const wchar_t* elementName) {
  stream.write(L"<");
  stream.write(elementName);
  WriteBody(stream);
  stream.write(L"</");
  stream.write(elementName);
  stream.write(L">");
}

void PointType::ClearAttributes() {
  texts_.Clear();
  hasName_ = hasDesc_ = hasCode_ = hasState_ = hasPntRef_ = false;
  hasPointGeometry_ = hasDTMAttribute_ = hasTimeStamp_ = hasRole_ = false;
}

void PointType::CopyValues(const PointType* s) {
  // The reference comes after the coordinates, so a referencing source leaves the copy
  // referencing too, without coordinates of its own.
  if (s->hasValue_Code()) setCode(s->getCode());
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_DTMAttribute()) setDTMAttribute(s->getDTMAttribute());
  if (s->DoubleCollection::hasValue_Easting()) setEasting(s->DoubleCollection::getEasting());
  if (s->DoubleCollection::hasValue_Elevation()) setElevation(s->DoubleCollection::getElevation());
  if (s->hasValue_Name()) setName(s->getName());
  if (s->DoubleCollection::hasValue_Northing()) setNorthing(s->DoubleCollection::getNorthing());
  if (s->hasValue_PntRef()) setPntRef(s->getPntRef());
  if (s->hasValue_PointGeometry()) setPointGeometry(s->getPointGeometry());
  if (s->hasValue_Role()) setRole(s->getRole());
  if (s->hasValue_State()) setState(s->getState());
  if (s->hasValue_TimeStamp()) setTimeStamp(s->getTimeStamp());
}

void PointType::Copy(const PointType* source) {
  if (!source || source == this) return;
  ClearAttributes();
  CopyValues(source);
}

Start::Start() {
  setType(eStart);
  setLoadFlag(kLoadCache);
}
Start::~Start() = default;
void Start::toXml(FStream& stream) { WriteElement(stream, L"Start"); }

Center::Center() { setType(eCenter); }
Center::~Center() = default;
void Center::toXml(FStream& stream) { WriteElement(stream, L"Center"); }

End::End() { setType(eEnd); }
End::~End() = default;
void End::toXml(FStream& stream) { WriteElement(stream, L"End"); }

POI::~POI() = default;
void POI::toXml(FStream& stream) { WriteElement(stream, L"PI"); }
