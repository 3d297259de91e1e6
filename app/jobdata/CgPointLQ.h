#pragma once
// The program's survey point: the model's CgPoint backed, for a job point, by a record of its
// collection's points table. Its name, description, code, point reference and time stamp are
// read from that record when asked through the getters (one table read each); code that walks
// many points takes the values loaded with the point (the Loaded* accessors), which every write
// keeps equal to the record. It fills calculation-library records, writes its LandXML element,
// draws its map marker (through the map seam) and offers two offset constructions.

#include "platform/framework/values/CString.h"
#include "tools/model/CgPoint.h"

struct PNT;
class CgPointsLQ;

class CgPointLQ : public CgPoint {
 public:
  CgPointLQ();
  explicit CgPointLQ(Object* parent);
  CgPointLQ(const CgPointLQ&) = delete;
  CgPointLQ& operator=(const CgPointLQ&) = delete;
  // Deletes the map marker when there is one.
  ~CgPointLQ() override;

  void toXml(FStream& stream) override;
  void getHUDInfo(CString& text) override;
  void OnEndElement(wchar_t* text) override;

  CString getName() const override;
  CString getDesc() const override;
  CString getCode() const override;
  CString getPntRef() const override;
  CString getTimeStamp() const override;

  // The values held in memory, without reading the table.
  CString LoadedName() const { return PointType::getName(); }
  CString LoadedDesc() const { return PointType::getDesc(); }
  CString LoadedCode() const { return PointType::getCode(); }

  void DrawCoord() override;
  void getPnt(PNT* record) override;
  void getPnt(PNT& record) override { getPnt(&record); }

  // Visible in the map: a job point when its feature shows its points; a point of another
  // group when the object holding its group is visible.
  int IsVisible();
  void CreateMarker();
  void CopyFrom(CgPointLQ* other);
  // Offsets with angles in decimal degrees (see the .cpp); with a target, the target becomes a
  // copy of this point and takes the new position, else this point moves.
  void PointAtBearingDistance(double distance, double bearing, CgPointLQ* target);
  void PointAtSlopeDistance(double slopeDistance, double bearing, double zenith, CgPointLQ* target);

  long GetRecNo() const { return m_nRecNo; }
  void SetRecNo(long recNo) { m_nRecNo = recNo; }
  // The survey role the point had when it went on the stake list (0 = none); while it is 7 the
  // point is protected as a control point.
  int getKeptRole() const { return m_nKeptRole; }
  void setKeptRole(int role) { m_nKeptRole = role; }
  void setFeature(FEATURE_CONTROL* feature) { m_feature = feature; }
  FEATURE_CONTROL* Feature() const { return m_feature ? m_feature : getFeature(); }

 private:
  friend class CgPointsLQ;
  // The collection whose table holds this point's record, when positioned on it.
  CgPointsLQ* TableOwner() const;

  // Kept by the collection: the order of entry in its name map and the easting under which
  // the point is in its position index.
  unsigned long long m_seq = 0;
  double m_indexedE = 0.0;
  bool m_indexed = false;

  long m_nRecNo = -1;
  int m_nKeptRole = 0;
  FEATURE_CONTROL* m_feature = nullptr;  // not owned
};
