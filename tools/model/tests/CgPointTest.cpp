// The survey point: attributes read from a start tag, stake-out order, filling from a
// calculation-library record and the distances and azimuths between points.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/calc/Crds.h"
#include "tools/calc/DCalc.h"
#include "tools/model/CgPoint.h"
#include "tools/model/CgPoints.h"
#include "tools/model/ModelHost.h"

struct FEATURE_CONTROL {
  const wchar_t* code;
  unsigned zone;
};

namespace {

FEATURE_CONTROL g_features[] = {{L"EP", 0}, {L"TREE", 17}};

// A feature-code list of two records, matched without regard to case.
class FeatureHost : public tw::model::ModelHost {
 public:
  FeatureHost() { tw::model::SetModelHost(this); }
  ~FeatureHost() override { tw::model::SetModelHost(nullptr); }
  FEATURE_CONTROL* fcf_findFeatNotDefault(const wchar_t* code) override {
    if (!code || !*code) return &g_features[0];
    for (auto& f : g_features)
      if (CString(code).CompareNoCase(f.code) == 0) return &f;
    return nullptr;
  }
  unsigned FeatureZoneNumber(const FEATURE_CONTROL* f) override { return f->zone; }
};

CgPoint At(double n, double e, double z = kNullValue) {
  CgPoint p;
  p.setNorthing(n);
  p.setEasting(e);
  p.setElevation(z);
  return p;
}

TEST(CgPoint, StartTagAttributesAreReadWhateverTheirCase) {
  struct Case {
    const wchar_t* zone;
    bool present;
    unsigned value;
  };
  const Case cases[] = {{L"12", true, 12}, {L"0", false, 0}, {L"-3", false, 0}, {L"abc", false, 0}};
  for (const Case& k : cases) {
    CgPoint p;
    const wchar_t* attrs[] = {L"oID", L"A7",  L"zoneNumber", k.zone, L"pntSurv", L"control", L"surveyVerticalOrder",
                              L"3rd", nullptr};
    p.OnStartElement(attrs);
    EXPECT_EQ(p.getOID(), L"A7");
    EXPECT_TRUE(p.hasValue_OID());
    EXPECT_EQ(p.hasValue_ZoneNumber(), k.present) << k.zone;
    EXPECT_EQ(p.getZoneNumber(), k.value) << k.zone;
    EXPECT_TRUE(p.hasValue_PntSurv());
    EXPECT_EQ(p.GetStakeOrder(), 3);
  }
  CgPoint p;
  p.setZoneNumber(5);
  p.setZoneNumber(0);
  EXPECT_TRUE(p.hasValue_ZoneNumber());
  EXPECT_EQ(p.getZoneNumber(), 0u);
  EXPECT_EQ(p.HasGeodetic(), 0);
  EXPECT_EQ(p.GetLat(), 0.0);
  p.SetStakeOrder(7);
  EXPECT_EQ(p.GetStakeOrder(), 7);
  p.SetStakeOrder(0);
  EXPECT_FALSE(p.hasValue_SurveyVerticalOrder());
  EXPECT_EQ(p.GetStakeOrder(), 0);
}

TEST(CgPoint, InitTakesTheNameOnlyForAJobPointWithoutOwner) {
  FeatureHost host;
  PNT rec{};
  crds_initPnt(&rec);
  crds_copyText(rec.name, L"101", 33);
  crds_copyText(rec.code, L"tree", 66);
  rec.N = 10;
  rec.E = 20;
  rec.Z = 30;

  CgPoint temp;
  temp.setName(L"keep");
  temp.Init(&rec, 0);
  EXPECT_EQ(temp.getName(), L"keep");
  EXPECT_EQ(rec.owner, nullptr);

  CgPoint job;
  job.Init(&rec, 1);
  EXPECT_EQ(job.getName(), L"101");
  EXPECT_EQ(rec.owner, &job);
  EXPECT_EQ(job.getElevation(), 30);
  EXPECT_EQ(job.getFeature(), &g_features[1]);
  EXPECT_EQ(job.getZoneNumber(), 17u);

  CgPoint again;
  again.Init(&rec, 1);  // the record has an owner now
  EXPECT_FALSE(again.hasValue_Name());

  crds_copyText(rec.code, L"NOSUCH", 66);
  job.Init(&rec, 1);
  EXPECT_EQ(job.getFeature(), &g_features[1]) << "an unknown code keeps the previous link";
  crds_copyText(rec.code, L"", 66);
  job.Init(&rec, 1);
  EXPECT_EQ(job.getFeature(), &g_features[0]);
  job.Init(nullptr, 1);
}

TEST(CgPoint, DirectionsRunClockwiseFromGridNorth) {
  const CgPoint origin = At(0, 0);
  const struct { double n, e, azimuth; } cases[] = {{0, -1, 270}, {-1, 0, 180}, {0, 0, 0}, {1, 1, 45}};
  for (const auto& k : cases) {
    const CgPoint to = At(k.n, k.e);
    EXPECT_NEAR(origin.Direction(&to), k.azimuth, 1e-12);
  }
  EXPECT_EQ(origin.Direction(nullptr), 0.0);
}

TEST(CgPoint, SlopeDistanceNeedsBothElevationsAndHonoursTheScaleFactor) {
  const CgPoint a = At(0, 0, 10), b = At(0, 3, 14), flat = At(0, 3);
  EXPECT_DOUBLE_EQ(a.Distance(&b, 1), 5.0);
  EXPECT_DOUBLE_EQ(a.Distance(&b, 0), 3.0);
  EXPECT_EQ(a.Distance(&flat, 1), kNullValue) << "a missing elevation was used as -99999999";
  EXPECT_DOUBLE_EQ(a.Distance(&flat, 0), 3.0);
  const CgPoint nowhere;
  EXPECT_EQ(a.Distance(&nowhere, 0), kNullValue);
  EXPECT_EQ(a.getDistHorz(&nowhere), kNullValue);
  EXPECT_EQ(a.getDistHorz(nullptr), kNullValue);
  EXPECT_EQ(a.Distance(nullptr, 0), 0.0);

  double factor = 2.0;
  cogoCalc_setScaleFactor(&factor);
  dcalc_applyScaleFactor(1);
  EXPECT_DOUBLE_EQ(a.Distance(&b, 0), 1.5);
  EXPECT_DOUBLE_EQ(a.Distance(&b, 1), std::sqrt(1.5 * 1.5 + 16.0));
  EXPECT_DOUBLE_EQ(a.getDistHorz(&b), 3.0);
  dcalc_applyScaleFactor(0);
  factor = 1.0;
  cogoCalc_setScaleFactor(&factor);
}

TEST(PointGroup, ANewGroupHasNoTableNoFiguresAndNoAttributes) {
  CgPoints group(nullptr);
  EXPECT_FALSE(group.has_Database());
  EXPECT_TRUE(group.getDatabase().IsEmpty());
  EXPECT_EQ(group.getFigures(), nullptr);
  EXPECT_EQ(group.getCount(), 0);
  EXPECT_TRUE(group.Feature().IsEmpty());
  EXPECT_FALSE(group.hasValue_Name());
  group.setZoneNumber(0);
  EXPECT_TRUE(group.hasValue_ZoneNumber());
  group.setName(L"Topo");
  group.resetValue_Name();
  EXPECT_EQ(group.getName(), L"Topo");
  EXPECT_FALSE(group.hasValue_Name());
}

}  // namespace
