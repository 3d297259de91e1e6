#pragma once
// The components that refine a template zone over a station range: width transitions,
// slope or vertical-distance transitions, cut and fill slopes, hinges of a side and
// materials. A range covers a station when staStart <= station <= staEnd (no tolerance).

#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"

// The zone vertical type of the named attribute (1 slope, 2 vertical distance), or -1 when
// there is none or it names neither. Besides the schema's words it takes "vertDistance",
// which files written before were given for a vertical distance.
int ReadZoneVertType(const wchar_t** attributes, const wchar_t* name);

class ZoneWidth : public Object {
 public:
  explicit ZoneWidth(Object* parent);
  ZoneWidth(const ZoneWidth&) = default;
  ZoneWidth& operator=(const ZoneWidth&) = default;
  ~ZoneWidth() override;
  void toXml(FStream& stream) override;

  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaEnd, staEnd_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StartWidth, startWidth_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(EndWidth, endWidth_)

  void OnStartElement(const wchar_t** attributes);
  // Takes every attribute the source has.
  void Copy(const ZoneWidth* source);

 private:
  double staStart_ = kNullValue, staEnd_ = kNullValue;
  double startWidth_ = kNullValue, endWidth_ = kNullValue;
};

// Vertical values of type 1 are cross slopes in percent, of type 2 vertical distances across
// the zone. The parabolic stations are kept and written but not computed with.
class ZoneSlope : public Object {
 public:
  explicit ZoneSlope(Object* parent);
  ZoneSlope(const ZoneSlope&) = default;
  ZoneSlope& operator=(const ZoneSlope&) = default;
  ~ZoneSlope() override;
  void toXml(FStream& stream) override;

  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaEnd, staEnd_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StartVertValue, startVertValue_)
  TW_MODEL_NONZERO_QUAD(EnumZoneVertType::Values, StartVertType, startVertType_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(EndVertValue, endVertValue_)
  TW_MODEL_NONZERO_QUAD(EnumZoneVertType::Values, EndVertType, endVertType_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(ParabolicStartStation, parabolicStartStation_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(ParabolicEndStation, parabolicEndStation_)

  void OnStartElement(const wchar_t** attributes);
  void Copy(const ZoneSlope* source);

 private:
  double staStart_ = kNullValue, staEnd_ = kNullValue;
  double parabolicEndStation_ = kNullValue, parabolicStartStation_ = kNullValue;
  double endVertValue_ = kNullValue, startVertValue_ = kNullValue;
  EnumZoneVertType::Values startVertType_ = 0, endVertType_ = 0;
};

// Cut and fill slopes are held as given; no unit or sign convention is applied here.
class ZoneCutFill : public Object {
 public:
  explicit ZoneCutFill(Object* parent);
  ZoneCutFill(const ZoneCutFill&) = default;
  ZoneCutFill& operator=(const ZoneCutFill&) = default;
  ~ZoneCutFill() override;
  void toXml(FStream& stream) override;

  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaEnd, staEnd_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(CutSlope, cutSlope_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(FillSlope, fillSlope_)

  void OnStartElement(const wchar_t** attributes);
  void Copy(const ZoneCutFill* source);

 private:
  double staStart_ = kNullValue, staEnd_ = kNullValue;
  double cutSlope_ = kNullValue, fillSlope_ = kNullValue;
};

// A hinge of a template side. Priorities are positive, so a zone reference of 0 means none.
class ZoneHinge : public Object {
 public:
  explicit ZoneHinge(Object* parent);
  ZoneHinge(const ZoneHinge&) = default;
  ZoneHinge& operator=(const ZoneHinge&) = default;
  ~ZoneHinge() override;
  void toXml(FStream& stream) override;

  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaEnd, staEnd_)
  TW_MODEL_NONZERO_QUAD(EnumZoneHingeType::Values, HingeType, hingeType_)
  virtual int getZonePriorityRef() const { return zonePriorityRef_; }
  virtual void setZonePriorityRef(int v) { zonePriorityRef_ = v; }
  virtual bool hasValue_ZonePriorityRef() const { return zonePriorityRef_ > 0; }
  virtual void resetValue_ZonePriorityRef() { zonePriorityRef_ = 0; }

  void OnStartElement(const wchar_t** attributes);

 private:
  double staStart_ = kNullValue, staEnd_ = kNullValue;
  int zonePriorityRef_ = 0;
  EnumZoneHingeType::Values hingeType_ = 0;
};

// Kept only; materials have no text form and are never read or written.
class ZoneMaterial : public Object {
 public:
  ZoneMaterial();
  ZoneMaterial(const ZoneMaterial&) = default;
  ZoneMaterial& operator=(const ZoneMaterial&) = default;
  ~ZoneMaterial() override;

  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_NULLABLE_DOUBLE_QUAD(StaEnd, staEnd_)
  TW_MODEL_NONZERO_QUAD(EnumZoneMaterialType::Values, Material, material_)

 private:
  double staStart_ = kNullValue, staEnd_ = kNullValue;
  EnumZoneMaterialType::Values material_ = 0;
};

// The component lists of a zone. copyFrom appends a parentless copy of every member of the
// source, in order; members already in the target stay.
class ZoneWidthCollection : public OwningPtrList<ZoneWidth> {
 public:
  void toXml(FStream& stream) const { WriteMembers(stream); }
  static void copyFrom(ZoneWidthCollection& target, const ZoneWidthCollection& source);
};

class ZoneSlopeCollection : public OwningPtrList<ZoneSlope> {
 public:
  void toXml(FStream& stream) const { WriteMembers(stream); }
  static void copyFrom(ZoneSlopeCollection& target, const ZoneSlopeCollection& source);
};

class ZoneCutFillCollection : public OwningPtrList<ZoneCutFill> {
 public:
  void toXml(FStream& stream) const { WriteMembers(stream); }
  static void copyFrom(ZoneCutFillCollection& target, const ZoneCutFillCollection& source);
};

class ZoneMaterialCollection : public OwningPtrList<ZoneMaterial> {
 public:
  void toXml(FStream& stream) const { WriteMembers(stream); }
};

class ZoneCrossSectStructureCollection : public OwningNameMap<Object> {
 public:
  void toXml(FStream& stream) const { WriteMembers(stream); }
};

class ZoneHingeCollection : public Object, public OwningPtrList<ZoneHinge> {
 public:
  ZoneHingeCollection() : Object(nullptr) {}
  ~ZoneHingeCollection() override { DeleteMembers(); }
  void toXml(FStream& stream) override { WriteMembers(stream); }
};
