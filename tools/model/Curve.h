#pragma once
// The circular arc of a horizontal geometry list and its solver. The solver takes the start
// point, start direction, rotation and one pair of known quantities (chosen by the
// calculation-method word), derives every other quantity and places the centre, PI and end;
// or, from the start, centre and end points, derives the rest without moving any point.

#include "platform/framework/values/CString.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"

namespace tw::model {
class CalcServices;
}
class Start;
class Center;
class End;
class POI;
class PointType;
class LXFeature;
struct segment_pnt;

class Curve : public CoordGeomType {
 public:
  // Calculation-method bits: which quantities are known.
  enum : unsigned {
    kKnownStart = 0x1,
    kKnownCenter = 0x2,
    kKnownEnd = 0x4,
    kKnownRot = 0x8,
    kKnownRadius = 0x10,
    kKnownLength = 0x20,
    kKnownChord = 0x40,
    kKnownChordDir = 0x80,
    kKnownDegreeArc = 0x100,
    kKnownDegreeChord = 0x200,
    kKnownDelta = 0x400,
    kKnownDirStart = 0x800
  };
  static constexpr unsigned kMethodThreePoint = 15;
  static constexpr unsigned kMethodRadiusLength = 2105;

  explicit Curve(Object* parent);
  explicit Curve(const Curve* source);
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;
  ~Curve() override;
  void toXml(FStream& stream) override;

  // Gives the curve the Start, Center, PI and End it lacks (at easting 0, northing 0), then
  // staStart 0 and rotation "cw".
  void Init();
  void Init(PNT* start, PNT* centre, PNT* end, int clockwise);
  void Copy(const Curve* source);

  int CalcCurv();
  // Solves from the three points (method 15), keeping the method word.
  void Validate();
  // Moves the start to the point (or its reference), optionally sets the start direction,
  // and re-solves from radius and length.
  void UpdateStart(PointType* point, double direction, int setDirection);

  // The length, solved from the three points first when it is absent.
  double getLength() override;
  void setLength(double v) override {
    length_ = v;
    has_length_ = true;
  }
  void resetValue_Length() override { has_length_ = false; }
  int getPntAtDistanceOffset(PNT* out, double distance, double offset) override;
  int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) override;

  // Where the full circle meets the line through from along azimuth (2 when found).
  virtual int getIntersect(PNT* from, double azimuth, PNT* first, PNT* second);
  virtual Start* getStart() const { return start_; }
  virtual void setStart(Start* p) { start_ = p; }
  virtual Center* getCenter() const { return center_; }
  virtual void setCenter(Center* p) { center_ = p; }
  virtual End* getEnd() const { return end_; }
  virtual void setEnd(End* p) { end_ = p; }
  virtual POI* getPI() const { return pi_; }
  virtual void setPI(POI* p) { pi_ = p; }
  virtual LXFeature* getFeature() const { return feature_; }
  virtual void setFeature(LXFeature* p) { feature_ = p; }

  TW_MODEL_ENUM_QUAD(EnumClockwise, Rot, rot_)
  TW_MODEL_DOUBLE_QUAD(Chord, chord_)
  TW_MODEL_ENUM_QUAD(EnumCurveType, CrvType, crvType_)
  TW_MODEL_DOUBLE_QUAD(Delta, delta_)
  TW_MODEL_TEXT_QUAD(Desc, desc_)
  TW_MODEL_DOUBLE_QUAD(DirEnd, dirEnd_)
  TW_MODEL_DOUBLE_QUAD(DirStart, dirStart_)
  TW_MODEL_DOUBLE_QUAD(External, external_)
  virtual bool hasValue_Length() const { return has_length_; }
  TW_MODEL_DOUBLE_QUAD(MidOrd, midOrd_)
  TW_MODEL_TEXT_QUAD(Name, name_)
  TW_MODEL_DOUBLE_QUAD(Radius, radius_)
  TW_MODEL_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_ENUM_QUAD(EnumStateType, State, state_)
  TW_MODEL_DOUBLE_QUAD(Tangent, tangent_)
  TW_MODEL_TEXT_QUAD(OID, oID_)

  double getDegreeOfCurveArc() const { return degreeArc_; }
  void setDegreeOfCurveArc(double v) { degreeArc_ = v; }
  double getDegreeOfCurveChord() const { return degreeChord_; }
  void setDegreeOfCurveChord(double v) { degreeChord_ = v; }
  double getDirChord() const { return dirChord_; }
  void setDirChord(double v) { dirChord_ = v; }
  unsigned GetCalcMethod() const { return method_; }
  void SetCalcMethod(unsigned method) { method_ = method; }

  // A new three-node figure chain (start, centre, end) for the arc; the caller owns it.
  segment_pnt* getSegment(segment_pnt* unused);

  void OnStartElement(const wchar_t** attributes);

 protected:
  // Places centre, PI and end from the start, start direction, rotation, radius, delta,
  // chord and tangent. With moveCenter false the centre stays where it is.
  int CalcCurvCommon(bool moveCenter = true);

 private:
  void lowInit();
  void lowCopy(const Curve* source);
  int SolveThreePoint();
  int LongArcFlag(tw::model::CalcServices* calc, PNT* s, PNT* c, PNT* e) const;
  void DeleteChildren();

  Start* start_ = nullptr;
  Center* center_ = nullptr;
  End* end_ = nullptr;
  POI* pi_ = nullptr;
  LXFeature* feature_ = nullptr;
  EnumClockwise::Values rot_ = 0;
  CString desc_, name_, oID_;
  EnumStateType::Values state_ = 0;
  EnumCurveType::Values crvType_ = 0;
  bool has_length_ = false, has_rot_ = false, has_chord_ = false, has_crvType_ = false;
  bool has_delta_ = false, has_desc_ = false, has_dirEnd_ = false, has_dirStart_ = false;
  bool has_external_ = false, has_midOrd_ = false, has_name_ = false, has_radius_ = false;
  bool has_staStart_ = false, has_state_ = false, has_tangent_ = false, has_oID_ = false;
  double dirStart_ = 0.0, dirEnd_ = 0.0, delta_ = 0.0, external_ = 0.0, chord_ = 0.0;
  double midOrd_ = 0.0, length_ = 0.0, radius_ = 0.0, staStart_ = 0.0, tangent_ = 0.0;
  double degreeArc_ = 0.0, degreeChord_ = 0.0, dirChord_ = 0.0;
  unsigned method_ = kMethodRadiusLength;
};
