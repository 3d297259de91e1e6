#include "tools/model/Profiles.h"

#include "tools/model/AttrIO.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PntList2D.h"

using namespace tw::model;

ProfAlign::ProfAlign(Object* parent)
    : Object(parent), elements_(new PVIElementCollection), feature_(new FeatureCollection) {
  setType(eProfAlign);
  setLoadFlag(kLoadCache);
}

ProfAlign::~ProfAlign() {
  delete elements_;
  delete feature_;
}

void ProfAlign::toXml(FStream& stream) {
  stream.write(L"<ProfAlign");
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_state_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  elements_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</ProfAlign>");
}

void ProfAlign::OnEndElement(const wchar_t*) {}

void ProfAlign::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
}

double ProfAlign::GetStation(Object* element) {
  if (!element) return kNullValue;
  const int t = element->getType();
  if (t < ePVI || t > eCircCurve) return kNullValue;
  auto* v = dynamic_cast<VerticalElement*>(element);
  return v ? v->getStation() : kNullValue;
}

double ProfAlign::GetElev(Object* element) {
  if (!element) return kNullValue;
  const int t = element->getType();
  if (t < ePVI || t > eCircCurve) return kNullValue;
  auto* v = dynamic_cast<VerticalElement*>(element);
  return v ? v->getElevation() : kNullValue;
}

int ProfAlign::IsInRange(double station, double start, double length) {
  return (start <= station && station < start + length) ? 1 : 0;
}

void ProfAlign::Copy(const ProfAlign* source) {
  if (!source || source == this) return;
  if (source->hasValue_Desc()) setDesc(source->getDesc());
  if (source->hasValue_Name()) setName(source->getName());
  if (source->hasValue_State()) setState(source->getState());
  // The replaced elements belong to this profile alone.
  elements_->DeleteMembers();
  for (POSITION pos = source->elements_->GetHeadPosition(); pos;) {
    Object* element = source->elements_->GetNext(pos);
    if (!element) continue;
    Object* copy = nullptr;
    switch (element->getType()) {
      case ePVI: {
        auto* c = new PVI(elements_);
        c->Copy(static_cast<PVI*>(element));
        copy = c;
        break;
      }
      case eParaCurve: {
        auto* c = new ParaCurve(elements_);
        c->Copy(static_cast<ParaCurve*>(element));
        copy = c;
        break;
      }
      case eUnsymParaCurve: {
        auto* c = new UnsymParaCurve(elements_);
        c->Copy(static_cast<UnsymParaCurve*>(element));
        copy = c;
        break;
      }
      case eCircCurve: {
        auto* c = new CircCurve(elements_);
        c->Copy(static_cast<CircCurve*>(element));
        copy = c;
        break;
      }
      default: break;
    }
    if (copy) elements_->AddTail(copy);
  }
}

// ---------------------------------------------------------------------------------------------

ProfSurf::ProfSurf(Object* parent) : Object(parent), lists_(new PntList2DCollection), feature_(new FeatureCollection) {
  setType(eProfSurf);
}

ProfSurf::~ProfSurf() {
  delete lists_;
  delete feature_;
}

void ProfSurf::toXml(FStream& stream) {
  stream.write(L"<ProfSurf");
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_state_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  lists_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</ProfSurf>");
}

void ProfSurf::OnStartElement(const wchar_t** a) {
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
}

void ProfSurf::OnEndElement(const wchar_t*) {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}

// ---------------------------------------------------------------------------------------------

VerticalElement::VerticalElement(Object* parent, LandXMLElemType type, int flags) {
  setParent(parent);
  setType(type);
  setLoadFlag(flags);
}

void VerticalElement::OnEndElement(const wchar_t* text) {
  double v[2] = {0.0, 0.0};
  if (ScanDoubles(text, v, 2) != 2) return;
  setStation(v[0]);
  setElevation(v[1]);
}

void VerticalElement::WriteTextAndEnd(FStream& stream, const wchar_t* name) {
  stream.write(L">");
  toStream(stream);
  stream.write(L"</");
  stream.write(name);
  stream.write(L">");
}

PVI::PVI(Object* parent) : VerticalElement(parent, ePVI, kLoadNDC | kLoadCache) {}
PVI::~PVI() = default;

void PVI::toXml(FStream& stream) {
  stream.write(L"<PVI");
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  WriteTextAndEnd(stream, L"PVI");
}

void PVI::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
}

void PVI::Copy(const PVI* s) {
  if (!s || s == this) return;
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  setStation(s->getStation());
  setElevation(s->getElevation());
}

ParaCurve::ParaCurve(Object* parent) : VerticalElement(parent, eParaCurve, kLoadScan) {}
ParaCurve::~ParaCurve() = default;

void ParaCurve::toXml(FStream& stream) {
  stream.write(L"<ParaCurve");
  // The schema requires the length; without one the profile computes the curve with length
  // 0 (a plain grade break), and it is written so.
  WriteAttr(stream, L"length", length_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  WriteTextAndEnd(stream, L"ParaCurve");
}

void ParaCurve::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadDoubleAttr(a, L"length", [this](double v) { setLength(v); });
}

void ParaCurve::Copy(const ParaCurve* s) {
  if (!s || s == this) return;
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_Length()) setLength(s->getLength());
  setStation(s->getStation());
  setElevation(s->getElevation());
}

UnsymParaCurve::UnsymParaCurve(Object* parent) : VerticalElement(parent, eUnsymParaCurve, kLoadScan) {}
UnsymParaCurve::~UnsymParaCurve() = default;

void UnsymParaCurve::toXml(FStream& stream) {
  stream.write(L"<UnsymParaCurve");
  if (has_lengthIn_) WriteAttr(stream, L"lengthIn", lengthIn_);
  if (has_lengthOut_) WriteAttr(stream, L"lengthOut", lengthOut_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  WriteTextAndEnd(stream, L"UnsymParaCurve");
}

void UnsymParaCurve::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadDoubleAttr(a, L"lengthIn", [this](double v) { setLengthIn(v); });
  ReadDoubleAttr(a, L"lengthOut", [this](double v) { setLengthOut(v); });
}

void UnsymParaCurve::Copy(const UnsymParaCurve* s) {
  if (!s || s == this) return;
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  setLengthIn(s->getLengthIn());
  setLengthOut(s->getLengthOut());
  setStation(s->getStation());
  setElevation(s->getElevation());
}

CircCurve::CircCurve(Object* parent) : VerticalElement(parent, eCircCurve, kLoadScan) {}
CircCurve::~CircCurve() = default;

void CircCurve::toXml(FStream& stream) {
  stream.write(L"<CircCurve");
  // The schema requires length and radius; the profile takes the curve as a grade break and
  // computes with neither, so missing ones are written as the 0 it holds.
  WriteAttr(stream, L"length", length_);
  WriteAttr(stream, L"radius", radius_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  WriteTextAndEnd(stream, L"CircCurve");
}

void CircCurve::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadDoubleAttr(a, L"length", [this](double v) { setLength(v); });
  ReadDoubleAttr(a, L"radius", [this](double v) { setRadius(v); });
}

void CircCurve::Copy(const CircCurve* s) {
  if (!s || s == this) return;
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_Length()) setLength(s->getLength());
  if (s->hasValue_Radius()) setRadius(s->getRadius());
  setStation(s->getStation());
  setElevation(s->getElevation());
}
