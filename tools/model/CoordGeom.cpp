#include "tools/model/CoordGeom.h"

#include "tools/model/AttrIO.h"
#include "tools/model/CalcServices.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PointType.h"

using namespace tw::model;

const wchar_t* CoordGeomType::getLabel() const {
  switch (getType()) {
    case eChain: return L"chain";
    case eSpiral: return L"spiral";
    case eCurve: return L"curve";
    case eLine: return L"line";
    default: return L"";
  }
}

double CoordGeomType::getLength() { return kNullValue; }
void CoordGeomType::setLength(double) {}
bool CoordGeomType::hasValue_Length() { return false; }
void CoordGeomType::resetValue_Length() {}
int CoordGeomType::getPntAtDistanceOffset(PNT*, double, double) { return 0; }
int CoordGeomType::getDistanceOffsetAtPnt(double*, double*, double, double) { return 0; }

// ---------------------------------------------------------------------------------------------

CoordGeom::CoordGeom(Object* parent) : Object(parent) {
  setType(eCoordGeom);
  setLoadFlag(kLoadNDC | kLoadCache);
}

CoordGeom::~CoordGeom() = default;

double CoordGeom::getLength() {
  double total = 0.0;
  for (POSITION pos = list_.GetHeadPosition(); pos;) {
    Object* element = list_.GetNext(pos);
    if (auto* geom = dynamic_cast<CoordGeomType*>(element)) total += geom->getLength();
  }
  return total;
}

void CoordGeom::toXml(FStream& stream) {
  stream.write(L"<CoordGeom");
  if (hasDesc_) WriteAttr(stream, L"desc", desc_);
  if (hasName_) WriteAttr(stream, L"name", name_);
  if (hasState_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  list_.toXml(stream);
  features_.toXml(stream);
  stream.write(L"</CoordGeom>");
}

void CoordGeom::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
}

void CoordGeom::OnStartElement(const wchar_t**) {
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
}

void CoordGeom::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) {
    setNDC();
    setVisible();
  }
}

// ---------------------------------------------------------------------------------------------

Line::Line(Object* parent) : CoordGeomType(parent), feature_(new FeatureCollection) { setType(eLine); }

Line::Line(const Line* source) : CoordGeomType(nullptr), feature_(new FeatureCollection) {
  setType(eLine);
  if (source) Copy(source);
}

Line::~Line() {
  delete start_;
  delete end_;
  delete feature_;
}

void Line::Init() {
  start_ = new Start;
  end_ = new End;
}

void Line::ResetToDefaults() {
  delete start_;
  start_ = nullptr;
  delete end_;
  end_ = nullptr;
  delete feature_;
  feature_ = new FeatureCollection;
  desc_.Empty();
  name_.Empty();
  oID_.Empty();
  dir_ = kNullValue;
  length_ = 0.0;
  staStart_ = kNullValue;
  state_ = 0;
  hasDesc_ = hasDir_ = hasLength_ = hasName_ = hasStaStart_ = hasState_ = hasOID_ = false;
}

void Line::Copy(const Line* source) {
  if (!source || source == this) return;
  ResetToDefaults();
  Line* s = const_cast<Line*>(source);
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_Name()) setName(s->getName());
  if (s->hasValue_Dir()) setDir(s->getDir());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
  if (s->hasValue_State()) setState(s->getState());
  if (static_cast<const Line*>(s)->hasValue_Length()) setLength(s->getLength());
  if (s->getStart()) {
    start_ = new Start;
    start_->Copy(s->getStart());
  }
  if (s->getEnd()) {
    end_ = new End;
    end_->Copy(s->getEnd());
  }
  setNDCkey(0);
  setParent(s->getParent());
}

double Line::getLength() {
  if (hasLength_) return length_;
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_ || !end_) return length_;
  PntRec a(calc), b(calc);
  start_->getPnt(*a.get());
  end_->getPnt(*b.get());
  if (calc->cogoCalc_samePnts(a, b) == 0) length_ = calc->dist(a, b);
  return length_;
}

double Line::getDir() {
  if (hasDir_) return dir_;
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_ || !end_) return dir_;
  PntRec a(calc), b(calc);
  start_->getPnt(*a.get());
  end_->getPnt(*b.get());
  if (calc->cogoCalc_samePnts(a, b) == 0) setDir(calc->azm(a, b));
  return dir_;
}

void Line::UpdateLengthAndDir() {
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_ || !end_) return;
  PntRec a(calc), b(calc);
  start_->getPnt(*a.get());
  end_->getPnt(*b.get());
  length_ = calc->dist(a, b);
  dir_ = calc->azm(a, b);
}

void Line::Validate() {
  CalcServices* calc = GetCalcServices();
  if (!calc || !start_ || !end_) return;
  PntRec a(calc), b(calc);
  a.Set(start_->getEasting(), start_->getNorthing(), kNullValue);
  b.Set(end_->getEasting(), end_->getNorthing(), kNullValue);
  setDir(calc->azm(a, b));
}

void Line::OnStartElement(const wchar_t** attributes) {
  ReadTextAttr(attributes, L"OID", [this](const CString& v) { setOID(v); });
  ReadTextAttr(attributes, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(attributes, L"desc", [this](const CString& v) { setDesc(v); });
  ReadDoubleAttr(attributes, L"length", [this](double v) { setLength(v); });
  ReadDoubleAttr(attributes, L"dir", [this](double v) { setDir(v); });
  ReadDoubleAttr(attributes, L"staStart", [this](double v) { setStaStart(v); });
  ReadEnumAttr<EnumStateType>(attributes, L"state", [this](int v) { setState(v); });
  if (loadNDC() && !isLoadedNDC()) CreateNDCSegment(nullptr);
}

void Line::toXml(FStream& stream) {
  stream.write(L"<Line");
  if (hasDesc_) WriteAttr(stream, L"desc", desc_);
  if (hasDir_) WriteAttr(stream, L"dir", dir_);
  if (hasLength_) WriteAttr(stream, L"length", length_);
  if (hasName_) WriteAttr(stream, L"name", name_);
  if (hasStaStart_) WriteAttr(stream, L"staStart", staStart_);
  if (hasState_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  if (hasOID_) WriteAttr(stream, L"oID", oID_);
  stream.write(L">");
  if (start_) start_->toXml(stream);
  if (end_) end_->toXml(stream);
  if (feature_) feature_->toXml(stream);
  stream.write(L"</Line>");
}

// ---------------------------------------------------------------------------------------------

IrregularLine::~IrregularLine() = default;

void IrregularLine::OnEndElement(const wchar_t*) {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}
