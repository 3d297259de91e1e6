#pragma once
// Horizontal geometry: the common base of the elements of an alignment's geometry list
// (lines, curves, spirals, chains), the list itself and the straight line.
//
// Distances along an element run from its start point in its direction; offsets are
// perpendicular, positive to the right of the direction of travel. Directions are azimuths
// in decimal degrees clockwise from north.

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"
#include "tools/model/ObjectCollection.h"

struct PNT;
class Start;
class End;
class PntList;

class CoordGeomType : public Object {
 public:
  explicit CoordGeomType(Object* parent = nullptr) : Object(parent) {}
  CoordGeomType(const CoordGeomType&) = default;

  // "chain", "spiral", "curve", "line" by element type; an empty text otherwise.
  const wchar_t* getLabel() const;

  virtual double getLength();
  virtual void setLength(double length);
  virtual bool hasValue_Length();
  virtual void resetValue_Length();
  // The point at a distance and offset; 1 when the distance lies on the element.
  virtual int getPntAtDistanceOffset(PNT* out, double distance, double offset);
  // The distance and offset of a position; 1 when found.
  virtual int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing);
};

class CoordGeom : public Object {
 public:
  explicit CoordGeom(Object* parent);
  CoordGeom(const CoordGeom&) = delete;
  CoordGeom& operator=(const CoordGeom&) = delete;
  ~CoordGeom() override;
  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;

  virtual void DoContextMenu() {}
  virtual const ObjectCollection& GeomList() const { return list_; }
  virtual ObjectCollection& GeomList() { return list_; }
  // The Feature elements after the geometry (written last, as the schema orders them).
  const FeatureCollection& Feature() const { return features_; }
  FeatureCollection& Feature() { return features_; }

  virtual CString getDesc() const { return desc_; }
  virtual void setDesc(CString v) {
    desc_ = v;
    hasDesc_ = true;
  }
  virtual bool hasValue_Desc() const { return hasDesc_; }
  virtual void resetValue_Desc() { hasDesc_ = false; }
  virtual CString getName() const { return name_; }
  virtual void setName(CString v) {
    name_ = v;
    hasName_ = true;
  }
  virtual bool hasValue_Name() const { return hasName_; }
  virtual void resetValue_Name() { hasName_ = false; }
  virtual EnumStateType::Values getState() const { return state_; }
  virtual void setState(EnumStateType::Values v) {
    state_ = v;
    hasState_ = true;
  }
  virtual bool hasValue_State() const { return hasState_; }
  virtual void resetValue_State() { hasState_ = false; }

  // The sum of the elements' lengths.
  double getLength();

  void OnStartElement(const wchar_t** attributes);
  void OnEndElement();

 private:
  CString name_, desc_;
  EnumStateType::Values state_ = 0;
  bool hasName_ = false, hasDesc_ = false, hasState_ = false;
  ObjectCollection list_;
  FeatureCollection features_;
};

class Line : public CoordGeomType {
 public:
  explicit Line(Object* parent);
  explicit Line(const Line* source);
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() override;
  void toXml(FStream& stream) override;

  // Gives the line new Start and End points without coordinates.
  void Init();
  void Copy(const Line* source);

  // The stored length; computed from the points (and not kept as present) when absent.
  double getLength() override;
  void setLength(double v) override {
    length_ = v;
    hasLength_ = true;
  }
  void resetValue_Length() override { hasLength_ = false; }

  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  virtual Start* getStart() const { return start_; }
  virtual void setStart(Start* p) { start_ = p; }
  virtual End* getEnd() const { return end_; }
  virtual void setEnd(End* p) { end_ = p; }
  virtual CString getDesc() const { return desc_; }
  virtual void setDesc(CString v) {
    desc_ = v;
    hasDesc_ = true;
  }
  virtual bool hasValue_Desc() const { return hasDesc_; }
  virtual void resetValue_Desc() { hasDesc_ = false; }
  // The stored direction; computed from the points and kept when absent.
  virtual double getDir();
  virtual void setDir(double v) {
    dir_ = v;
    hasDir_ = true;
  }
  virtual bool hasValue_Dir() const { return hasDir_; }
  virtual void resetValue_Dir() { hasDir_ = false; }
  virtual bool hasValue_Length() const { return hasLength_; }
  virtual CString getName() const { return name_; }
  virtual void setName(CString v) {
    name_ = v;
    hasName_ = true;
  }
  virtual bool hasValue_Name() const { return hasName_; }
  virtual void resetValue_Name() { hasName_ = false; }
  virtual double getStaStart() const { return staStart_; }
  virtual void setStaStart(double v) {
    staStart_ = v;
    hasStaStart_ = true;
  }
  virtual bool hasValue_StaStart() const { return hasStaStart_; }
  virtual void resetValue_StaStart() { hasStaStart_ = false; }
  virtual EnumStateType::Values getState() const { return state_; }
  virtual void setState(EnumStateType::Values v) {
    state_ = v;
    hasState_ = true;
  }
  virtual bool hasValue_State() const { return hasState_; }
  virtual void resetValue_State() { hasState_ = false; }
  virtual CString getOID() const { return oID_; }
  virtual void setOID(CString v) {
    oID_ = v;
    hasOID_ = true;
  }
  virtual bool hasValue_OID() const { return hasOID_; }
  virtual void resetValue_OID() { hasOID_ = false; }

  // Recomputes length and direction from the points, presence unchanged.
  void UpdateLengthAndDir();
  // Sets the direction (present) to the azimuth from start to end.
  void Validate();
  void OnStartElement(const wchar_t** attributes);

 private:
  void ResetToDefaults();

  Start* start_ = nullptr;
  End* end_ = nullptr;
  FeatureCollection* feature_ = nullptr;
  CString desc_, name_, oID_;
  double dir_ = kNullValue;
  double length_ = 0.0;
  double staStart_ = kNullValue;
  EnumStateType::Values state_ = 0;
  bool hasDesc_ = false, hasDir_ = false, hasLength_ = false, hasName_ = false;
  bool hasStaStart_ = false, hasState_ = false, hasOID_ = false;
};

// The LandXML irregular line: kept as data, never read from a file nor written.
class IrregularLine : public Object {
 public:
  IrregularLine() : Object(nullptr) {}
  ~IrregularLine() override;

  // Points and list are not owned.
  virtual Start* getStart() const { return start_; }
  virtual void setStart(Start* p) { start_ = p; }
  virtual End* getEnd() const { return end_; }
  virtual void setEnd(End* p) { end_ = p; }
  virtual CString getDesc() const { return desc_; }
  virtual void setDesc(CString v) { desc_ = v; }
  virtual bool hasValue_Desc() const { return !desc_.IsEmpty(); }
  virtual void resetValue_Desc() { desc_.Empty(); }
  virtual PntList* getPntList() const { return pntList_; }
  virtual void setPntList(PntList* p) { pntList_ = p; }
  virtual double getDir() const { return dir_; }
  virtual void setDir(double v) { dir_ = v; }
  virtual bool hasValue_Dir() const { return IsDefinedValue(dir_); }
  virtual void resetValue_Dir() { dir_ = kNullValue; }
  virtual double getLength() const { return length_; }
  virtual void setLength(double v) { length_ = v; }
  virtual bool hasValue_Length() const { return IsDefinedValue(length_); }
  virtual void resetValue_Length() { length_ = kNullValue; }
  virtual CString getName() const { return name_; }
  virtual void setName(CString v) { name_ = v; }
  virtual bool hasValue_Name() const { return !name_.IsEmpty(); }
  virtual void resetValue_Name() { name_.Empty(); }
  virtual double getStaStart() const { return staStart_; }
  virtual void setStaStart(double v) { staStart_ = v; }
  virtual bool hasValue_StaStart() const { return IsDefinedValue(staStart_); }
  virtual void resetValue_StaStart() { staStart_ = kNullValue; }
  virtual EnumStateType::Values getState() const { return state_; }
  virtual void setState(EnumStateType::Values v) { state_ = v; }
  virtual bool hasValue_State() const { return state_ != 0; }
  virtual void resetValue_State() { state_ = 0; }
  virtual CString getOID() const { return oID_; }
  virtual void setOID(CString v) { oID_ = v; }
  virtual bool hasValue_OID() const { return !oID_.IsEmpty(); }
  virtual void resetValue_OID() { oID_.Empty(); }

  void OnEndElement(const wchar_t* text);

 private:
  Start* start_ = nullptr;
  End* end_ = nullptr;
  PntList* pntList_ = nullptr;
  CString name_, desc_, oID_;
  EnumStateType::Values state_ = 0;
  double dir_ = kNullValue, length_ = kNullValue, staStart_ = kNullValue;
};
