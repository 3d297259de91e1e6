#include "tools/model/Zones.h"

#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/ModelText.h"
#include "tools/model/ValueObject.h"

using tw::model::ReadDoubleAttr;
using tw::model::ReadEnumAttr;
using tw::model::ReadTextAttr;
using tw::model::WriteEnumAttr;

namespace {

// Stations this close outside a zone still count for its width and cut/fill slopes.
constexpr double kStationBand = 0.0001;
// Priorities at or above this mark no real zone.
constexpr int kPriorityLimit = 99999999;

bool Covers(double staStart, double staEnd, double station) { return staStart <= station && staEnd >= station; }

// Linear interpolation over a range; a range of no length gives the start value.
double Interpolate(double start, double end, double staStart, double staEnd, double station) {
  const double length = staEnd - staStart;
  if (!(length > 0.0)) return start;
  return start + (station - staStart) * (end - start) / length;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ZoneCollection

ZoneCollection::~ZoneCollection() { DeleteMembers(); }
void ZoneCollection::toXml(FStream& stream) { WriteMembers(stream); }

// ---------------------------------------------------------------------------------------------
// Zone

Zone::Zone(Object* parent) : Object(parent) { setLoadFlag(kLoadCache); }

Zone::~Zone() = default;

void Zone::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  ReadEnumAttr<EnumZoneCategoryType>(a, L"category", [this](int v) { setCategory(v); });
  ReadDoubleAttr(a, L"staStart", [this](double v) { setStaStart(v); });
  ReadDoubleAttr(a, L"staEnd", [this](double v) { setStaEnd(v); });
  ReadDoubleAttr(a, L"startWidth", [this](double v) { setStartWidth(v); });
  ReadDoubleAttr(a, L"startVertValue", [this](double v) { setStartVertValue(v); });
  if (const int v = ReadZoneVertType(a, L"startVertType"); v > 0) setStartVertType(v);
  ReadDoubleAttr(a, L"endWidth", [this](double v) { setEndWidth(v); });
  ReadDoubleAttr(a, L"endVertValue", [this](double v) { setEndVertValue(v); });
  if (const int v = ReadZoneVertType(a, L"endVertType"); v > 0) setEndVertType(v);
  CString v;
  int n = 0;
  if (xmlGetAttr(v, L"priority", a) && tw::model::ScanInt(v, n)) setPriority(n);
  if (loadNDC() && !isLoadedNDC()) CreateNDCSegment(getName());
}

void Zone::toXml(FStream& stream) {
  // The schema requires a priority, a category, a start station, a start width and a start
  // vertical value and type. A zone without a priority is no part of the template (its zones
  // are taken in priority order) and one without a start station, width or vertical value has
  // no shape: such a zone is left out, and the stream notes it. Without a vertical type the
  // value is a vertical distance, as the template computes it; without a category (which
  // nothing here computes with) it is written as the schema's first, "road surface".
  const wchar_t* missing = !hasValue_Priority()         ? L"priority"
                           : !hasValue_StaStart()       ? L"staStart"
                           : !hasValue_StartWidth()     ? L"startWidth"
                           : !hasValue_StartVertValue() ? L"startVertValue"
                                                        : nullptr;
  if (missing) {
    std::wstring what = L"Zone";
    if (hasValue_Name()) what += L" \"" + name_.str() + L"\"";
    stream.NoteLeftOut(what + L" (" + missing + L")");
    return;
  }
  stream.write(L"<Zone");
  if (hasValue_Name()) WriteAttr(stream, L"name", name_);
  if (hasValue_Desc()) WriteAttr(stream, L"desc", desc_);
  if (hasValue_State()) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  WriteEnumAttr<EnumZoneCategoryType>(stream, L"category", hasValue_Category() ? category_ : 1);
  WriteAttrOpen(stream, L"priority");
  IntegerObject::streamOut(priority_, stream);
  WriteAttrClose(stream);
  if (hasValue_StaStart()) WriteAttr(stream, L"staStart", staStart_);
  if (hasValue_StaEnd()) WriteAttr(stream, L"staEnd", staEnd_);
  if (hasValue_StartWidth()) WriteAttr(stream, L"startWidth", startWidth_);
  if (hasValue_EndWidth()) WriteAttr(stream, L"endWidth", endWidth_);
  if (hasValue_StartVertValue()) WriteAttr(stream, L"startVertValue", startVertValue_);
  WriteEnumAttr<EnumZoneVertType>(stream, L"startVertType", hasValue_StartVertType() ? startVertType_ : 2);
  if (hasValue_EndVertType()) WriteEnumAttr<EnumZoneVertType>(stream, L"endVertType", endVertType_);
  if (hasValue_EndVertValue()) WriteAttr(stream, L"endVertValue", endVertValue_);
  stream.write(L">");
  widths_.toXml(stream);
  slopes_.toXml(stream);
  cutFills_.toXml(stream);
  materials_.toXml(stream);
  structures_.toXml(stream);
  stream.write(L"</Zone>");
}

void Zone::Copy(const Zone* s) {
  if (!s || s == this) return;
  if (s->hasValue_Category()) setCategory(s->getCategory());
  if (s->hasValue_Desc()) setDesc(s->getDesc());
  if (s->hasValue_EndVertType()) setEndVertType(s->getEndVertType());
  if (s->hasValue_EndVertValue()) setEndVertValue(s->getEndVertValue());
  if (s->hasValue_EndWidth()) setEndWidth(s->getEndWidth());
  if (s->hasValue_Name()) setName(s->getName());
  if (s->hasValue_Priority()) setPriority(s->getPriority());
  if (s->hasValue_StaEnd()) setStaEnd(s->getStaEnd());
  if (s->hasValue_StartVertType()) setStartVertType(s->getStartVertType());
  if (s->hasValue_StartVertValue()) setStartVertValue(s->getStartVertValue());
  if (s->hasValue_StartWidth()) setStartWidth(s->getStartWidth());
  if (s->hasValue_StaStart()) setStaStart(s->getStaStart());
  if (s->hasValue_State()) setState(s->getState());
  // The replaced members belong to this zone alone, so they go with the replacement.
  if (!s->widths_.IsEmpty()) {
    widths_.DeleteMembers();
    ZoneWidthCollection::copyFrom(widths_, s->widths_);
  }
  if (!s->slopes_.IsEmpty()) {
    slopes_.DeleteMembers();
    ZoneSlopeCollection::copyFrom(slopes_, s->slopes_);
  }
  if (!s->cutFills_.IsEmpty()) {
    cutFills_.DeleteMembers();
    ZoneCutFillCollection::copyFrom(cutFills_, s->cutFills_);
  }
}

double Zone::getWidthAtSta(double station) const {
  if (station < staStart_ - kStationBand || station > staEnd_ + kStationBand) return 0.0;
  const double length = staEnd_ - staStart_;
  // A zone without an end width keeps its start width to its end.
  const double endWidth = hasValue_EndWidth() ? endWidth_ : startWidth_;
  const double rate = length > 0.0 ? (endWidth - startWidth_) / length : 0.0;
  double width = startWidth_ + (station - staStart_) * rate;
  for (POSITION pos = widths_.GetHeadPosition(); pos;) {
    const ZoneWidth* w = widths_.GetNext(pos);
    if (!w || !Covers(w->getStaStart(), w->getStaEnd(), station)) continue;
    width = Interpolate(w->getStartWidth(), w->getEndWidth(), w->getStaStart(), w->getStaEnd(), station);
  }
  return width;
}

int Zone::getCutFillAtSta(double station, double* cutSlope, double* fillSlope) const {
  if (station < staStart_ - kStationBand || station > staEnd_ + kStationBand) return 0;
  for (POSITION pos = cutFills_.GetHeadPosition(); pos;) {
    const ZoneCutFill* c = cutFills_.GetNext(pos);
    if (!c || !Covers(c->getStaStart(), c->getStaEnd(), station)) continue;
    if (cutSlope) *cutSlope = c->getCutSlope();
    if (fillSlope) *fillSlope = c->getFillSlope();
    return 1;
  }
  return 0;
}

double Zone::getSlopeAtSta(double station) {
  if (station < staStart_ || station > staEnd_) return 0.0;
  const double w = getWidthAtSta(station);
  for (POSITION pos = slopes_.GetHeadPosition(); pos;) {
    ZoneSlope* s = slopes_.GetNext(pos);
    if (!s || !Covers(s->getStaStart(), s->getStaEnd(), station)) continue;
    if (s->getStartVertType() == 0) {
      if (s->getEndVertType() != 0) {
        s->setStartVertType(s->getEndVertType());
      } else {
        s->setStartVertType(1);
        s->setEndVertType(1);
      }
    }
    // A vertical distance over a zone of no width gives no slope.
    if (!(w > 0.0) && (s->getStartVertType() != 1 || s->getEndVertType() != 1)) return 0.0;
    const double startSlope = s->getStartVertType() == 1 ? s->getStartVertValue() : s->getStartVertValue() / w * 100.0;
    const double endSlope = s->getEndVertType() == 1 ? s->getEndVertValue() : s->getEndVertValue() / w * 100.0;
    return Interpolate(startSlope, endSlope, s->getStaStart(), s->getStaEnd(), station);
  }
  const double startDist = startVertType_ == 1 ? w * startVertValue_ / 100.0 : startVertValue_;
  // Without an end value the start value holds to the zone's end.
  const bool hasEnd = hasValue_EndVertValue();
  const int endType = hasEnd && endVertType_ != 0 ? endVertType_ : startVertType_;
  const double endValue = hasEnd ? endVertValue_ : startVertValue_;
  const double endDist = endType == 1 ? w * endValue / 100.0 : endValue;
  const double length = staEnd_ - staStart_;
  const double dist = length > 0.0 ? startDist + (station - staStart_) * (endDist - startDist) / length : startDist;
  if (!(w > 0.0) || dist == 0.0) return 0.0;
  return dist / w * 100.0;
}

double Zone::getVertValueAtSta(double station, EnumZoneVertType::Values& type) const {
  if (station < staStart_ || station > staEnd_) return 0.0;
  type = startVertType_;
  const double length = staEnd_ - staStart_;
  const double endValue = hasValue_EndVertValue() ? endVertValue_ : startVertValue_;
  const double rate = length > 0.0 ? (endValue - startVertValue_) / length : 0.0;
  double value = startVertValue_ + (station - staStart_) * rate;
  for (POSITION pos = slopes_.GetHeadPosition(); pos;) {
    const ZoneSlope* s = slopes_.GetNext(pos);
    if (!s || !Covers(s->getStaStart(), s->getStaEnd(), station)) continue;
    const double ws = getWidthAtSta(s->getStaStart());
    const double we = getWidthAtSta(s->getStaEnd());
    double start = s->getStartVertValue();
    double end = s->getEndVertValue();
    if (type == 1) {
      // A distance over no width has no slope; 0 stands in for it.
      if (s->getStartVertType() == 2) start = ws > 0.0 ? start / ws * 100.0 : 0.0;
      if (s->getEndVertType() == 2) end = we > 0.0 ? end / we * 100.0 : 0.0;
    } else if (type == 2) {
      if (s->getStartVertType() == 1) start = start / 100.0 * ws;
      if (s->getEndVertType() == 1) end = end / 100.0 * we;
    }
    value = Interpolate(start, end, s->getStaStart(), s->getStaEnd(), station);
  }
  return value;
}

double Zone::getVertDistanceAtSta(double station) const {
  EnumZoneVertType::Values type = 0;
  const double value = getVertValueAtSta(station, type);
  return type == 1 ? getWidthAtSta(station) * value / 100.0 : value;
}

// ---------------------------------------------------------------------------------------------
// Zones

Zones::Zones(Object* parent)
    : Object(parent), zones_(new ZoneCollection), hinges_(new ZoneHingeCollection), feature_(new FeatureCollection) {
  zones_->setParent(this);
  hinges_->setParent(this);
  setLoadFlag(kLoadNDC | kLoadCache);
}

Zones::~Zones() {
  delete zones_;
  delete hinges_;
  delete feature_;
}

void Zones::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  ReadEnumAttr<EnumSideofRoadType>(a, L"side", [this](int v) { setSide(v); });
  if (loadNDC() && !isLoadedNDC()) CreateNDCSegment(getName());
}

void Zones::toXml(FStream& stream) {
  stream.write(L"<Zones");
  // The schema requires the side; zones of no side are laid out to the right (IsLeft).
  WriteEnumAttr<EnumSideofRoadType>(stream, L"side", hasValue_Side() ? side_ : 1);
  if (hasValue_Desc()) WriteAttr(stream, L"desc", desc_);
  if (hasValue_Name()) WriteAttr(stream, L"name", name_);
  if (hasValue_State()) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  if (!zones_->IsEmpty()) zones_->toXml(stream);
  if (!hinges_->IsEmpty()) hinges_->toXml(stream);
  stream.write(L"</Zones>");
}

void Zones::copyZones(ZoneCollection& target, const ZoneCollection& source) {
  for (POSITION pos = source.GetHeadPosition(); pos;) {
    const Zone* zone = source.GetNext(pos);
    if (!zone) continue;
    auto* copy = new Zone(target.getParent());
    copy->Copy(zone);
    target.AddTail(copy);
  }
}

void Zones::Copy(const Zones* t) {
  if (!t || t == this) return;
  if (t->hasValue_Desc()) setDesc(t->getDesc());
  if (t->hasValue_Name()) setName(t->getName());
  if (t->hasValue_Side()) setSide(t->getSide());
  if (t->hasValue_State()) setState(t->getState());
  if (!t->zones_->IsEmpty()) copyZones(*zones_, *t->zones_);
  else zones_->DeleteMembers();
}

Zone* Zones::getZoneByPriority(int priority) const {
  Zone* best = nullptr;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    Zone* z = zones_->GetNext(pos);
    if (!z || !z->hasValue_Priority()) continue;
    const int p = z->getPriority();
    if (p <= priority || p >= kPriorityLimit) continue;
    if (!best || p < best->getPriority()) best = z;  // ties: the first listed stays
  }
  return best;
}

Zone* Zones::getZoneByReversePriority(int priority) const {
  Zone* best = nullptr;
  for (POSITION pos = zones_->GetHeadPosition(); pos;) {
    Zone* z = zones_->GetNext(pos);
    if (!z || !z->hasValue_Priority()) continue;
    const int p = z->getPriority();
    if (p >= priority) continue;
    if (!best || p > best->getPriority()) best = z;
  }
  return best;
}

double Zones::getZoneOffset(const Zone* zone, double station, int mode) const {
  if (!zone) return 0.0;
  auto width = [&](const Zone* z) { return mode == 1 ? z->getWidthAtSta(station) : z->getStartWidth(); };
  double sum = 0.0;
  int p = 0;
  for (Zone* z = getZoneByPriority(p); z; z = getZoneByPriority(p)) {
    if (z == zone || z->getPriority() > zone->getPriority()) break;
    sum += width(z);
    p = z->getPriority();
  }
  return sum + width(zone);
}

double Zones::getZoneVertOffset(const Zone* zone, double station, double* innerEdge, int mode) const {
  if (!zone) return 0.0;
  double sum = 0.0;
  int p = 0;
  for (Zone* z = getZoneByPriority(p); z; z = getZoneByPriority(p)) {
    if (z->getPriority() > zone->getPriority()) break;
    double s = 0.0, w = 0.0;
    if (mode == 1) {
      s = z->getSlopeAtSta(station);
      w = z->getWidthAtSta(station);
    } else {
      w = z->getStartWidth();
      // A zone without a vertical type has no slope to rise by.
      if (z->getStartVertType() == 1) s = z->getStartVertValue();
      else if (z->getStartVertType() == 2) s = w == 0.0 ? 0.0 : z->getStartVertValue() / w * 100.0;
    }
    if (innerEdge) *innerEdge = sum;
    sum += s * w / 100.0;
    if (z == zone) break;
    p = z->getPriority();
  }
  return sum;
}
