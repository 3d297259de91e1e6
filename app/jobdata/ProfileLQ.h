#pragma once
// Profiles of an alignment: the Profile element (vertical alignments and profile surfaces),
// the program's vertical alignment with its elevations, grades and high and low points, and
// the PVI element's information text.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Profiles.h"

class AlignmentLQ;
class ProfAlignCollectionLQ;

class ProfAlignLQ : public ProfAlign {
 public:
  explicit ProfAlignLQ(Object* parent = nullptr);
  ~ProfAlignLQ() override;

  void getHUDInfo(CString& text) override;
  void OnEndElement(const wchar_t* text) override;

  // The alignment four levels up (vertical alignment, its map, the profile, the profile map,
  // the alignment); null when there is none.
  AlignmentLQ* OwningAlignment() const;
  // Elevation at a distance along the alignment: 1 and the elevation, or 0. Without an owning
  // alignment there is no distance to go by, so there is no elevation either.
  int ElevationAtStation(double* elevation, double distance);
  double StationToDistance(double station);
  // Rise over run between two elements; the null value when their distances are within
  // 0.00001.
  double Grade(Object* a, Object* b);
  int HasPVIs();
  int NextHighLowPoint(double* station, double* elevation, int* high);
  void ComputeExtents();
  Object* FindInvalidPVI();
  int PointAtDistance(PNT* out, double distance);
  void DrawProfile(double exaggeration);
  void DrawProfileSegment(double from, double to);
  void DrawPlan();
  void DrawPlanSegment(double from, double to);

  // The curve formulas (positions in one unit).
  static int SymParabolaElevation(double d, double p, double e, double g1, double g2, double length, double* z);
  static int UnsymParabolaElevation(double d, double p, double e, double g1, double g2, double l1, double l2,
                                    double* z);
  static int SymParabolaHighLow(double p, double e, double g1, double g2, double length, double* station,
                                double* elevation);
  static int UnsymParabolaHighLow(double p, double e, double g1, double g2, double l1, double l2, double* station,
                                  double* elevation);

  double m_exaggeration = 1.0;
  double m_minElev = 99999999.0, m_maxElev = kNullValue, m_minSta = 99999999.0, m_maxSta = kNullValue;

 private:
  struct Segment {
    Object* prev = nullptr;
    Object* cur = nullptr;
    Object* next = nullptr;
    Object* after = nullptr;
  };
  int FindSegment(double distance, Segment& out);
  Object* ElementAt(int index);
  int Count();
};

class PVILQ : public PVI {
 public:
  explicit PVILQ(Object* parent = nullptr);
  ~PVILQ() override;
  void getHUDInfo(CString& text) override;
  CString StationText() const;
};

class Profile : public Object {
 public:
  explicit Profile(Object* parent = nullptr);
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  ~Profile() override;

  void toXml(FStream& stream) override;
  virtual void CreateNDCSegment(CString name);
  using Object::CreateNDCSegment;
  virtual const ProfSurfCollection& profSurfs() const { return *profSurfs_; }
  virtual ProfSurfCollection& profSurfs() { return *profSurfs_; }
  virtual const ProfAlignCollectionLQ& profAligns() const { return *profAligns_; }
  virtual ProfAlignCollectionLQ& profAligns() { return *profAligns_; }
  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  TW_MODEL_TEXT_QUAD(Desc, desc_)
  TW_MODEL_TEXT_QUAD(Name, name_)
  TW_MODEL_DOUBLE_QUAD(StaStart, staStart_)
  TW_MODEL_ENUM_QUAD(EnumStateType, State, state_)

  void OnStartElement(const wchar_t** attributes);

 private:
  CString desc_, name_;
  double staStart_ = 0.0;
  EnumStateType::Values state_ = 0;
  bool has_desc_ = false, has_name_ = false, has_staStart_ = false, has_state_ = false;
  ProfSurfCollection* profSurfs_;
  ProfAlignCollectionLQ* profAligns_;
  FeatureCollection* feature_;
};
