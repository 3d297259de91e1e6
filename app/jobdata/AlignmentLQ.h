#pragma once
// The program's horizontal alignment and the alignment group. An alignment holds its plan
// geometry (a list of coordinate-geometry groups, of which the first is the alignment's),
// its profiles and its cross sections, and answers the point at a station and offset and
// the station and offset of a point; stations go through the station equations.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/model/Alignment.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"

class CComboBox;
class CoordGeomCollectionLQ;
class CoordGeomLQ;
class CoordGeomType;
class CrossSectsLQ;
class CrossSectLQ;
class ProfileCollection;
class ProfAlignLQ;
class GradeSurfaceLQ;
class SurfaceLQ;
class AlignmentCollectionLQ;
class FeatureCollection;
#include "platform/framework/values/Collections.h"

class AlignmentLQ : public Alignment {
 public:
  explicit AlignmentLQ(Object* parent = nullptr);
  AlignmentLQ(const AlignmentLQ&) = delete;
  AlignmentLQ& operator=(const AlignmentLQ&) = delete;
  ~AlignmentLQ() override;

  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;
  void CreateNDCSegment(CString name) override;
  using Alignment::CreateNDCSegment;

  virtual CrossSectsLQ* crossSects() { return crossSects_; }
  virtual const ProfileCollection& profiles() const { return *profiles_; }
  virtual ProfileCollection& profiles() { return *profiles_; }
  virtual const CoordGeomCollectionLQ& coordGeoms() const { return *geometry_; }
  virtual CoordGeomCollectionLQ& coordGeoms() { return *geometry_; }

  // The stake-out choice's objects (not owned; null when none): the vertical alignment, the
  // template (a grade surface of a grade model) and the surface stake-out follows. Their names
  // are the Alignment's labels.
  ProfAlignLQ* stakeProfile = nullptr;
  GradeSurfaceLQ* stakeTemplate = nullptr;
  SurfaceLQ* stakeSurface = nullptr;

  // The vertical alignment in use (stakeProfile) and its name (profileLabel).
  ProfAlignLQ* CurrentProfAlign() const { return stakeProfile; }
  void SetCurrentProfAlign(ProfAlignLQ* profAlign, const CString& name = CString());
  CString CurrentProfAlignName() const { return profileLabel; }

  // A new alignment entered in the group under the name, with one empty geometry group.
  void AttachNew(class Alignments* group, const CString& name);
  void OnLoaded();
  int IsStartDefined();
  CrossSectLQ* GetCrossSectAt(double station);

  int getPntAtStationOffset(PNT* out, double station, double offset, int strict);
  int getStationOffset(double* station, double* offset, const PNT* point, int strict);
  double NormalAzimuthAt(double station);
  int getIntersect(PNT* from, double azimuth, PNT* out1, PNT* out2);
  int ElementIndexAtStation(double station);
  double StationAtElementStart(int n);
  CoordGeomType* ElementAt(int index);
  double RecomputeGeometry(CoordGeomType* from);
  // The sum of the element lengths of the first geometry group.
  double GeometryLength();

  void Draw();
  int DrawElements();
  // Station ticks: the start and the end of every element, placed at their distance along
  // the alignment and labelled with the station there (station equations applied).
  void DrawStationing(int clearOnly);
  int CollectSectionSurfaceNames(CStringList& names);
  // Lists the station of every cross section that has a section surface of that label ("name
  // (description)", or the name), or of its first surface when label is null; each item's
  // data is that section surface.
  void FillSectionStations(CComboBox* combo, const wchar_t* label);

 private:
  CoordGeomLQ* FirstGroup() const;

  CrossSectsLQ* crossSects_;
  ProfileCollection* profiles_;
  CoordGeomCollectionLQ* geometry_;
};

// A named group of alignments (the LandXML Alignments element).
class Alignments : public Object {
 public:
  explicit Alignments(Object* parent = nullptr);
  Alignments(const Alignments&) = delete;
  Alignments& operator=(const Alignments&) = delete;
  ~Alignments() override;

  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;

  virtual const AlignmentCollectionLQ& alignments() const { return *alignments_; }
  virtual AlignmentCollectionLQ& alignments() { return *alignments_; }
  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  TW_MODEL_TEXT_QUAD(Desc, desc_)
  TW_MODEL_TEXT_QUAD(Name, name_)
  TW_MODEL_ENUM_QUAD(EnumStateType, State, state_)

  void OnStartElement(const wchar_t** attributes);
  void CreateSegment(CString name);
  void OnLoaded();

 private:
  CString name_, desc_;
  EnumStateType::Values state_ = 0;
  bool has_name_ = false, has_desc_ = false, has_state_ = false;
  AlignmentCollectionLQ* alignments_;
  FeatureCollection* feature_;
};
