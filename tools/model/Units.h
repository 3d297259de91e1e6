#pragma once
// The units a document's numbers are given in: a Units element holding one selected
// system, Imperial or Metric, with one enumerated unit per quantity.

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/Object.h"

class Units : public Object {
 public:
  Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;
  ~Units() override;
  void toXml(FStream& stream) override;

  virtual Object* getSelectedUnits() const { return selected_; }
  // Deletes the previous system unless it is the one given.
  virtual void setSelectedUnits(Object* system);
  // Metres per linear unit; 1.0 when the system or its linear unit is missing or unknown.
  virtual double getLinearScale() const;
  // The linear unit's short name ("m", "ft", "usft" ...); empty when unknown.
  virtual CString getLinearText() const;

 private:
  Object* selected_ = nullptr;
};

// Both systems keep twelve units in the same order; velocity and flow have no LandXML text.
class UnitSystem : public Object {
 public:
  enum Quantity {
    kArea,
    kLinear,
    kVolume,
    kTemperature,
    kPressure,
    kDiameter,
    kWidth,
    kHeight,
    kVelocity,
    kFlow,
    kAngular,
    kDirection,
    kQuantityCount
  };

 protected:
  UnitSystem();
  int value(Quantity q) const { return values_[q]; }
  void set(Quantity q, int v) {
    values_[q] = v;
    present_[q] = true;
  }
  bool has(Quantity q) const { return present_[q]; }
  void reset(Quantity q) { present_[q] = false; }

 private:
  int values_[kQuantityCount] = {};
  bool present_[kQuantityCount] = {};
};

#define TW_UNIT_QUAD(Name, Enum, Q)                           \
  virtual Enum::Values get##Name() const { return value(Q); } \
  virtual void set##Name(Enum::Values v) { set(Q, v); }       \
  virtual bool hasValue_##Name() const { return has(Q); }     \
  virtual void resetValue_##Name() { reset(Q); }

class Imperial : public UnitSystem {
 public:
  Imperial();
  ~Imperial() override;
  void toXml(FStream& stream) override;
  void OnStartElement(const wchar_t** attributes);

  TW_UNIT_QUAD(AreaUnit, EnumImpArea, kArea)
  TW_UNIT_QUAD(LinearUnit, EnumImpLinear, kLinear)
  TW_UNIT_QUAD(VolumeUnit, EnumImpVolume, kVolume)
  TW_UNIT_QUAD(TemperatureUnit, EnumImpTemperature, kTemperature)
  TW_UNIT_QUAD(PressureUnit, EnumImpPressure, kPressure)
  TW_UNIT_QUAD(DiameterUnit, EnumImpDiameter, kDiameter)
  TW_UNIT_QUAD(WidthUnit, EnumImpWidth, kWidth)
  TW_UNIT_QUAD(HeightUnit, EnumImpHeight, kHeight)
  TW_UNIT_QUAD(VelocityUnit, EnumImpVelocity, kVelocity)
  TW_UNIT_QUAD(FlowUnit, EnumImpFlow, kFlow)
  TW_UNIT_QUAD(AngularUnit, EnumAngularType, kAngular)
  TW_UNIT_QUAD(DirectionUnit, EnumAngularType, kDirection)
};

class Metric : public UnitSystem {
 public:
  Metric();
  ~Metric() override;
  void toXml(FStream& stream) override;
  void OnStartElement(const wchar_t** attributes);

  TW_UNIT_QUAD(AreaUnit, EnumMetArea, kArea)
  TW_UNIT_QUAD(LinearUnit, EnumMetLinear, kLinear)
  TW_UNIT_QUAD(VolumeUnit, EnumMetVolume, kVolume)
  TW_UNIT_QUAD(TemperatureUnit, EnumMetTemperature, kTemperature)
  TW_UNIT_QUAD(PressureUnit, EnumMetPressure, kPressure)
  TW_UNIT_QUAD(DiameterUnit, EnumMetDiameter, kDiameter)
  TW_UNIT_QUAD(WidthUnit, EnumMetWidth, kWidth)
  TW_UNIT_QUAD(HeightUnit, EnumMetHeight, kHeight)
  TW_UNIT_QUAD(VelocityUnit, EnumMetVelocity, kVelocity)
  TW_UNIT_QUAD(FlowUnit, EnumMetFlow, kFlow)
  TW_UNIT_QUAD(AngularUnit, EnumAngularType, kAngular)
  TW_UNIT_QUAD(DirectionUnit, EnumAngularType, kDirection)
};

#undef TW_UNIT_QUAD
