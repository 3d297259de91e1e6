#pragma once
// The transition spiral (clothoid) of a horizontal geometry list and its solver. An
// entering spiral has an infinite radius at its start (tangent to arc), a leaving spiral at
// its end (arc to tangent). The solver derives chord, end directions and spiral angle from
// the Start, PI and End (method 15), or places End and PI from the start, start direction,
// length, finite radius and rotation (method 369).

#include "platform/framework/values/CString.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"

class Start;
class End;
class POI;
class PointType;

class Spiral : public CoordGeomType {
 public:
  static constexpr unsigned kMethodThreePoint = 15;
  static constexpr unsigned kMethodFromStart = 369;
  static constexpr int kSeriesTerms = 8;

  explicit Spiral(Object* parent);
  explicit Spiral(const Spiral* source);
  Spiral(const Spiral&) = delete;
  Spiral& operator=(const Spiral&) = delete;
  ~Spiral() override;
  void toXml(FStream& stream) override;

  // Gives the spiral the Start, PI and End it lacks (at easting 0, northing 0) and a
  // clockwise clothoid of length and radii 0.
  void Init();
  void Copy(const Spiral* source);

  int CalcSpiral();
  void Validate();
  void UpdateStart(PointType* point, double direction, int setDirection);

  double getLength() override { return length_; }
  void setLength(double v) override {
    length_ = v;
    has_length_ = true;
  }
  void resetValue_Length() override { has_length_ = false; }
  int getPntAtDistanceOffset(PNT* out, double distance, double offset) override;
  // A numeric search along the spiral for the sample nearest the position.
  int getDistanceOffsetAtPnt(double* distance, double* offset, double easting, double northing) override;

  // A spiral offers no ray intersection: always 0.
  virtual int getIntersect(PNT* from, double azimuth, PNT* first, PNT* second);
  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  virtual Start* getStart() const { return start_; }
  virtual void setStart(Start* p) { start_ = p; }
  virtual POI* getPI() const { return pi_; }
  virtual void setPI(POI* p) { pi_ = p; }
  virtual End* getEnd() const { return end_; }
  virtual void setEnd(End* p) { end_ = p; }
  virtual bool hasValue_Length() const { return has_length_; }

  TW_MODEL_DOUBLE_QUAD(RadiusEnd, radiusEnd_)
  TW_MODEL_DOUBLE_QUAD(RadiusStart, radiusStart_)
  TW_MODEL_ENUM_QUAD(EnumClockwise, Rot, rot_)
  TW_MODEL_ENUM_QUAD(EnumSpiralType, SpiType, spiType_)
  TW_MODEL_DOUBLE_QUAD(Chord, chord_)
  TW_MODEL_DOUBLE_QUAD(Constant, constant_)
  TW_MODEL_TEXT_QUAD(Desc, desc_)
  TW_MODEL_DOUBLE_QUAD(DirEnd, dirEnd_)
  TW_MODEL_DOUBLE_QUAD(DirStart, dirStart_)
  TW_MODEL_TEXT_QUAD(Name, name_)
  TW_MODEL_DOUBLE_QUAD(Theta, theta_)
  TW_MODEL_DOUBLE_QUAD(TotalY, totalY_)
  TW_MODEL_DOUBLE_QUAD(TotalX, totalX_)
  TW_MODEL_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_ENUM_QUAD(EnumStateType, State, state_)
  TW_MODEL_DOUBLE_QUAD(TanLong, tanLong_)
  TW_MODEL_DOUBLE_QUAD(TanShort, tanShort_)
  TW_MODEL_TEXT_QUAD(OID, oID_)

  // The infinite marks: setting one marks that radius present and keeps its value.
  virtual void setRadiusStartInfinite(bool v) {
    startInfinite_ = v;
    has_radiusStart_ = true;
  }
  virtual void setRadiusEndInfinite(bool v) {
    endInfinite_ = v;
    has_radiusEnd_ = true;
  }
  virtual bool radiusStartIsInfinite() const { return startInfinite_; }
  virtual bool radiusEndIsInfinite() const { return endInfinite_; }

  unsigned GetCalcMethod() const { return method_; }
  void SetCalcMethod(unsigned method) { method_ = method; }

  void OnStartElement(const wchar_t** attributes);

  // The clothoid series (angles in decimal degrees): along and across the tangent at the
  // tangent end, for a length and the spiral angle at that length.
  static double SpiralStationX(double length, double theta, int terms);
  static double SpiralStationY(double length, double theta, int terms);
  static double Factorial(double x);

 protected:
  struct Sample {
    double l = 0.0;
    double d = 0.0;
    double e = 0.0;
    double n = 0.0;
    bool found = false;
  };
  struct SearchFrame;
  // One pass of the distance search over [lo, hi) with the given step.
  void Iterate(double lo, double hi, double step, const SearchFrame& frame, Sample& best);

 private:
  void lowInit();
  void lowCopy(const Spiral* source);
  void DeleteChildren();
  int SolveFromStart();
  int SolveThreePoint();

  Start* start_ = nullptr;
  End* end_ = nullptr;
  POI* pi_ = nullptr;
  FeatureCollection* feature_ = nullptr;
  double length_ = 0.0, radiusEnd_ = 0.0, radiusStart_ = 0.0, chord_ = 0.0, constant_ = 0.0;
  double dirEnd_ = 0.0, dirStart_ = 0.0, theta_ = 0.0, totalY_ = 0.0, totalX_ = 0.0;
  double staStart_ = 0.0, tanLong_ = 0.0, tanShort_ = 0.0;
  CString desc_, name_, oID_;
  bool has_length_ = false, has_radiusEnd_ = false, has_radiusStart_ = false, has_rot_ = false;
  bool has_spiType_ = false, has_chord_ = false, has_constant_ = false, has_desc_ = false;
  bool has_dirEnd_ = false, has_dirStart_ = false, has_name_ = false, has_theta_ = false;
  bool has_totalY_ = false, has_totalX_ = false, has_staStart_ = false, has_state_ = false;
  bool has_tanLong_ = false, has_tanShort_ = false, has_oID_ = false;
  EnumClockwise::Values rot_ = 0;
  EnumStateType::Values state_ = 0;
  EnumSpiralType::Values spiType_ = 0;
  bool startInfinite_ = true;
  bool endInfinite_ = false;
  unsigned method_ = kMethodFromStart;
};
