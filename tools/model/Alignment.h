#pragma once
// A horizontal alignment: its attributes, Start point and station equations, and the
// conversions between stations (which equations may break) and distances from its start.
// The program's alignment class adds the geometry lists, profiles and cross sections and
// writes the element.

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"

class Start;

// Where the stationing jumps: the station back, the station ahead and the internal station
// (distance from the alignment's start plus its start station) at that point.
class StaEquation : public Object {
 public:
  StaEquation() : Object(nullptr) {}
  StaEquation(const StaEquation&) = default;
  StaEquation& operator=(const StaEquation&) = default;
  ~StaEquation() override;

  // A station is present when greater than the null value.
  virtual double getStaAhead() const { return staAhead_; }
  virtual void setStaAhead(double v) { staAhead_ = v; }
  virtual bool hasValue_StaAhead() const { return IsDefinedValue(staAhead_); }
  virtual void resetValue_StaAhead() { staAhead_ = kNullValue; }
  virtual double getStaBack() const { return staBack_; }
  virtual void setStaBack(double v) { staBack_ = v; }
  virtual bool hasValue_StaBack() const { return IsDefinedValue(staBack_); }
  virtual void resetValue_StaBack() { staBack_ = kNullValue; }
  virtual double getStaInternal() const { return staInternal_; }
  virtual void setStaInternal(double v) { staInternal_ = v; }
  virtual bool hasValue_StaInternal() const { return IsDefinedValue(staInternal_); }
  virtual void resetValue_StaInternal() { staInternal_ = kNullValue; }
  virtual CString getDesc() const { return desc_; }
  virtual void setDesc(CString v) { desc_ = v; }
  virtual bool hasValue_Desc() const { return !desc_.IsEmpty(); }
  virtual void resetValue_Desc() { desc_.Empty(); }

 private:
  double staInternal_ = kNullValue;
  double staAhead_ = kNullValue;
  double staBack_ = kNullValue;
  CString desc_;
};

class Alignment : public Object {
 public:
  explicit Alignment(Object* parent);
  Alignment(const Alignment&) = delete;
  Alignment& operator=(const Alignment&) = delete;
  ~Alignment() override;

  virtual Start* getStart() const { return start_; }
  void setStart(Start* start) { start_ = start; }
  virtual const StaEquationCollection& staequation() const { return *staEquations_; }
  virtual StaEquationCollection& staequation() { return *staEquations_; }
  virtual const SuperelevationCollection& Superelevation() const { return *superelevation_; }
  virtual SuperelevationCollection& Superelevation() { return *superelevation_; }
  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }

  TW_MODEL_TEXT_QUAD(Name, name_)
  TW_MODEL_DOUBLE_QUAD(Length, length_)
  TW_MODEL_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_TEXT_QUAD(Desc, desc_)
  TW_MODEL_TEXT_QUAD(OID, oID_)
  TW_MODEL_ENUM_QUAD(EnumStateType, State, state_)

  // The stake-out choice, held in memory only (the LandXML reader and writer leave it alone):
  // the names of the vertical profile, the cross-section surface and the template to stake
  // with, and whether cross sections, the template or the current surface give the design.
  CString profileLabel;
  CString sectionLabel;
  CString templateLabel;
  int useSections = 0;
  int useTemplate = 0;
  int useSurface = 0;

  // The program's alignment creates its graphics segment under this name.
  virtual void CreateNDCSegment(CString name);
  using Object::CreateNDCSegment;

  // Distance from the start for a station, equations applied from the last to the first.
  double StationToDistance(double station);
  // Station for a distance from the start; the last equation behind it applies.
  double DistanceToStation(double distance);
  // 1 when the station lies on the alignment (from 0.0001 before its start to its length).
  int StationInRange(double station);
  int GetStaEquationInfoInRange(CString& text, double& station, double from, double to);

  void OnStartElement(const wchar_t** attributes);

 private:
  CString name_, desc_, oID_;
  EnumStateType::Values state_ = 0;
  double length_ = 0.0;
  double staStart_ = 0.0;
  bool has_name_ = false, has_desc_ = false, has_oID_ = false, has_state_ = false;
  bool has_length_ = false, has_staStart_ = false;
  Start* start_ = nullptr;
  StaEquationCollection* staEquations_;
  SuperelevationCollection* superelevation_;
  FeatureCollection* feature_;
};
