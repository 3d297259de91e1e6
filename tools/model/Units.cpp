#include "tools/model/Units.h"

#include "tools/model/FStream.h"
#include "tools/model/ValueObject.h"

Units::Units() : Object(nullptr) { setType(eUnits); }

Units::~Units() { delete selected_; }

void Units::setSelectedUnits(Object* system) {
  if (selected_ != system) delete selected_;
  selected_ = system;
}

double Units::getLinearScale() const {
  if (!selected_) return 1.0;
  if (selected_->getType() == eImperial) {
    const auto* imp = static_cast<const Imperial*>(selected_);
    if (!imp->hasValue_LinearUnit()) return 1.0;
    switch (imp->getLinearUnit()) {
      case 1: return 0.3048;
      case 2: return 1200.0 / 3937.0;
      case 3: return 0.0254;
      case 4: return 1609.344;
      default: return 1.0;
    }
  }
  if (selected_->getType() == eMetric) {
    const auto* met = static_cast<const Metric*>(selected_);
    if (!met->hasValue_LinearUnit()) return 1.0;
    switch (met->getLinearUnit()) {
      case 1: return 0.001;
      case 2: return 0.01;
      case 3: return 1.0;
      case 4: return 1000.0;
      default: return 1.0;
    }
  }
  return 1.0;
}

CString Units::getLinearText() const {
  if (!selected_) return CString();
  if (selected_->getType() == eImperial) {
    const auto* imp = static_cast<const Imperial*>(selected_);
    if (!imp->hasValue_LinearUnit()) return CString();
    switch (imp->getLinearUnit()) {
      case 1: return L"ft";
      case 2: return L"usft";
      case 3: return L"\"";
      case 4: return L"mi";
      default: return CString();
    }
  }
  if (selected_->getType() == eMetric) {
    const auto* met = static_cast<const Metric*>(selected_);
    if (!met->hasValue_LinearUnit()) return CString();
    switch (met->getLinearUnit()) {
      case 1: return L"mm";
      case 2: return L"cm";
      case 3: return L"m";
      case 4: return L"km";
      default: return CString();
    }
  }
  return CString();
}

void Units::toXml(FStream& stream) {
  stream.write(L"<Units>");
  if (selected_) selected_->toXml(stream);
  stream.write(L"</Units>");
}

UnitSystem::UnitSystem() : Object(nullptr) { setLoadFlag(kLoadCache); }

namespace {

template <class Enum>
void WriteUnit(FStream& stream, const wchar_t* name, int value) {
  WriteAttrOpen(stream, name);
  Enum::streamOut(value, stream);
  WriteAttrClose(stream);
}

template <class Enum, class System, class Setter>
void ReadUnit(System& system, const wchar_t* name, const wchar_t** attributes, Setter set) {
  CString v;
  if (!Object::xmlGetAttr(v, name, attributes)) return;
  const int e = Enum::parseString(v);
  if (e >= 0) (system.*set)(e);
}

// Both systems write the same attributes in the same order.
template <class System, class Area, class Linear, class Volume, class Temperature, class Pressure, class Diameter,
          class Width, class Height>
void WriteSystem(System& s, FStream& stream, const wchar_t* element) {
  stream.write(L"<");
  stream.write(element);
  if (s.hasValue_AreaUnit()) WriteUnit<Area>(stream, L"areaUnit", s.getAreaUnit());
  if (s.hasValue_LinearUnit()) WriteUnit<Linear>(stream, L"linearUnit", s.getLinearUnit());
  if (s.hasValue_VolumeUnit()) WriteUnit<Volume>(stream, L"volumeUnit", s.getVolumeUnit());
  if (s.hasValue_TemperatureUnit()) WriteUnit<Temperature>(stream, L"temperatureUnit", s.getTemperatureUnit());
  if (s.hasValue_PressureUnit()) WriteUnit<Pressure>(stream, L"pressureUnit", s.getPressureUnit());
  if (s.hasValue_DiameterUnit()) WriteUnit<Diameter>(stream, L"diameterUnit", s.getDiameterUnit());
  if (s.hasValue_WidthUnit()) WriteUnit<Width>(stream, L"widthUnit", s.getWidthUnit());
  if (s.hasValue_HeightUnit()) WriteUnit<Height>(stream, L"heightUnit", s.getHeightUnit());
  if (s.hasValue_AngularUnit()) WriteUnit<EnumAngularType>(stream, L"angularUnit", s.getAngularUnit());
  if (s.hasValue_DirectionUnit()) WriteUnit<EnumAngularType>(stream, L"directionUnit", s.getDirectionUnit());
  stream.write(L"></");
  stream.write(element);
  stream.write(L">");
}

}  // namespace

Imperial::Imperial() { setType(eImperial); }
Imperial::~Imperial() = default;

void Imperial::toXml(FStream& stream) {
  WriteSystem<Imperial, EnumImpArea, EnumImpLinear, EnumImpVolume, EnumImpTemperature, EnumImpPressure, EnumImpDiameter,
              EnumImpWidth, EnumImpHeight>(*this, stream, L"Imperial");
}

// Every unit that toXml writes is read back, so reading and saving a document keeps them.
void Imperial::OnStartElement(const wchar_t** attributes) {
  ReadUnit<EnumImpArea>(*this, L"areaUnit", attributes, &Imperial::setAreaUnit);
  ReadUnit<EnumImpLinear>(*this, L"linearUnit", attributes, &Imperial::setLinearUnit);
  ReadUnit<EnumImpVolume>(*this, L"volumeUnit", attributes, &Imperial::setVolumeUnit);
  ReadUnit<EnumImpTemperature>(*this, L"temperatureUnit", attributes, &Imperial::setTemperatureUnit);
  ReadUnit<EnumImpPressure>(*this, L"pressureUnit", attributes, &Imperial::setPressureUnit);
  ReadUnit<EnumImpDiameter>(*this, L"diameterUnit", attributes, &Imperial::setDiameterUnit);
  ReadUnit<EnumImpWidth>(*this, L"widthUnit", attributes, &Imperial::setWidthUnit);
  ReadUnit<EnumImpHeight>(*this, L"heightUnit", attributes, &Imperial::setHeightUnit);
  ReadUnit<EnumAngularType>(*this, L"angularUnit", attributes, &Imperial::setAngularUnit);
  ReadUnit<EnumAngularType>(*this, L"directionUnit", attributes, &Imperial::setDirectionUnit);
}

Metric::Metric() { setType(eMetric); }
Metric::~Metric() = default;

void Metric::toXml(FStream& stream) {
  WriteSystem<Metric, EnumMetArea, EnumMetLinear, EnumMetVolume, EnumMetTemperature, EnumMetPressure, EnumMetDiameter,
              EnumMetWidth, EnumMetHeight>(*this, stream, L"Metric");
}

void Metric::OnStartElement(const wchar_t** attributes) {
  ReadUnit<EnumMetArea>(*this, L"areaUnit", attributes, &Metric::setAreaUnit);
  ReadUnit<EnumMetLinear>(*this, L"linearUnit", attributes, &Metric::setLinearUnit);
  ReadUnit<EnumMetVolume>(*this, L"volumeUnit", attributes, &Metric::setVolumeUnit);
  ReadUnit<EnumMetTemperature>(*this, L"temperatureUnit", attributes, &Metric::setTemperatureUnit);
  ReadUnit<EnumMetPressure>(*this, L"pressureUnit", attributes, &Metric::setPressureUnit);
  ReadUnit<EnumMetDiameter>(*this, L"diameterUnit", attributes, &Metric::setDiameterUnit);
  ReadUnit<EnumMetWidth>(*this, L"widthUnit", attributes, &Metric::setWidthUnit);
  ReadUnit<EnumMetHeight>(*this, L"heightUnit", attributes, &Metric::setHeightUnit);
  ReadUnit<EnumAngularType>(*this, L"angularUnit", attributes, &Metric::setAngularUnit);
  ReadUnit<EnumAngularType>(*this, L"directionUnit", attributes, &Metric::setDirectionUnit);
}
