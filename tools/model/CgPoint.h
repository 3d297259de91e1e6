#pragma once
// The survey point of the job model (LandXML CgPoint): a PointType with the survey
// attributes of LandXML, a free note, a geodetic position with its standard deviations and
// the feature-code record of its code. It also carries the point operations the rest of the
// system calls on any job point: filling from a calculation-library record, grid-scaled
// horizontal and slope distances, azimuths and the stake-out order. The program derives its
// job point class from it and draws and fills records in the hooks left empty here.

#include <cstdint>

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"
#include "tools/model/PointType.h"

struct PNT;
struct FEATURE_CONTROL;

class CgPoint : public PointType {
 public:
  CgPoint();
  explicit CgPoint(Object* parent);
  CgPoint(const CgPoint&) = default;
  CgPoint& operator=(const CgPoint&) = default;
  ~CgPoint() override;

  void OnStartElement(const wchar_t** attributes) override;

  virtual CString getNote() const { return note_; }
  virtual void setNote(CString v) { note_ = v; }
  virtual bool hasValue_Note() const { return !note_.IsEmpty(); }
  virtual void resetValue_Note() { note_.Empty(); }

  // The program draws its points here.
  virtual void DrawCoord() {}

  // The stored coordinates as they are: no reference is followed and the null value stands
  // for an absent one. The setters store any value as given.
  double getEasting() const override { return easting_; }
  double getNorthing() const override { return northing_; }
  double getElevation() const override { return elevation_; }
  virtual void setEasting(double v) { easting_ = v; }
  virtual void setNorthing(double v) { northing_ = v; }
  virtual void setElevation(double v) { elevation_ = v; }

  // Fill a calculation-library record from the point; the program's point class does it.
  virtual void getPnt(PNT* record);
  virtual void getPnt(PNT& record);

  TW_MODEL_TEXT_QUAD(OID, oid_)
  TW_MODEL_TEXT_QUAD(SurveyOrder, surveyOrder_)
  TW_MODEL_ENUM_QUAD(EnumSurvPntType, PntSurv, pntSurv_)
  virtual std::uint32_t getZoneNumber() const { return zoneNumber_; }
  // A zone number of 0 is stored but does not make the attribute present.
  virtual void setZoneNumber(std::uint32_t v) {
    zoneNumber_ = v;
    if (v != 0) has_zoneNumber_ = true;
  }
  virtual bool hasValue_ZoneNumber() const { return has_zoneNumber_; }
  virtual void resetValue_ZoneNumber() { has_zoneNumber_ = false; }
  TW_MODEL_TEXT_QUAD(SurveyHorizontalOrder, surveyHorizontalOrder_)
  TW_MODEL_TEXT_QUAD(SurveyVerticalOrder, surveyVerticalOrder_)

  // Geodetic position as the caller gives it (no unit conversion here).
  void SetGeodetic(double lat, double lon, double hgt, double latStdDev, double lonStdDev, double hgtStdDev);
  double GetLat() const { return lat_; }
  double GetLon() const { return lon_; }
  double GetHgt() const { return hgt_; }
  double GetLatStdDev() const { return latStdDev_; }
  double GetLonStdDev() const { return lonStdDev_; }
  double GetHgtStdDev() const { return hgtStdDev_; }
  int HasGeodetic() const { return geodetic_; }

  // The stake-out order lives in the surveyVerticalOrder text, so an order read from a file
  // is taken too. 0 or less clears it.
  void SetStakeOrder(long order);
  long GetStakeOrder() const;

  // Fills the point from a calculation-library record. Mode 1 (storing a job point) takes the
  // record's name when the record has no owner yet and makes this point its owner; mode 0
  // (temporary points) leaves the name alone.
  void Init(PNT* record, int mode);

  // Horizontal distance divided by the grid scale factor (mode 0), or the slope distance
  // (mode 1). The null value when a coordinate the mode needs is absent on either point.
  double Distance(const CgPoint* other, int mode) const;
  // Azimuth to the other point, clockwise from grid north in [0, 360); the null value when
  // either point has no position.
  double Direction(const CgPoint* other) const;
  // Plain horizontal distance, no scale factor; the null value when it cannot be computed.
  double getDistHorz(const CgPoint* other) const;

  FEATURE_CONTROL* getFeature() const { return feature_; }

 private:
  FEATURE_CONTROL* feature_ = nullptr;  // not owned
  bool has_oid_ = false, has_surveyOrder_ = false, has_pntSurv_ = false;
  bool has_zoneNumber_ = false, has_surveyHorizontalOrder_ = false;
  bool has_surveyVerticalOrder_ = false;
  CString oid_;
  CString surveyOrder_;
  EnumSurvPntType::Values pntSurv_ = 0;
  std::uint32_t zoneNumber_ = 0;
  CString surveyHorizontalOrder_;
  CString surveyVerticalOrder_;
  CString note_;
  double lat_ = 0.0, lon_ = 0.0, hgt_ = 0.0;
  double latStdDev_ = 0.0, lonStdDev_ = 0.0, hgtStdDev_ = 0.0;
  int geodetic_ = 0;
};
