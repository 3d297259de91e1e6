/*
 * Declares model classes that hold their geometry or collection by raw pointer and delete it in
 * their destructors. The held geometry and collection types are only forward declared, so the
 * deletes belong in the source file, where the definitions are included. A parcel starts without
 * its parts and is given them through setters, while the other three classes create their
 * collection in the constructor and hand it out by reference.
 */
#pragma once
// Parcels with their coordinate geometry and labels, and plan features with theirs.

#include "platform/framework/values/CString.h"
#include "tools/model/Parcels.h"

class CoordGeomLQ;
class CoordGeomCollectionLQ;
class ParcelCollectionLQ;
class PlanFeatureCollectionLQ;

class ParcelLQ : public Parcel {
 public:
  explicit ParcelLQ(Object* parent = nullptr);
  ~ParcelLQ() override;
  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;
  virtual CoordGeomLQ* getCoordGeom() const { return coordGeom_; }
  // Takes ownership; a geometry held before is deleted.
  virtual void setCoordGeom(CoordGeomLQ* geometry);
  virtual Object* getChild2() const { return child2_; }
  virtual void setChild2(Object* child);
  // Needs a nonzero NDC key and a centre with easting and northing; otherwise no text is inserted.
  void DrawLabel();

 private:
  CoordGeomLQ* coordGeom_ = nullptr;
  Object* child2_ = nullptr;
};

class ParcelsLQ : public Parcels {
 public:
  explicit ParcelsLQ(Object* parent = nullptr);
  ~ParcelsLQ() override;
  void toXml(FStream& stream) override;
  int OnGridClick(CGridCtrl* grid, int row, int column) override;
  // The reference is valid only as long as this object lives.
  virtual const ParcelCollectionLQ& parcels() const { return *parcels_; }
  virtual ParcelCollectionLQ& parcels() { return *parcels_; }
  void MarkLoaded();

 private:
  ParcelCollectionLQ* parcels_;
};

class PlanFeatureLQ : public PlanFeature {
 public:
  explicit PlanFeatureLQ(Object* parent = nullptr);
  ~PlanFeatureLQ() override;
  virtual const CoordGeomCollectionLQ& coordGeoms() const { return *coordGeoms_; }
  virtual CoordGeomCollectionLQ& coordGeoms() { return *coordGeoms_; }

 private:
  CoordGeomCollectionLQ* coordGeoms_;
};

class PlanFeaturesLQ : public PlanFeatures {
 public:
  explicit PlanFeaturesLQ(Object* parent = nullptr);
  ~PlanFeaturesLQ() override;
  virtual const PlanFeatureCollectionLQ& features() const { return *features_; }
  virtual PlanFeatureCollectionLQ& features() { return *features_; }

 private:
  PlanFeatureCollectionLQ* features_;
};
