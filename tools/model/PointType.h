#pragma once
// The point of the job model: northing, easting and elevation plus the LandXML point
// attributes. A point either carries its own coordinates or names another job point in its
// pntRef; coordinate queries then ask the program for that point at every call.
// Start, Center, End and POI are the defining points of the geometry elements.

#include <memory>

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ValueObject.h"

struct PNT;

class PointType : public DoubleCollection {
 public:
  PointType();
  // A new point with the source's values (see Copy).
  explicit PointType(const PointType* source);
  PointType(const PointType&) = default;
  PointType& operator=(const PointType&) = default;
  ~PointType() override;

  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;

  virtual void OnStartElement(const wchar_t** attributes);
  // The element text "northing easting [elevation]".
  virtual void OnEndElement(wchar_t* text);
  // The same text as the parser's UTF-8 bytes (for the importer's points, which have no other
  // reading of their text).
  void OnEndElementBytes(const char* text);

  virtual CString getName() const { return texts_.Get().name; }
  virtual void setName(CString v);
  virtual bool hasValue_Name() const { return hasName_; }
  virtual void resetValue_Name() { hasName_ = false; }
  virtual CString getDesc() const { return texts_.Get().desc; }
  virtual void setDesc(CString v);
  virtual bool hasValue_Desc() const { return hasDesc_; }
  virtual void resetValue_Desc() { hasDesc_ = false; }
  virtual CString getCode() const { return texts_.Get().code; }
  virtual void setCode(CString v);
  virtual bool hasValue_Code() const { return hasCode_; }
  virtual void resetValue_Code() { hasCode_ = false; }
  virtual EnumStateType::Values getState() const { return texts_.Get().state; }
  virtual void setState(EnumStateType::Values v) {
    texts_.Set().state = v;
    hasState_ = true;
  }
  virtual bool hasValue_State() const { return hasState_; }
  virtual void resetValue_State() { hasState_ = false; }
  virtual CString getPntRef() const { return texts_.Get().pntRef; }
  virtual void setPntRef(CString v);
  virtual bool hasValue_PntRef() const { return hasPntRef_; }
  virtual void resetValue_PntRef() { hasPntRef_ = false; }
  virtual EnumPointGeometryType::Values getPointGeometry() const { return texts_.Get().pointGeometry; }
  virtual void setPointGeometry(EnumPointGeometryType::Values v) {
    texts_.Set().pointGeometry = v;
    hasPointGeometry_ = true;
  }
  virtual bool hasValue_PointGeometry() const { return hasPointGeometry_; }
  virtual void resetValue_PointGeometry() { hasPointGeometry_ = false; }
  virtual EnumDTMAttributeType::Values getDTMAttribute() const { return texts_.Get().dtmAttribute; }
  virtual void setDTMAttribute(EnumDTMAttributeType::Values v) {
    texts_.Set().dtmAttribute = v;
    hasDTMAttribute_ = true;
  }
  virtual bool hasValue_DTMAttribute() const { return hasDTMAttribute_; }
  virtual void resetValue_DTMAttribute() { hasDTMAttribute_ = false; }
  virtual CString getTimeStamp() const { return texts_.Get().timeStamp; }
  virtual void setTimeStamp(CString v);
  virtual bool hasValue_TimeStamp() const { return hasTimeStamp_; }
  virtual void resetValue_TimeStamp() { hasTimeStamp_ = false; }
  virtual EnuvOzudedRoleType::Values getRole() const { return texts_.Get().role; }
  virtual void setRole(EnuvOzudedRoleType::Values v) {
    texts_.Set().role = v;
    hasRole_ = true;
  }
  virtual bool hasValue_Role() const { return hasRole_; }
  virtual void resetValue_Role() { hasRole_ = false; }

  // Coordinates: a stored value first, else the referenced point's, else the null value.
  // Virtual so that the job's point class answers for a referenced point itself.
  virtual double getNorthing() const;
  virtual double getEasting() const;
  virtual double getElevation() const;
  // The null value resets that coordinate only; any other value ends the reference first.
  void setNorthing(double v);
  void setEasting(double v);
  void setElevation(double v);

  // Writes the resolved easting, northing and elevation into the record.
  void getPnt(PNT& record) const;

  // Takes the source's attributes, and its stored coordinates or its reference.
  void Copy(const PointType* source);

 protected:
  // Writes the attributes, ">" and the stored coordinates (no element name, no end tag).
  void WriteBody(FStream& stream);
  void WriteElement(FStream& stream, const wchar_t* elementName);

 private:
  enum class Axis { North, East, Elev };
  double Resolve(Axis axis) const;
  // Takes the n numbers read from an element text as its position.
  void TakePosition(const double v[3], int n);
  void ClearAttributes();
  void CopyValues(const PointType* source);

  // The texts and enumerated attributes, made when the first one is set: most points of a
  // large surface have none, and empty ones would be most of such a point's size.
  class Texts {
   public:
    struct Values {
      CString name, desc, code, pntRef, timeStamp;
      EnumStateType::Values state = 0;
      EnumPointGeometryType::Values pointGeometry = 0;
      EnumDTMAttributeType::Values dtmAttribute = 0;
      EnuvOzudedRoleType::Values role = 0;
    };
    Texts() = default;
    Texts(const Texts& other) : values_(other.values_ ? std::make_unique<Values>(*other.values_) : nullptr) {}
    Texts& operator=(const Texts& other) {
      if (this != &other) values_ = other.values_ ? std::make_unique<Values>(*other.values_) : nullptr;
      return *this;
    }
    const Values& Get() const { return values_ ? *values_ : None(); }
    Values& Set() {
      if (!values_) values_ = std::make_unique<Values>();
      return *values_;
    }
    void Clear() { values_.reset(); }

   private:
    static const Values& None();
    std::unique_ptr<Values> values_;
  };

  Texts texts_;
  bool hasName_ : 1 = false, hasDesc_ : 1 = false, hasCode_ : 1 = false, hasState_ : 1 = false;
  bool hasPntRef_ : 1 = false, hasPointGeometry_ : 1 = false, hasDTMAttribute_ : 1 = false;
  bool hasTimeStamp_ : 1 = false, hasRole_ : 1 = false;
};

class Start : public PointType {
 public:
  Start();
  explicit Start(const Start* source) : PointType(source) {}
  ~Start() override;
  void toXml(FStream& stream) override;
};

class Center : public PointType {
 public:
  Center();
  explicit Center(const Center* source) : PointType(source) {}
  ~Center() override;
  void toXml(FStream& stream) override;
};

class End : public PointType {
 public:
  End();
  explicit End(const End* source) : PointType(source) {}
  ~End() override;
  void toXml(FStream& stream) override;
};

// The meeting point of two tangents, written as "PI".
class POI : public PointType {
 public:
  POI() = default;
  explicit POI(const POI* source) : PointType(source) {}
  ~POI() override;
  void toXml(FStream& stream) override;
};

// A copy of a defining point (Start, Center, End, PI ...) whose position is resolved into
// coordinates of its own, so the copy no longer depends on the point it referenced.
template <class P>
P* CopyResolvedPoint(const P* source) {
  P* p = new P(source);
  p->setNorthing(source->getNorthing());
  p->setEasting(source->getEasting());
  return p;
}
