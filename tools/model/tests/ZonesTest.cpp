// Template zones, their components and cross sections: the worked values of a zone and of a
// side, the rules for which transition decides, and the element texts they write.

#include <gtest/gtest.h>

#include <string>

#include "tools/model/CrossSects.h"
#include "tools/model/FStream.h"
#include "tools/model/GradeModel.h"
#include "tools/model/Parcels.h"
#include "tools/model/PntList2D.h"
#include "tools/model/PointType.h"
#include "tools/model/Roadways.h"
#include "tools/model/ZoneComponents.h"
#include "tools/model/Zones.h"

namespace {

// A stream given no file name keeps what is written, so the text can be compared directly.
std::string Written(Object& element) {
  FStream s;
  element.toXml(s);
  return s.Bytes();
}

// Zone A of the worked example: 0 to 100, width 3 to 5, slope -2 % to -4 %.
Zone* MakeZone(Zones& side, int priority, double w0, double w1, double v0, double v1, int type = 1, double sta0 = 0,
               double sta1 = 100) {
  // Naming the side as parent does not list the zone; AddTail does. The order of the calls matters
  // to the tests where two zones share a priority.
  auto* z = new Zone(&side);
  z->setPriority(priority);
  z->setStaStart(sta0);
  z->setStaEnd(sta1);
  z->setStartWidth(w0);
  z->setEndWidth(w1);
  z->setStartVertValue(v0);
  z->setEndVertValue(v1);
  z->setStartVertType(type);
  z->setEndVertType(type);
  side.zone().AddTail(z);
  return z;
}

// A zone read from a file with start values only (the end ones are optional) keeps them to
// its end: a 3.5 m lane at -2 % stays so along the whole zone.
TEST(TemplateZone, WithoutEndValuesTheStartValuesHoldToTheEnd) {
  Zones side(nullptr);
  auto* z = new Zone(&side);
  // Names and values alternate up to the null pointer. No end width, end value or end type is
  // given.
  const wchar_t* attrs[] = {L"priority",   L"1",   L"staStart",       L"0",  L"staEnd",        L"100",
                            L"startWidth", L"3.5", L"startVertValue", L"-2", L"startVertType", L"slope",
                            nullptr};
  z->OnStartElement(attrs);
  side.zone().AddTail(z);
  for (double station : {0.0, 5.0, 50.0, 100.0}) {
    EXPECT_NEAR(z->getWidthAtSta(station), 3.5, 1e-12) << station;
    EXPECT_NEAR(z->getSlopeAtSta(station), -2.0, 1e-12) << station;
    EnumZoneVertType::Values type = 0;
    EXPECT_NEAR(z->getVertValueAtSta(station, type), -2.0, 1e-12) << station;
    // The vertical distance is width times slope over 100: 3.5 * -2 / 100 = -0.07.
    EXPECT_NEAR(z->getVertDistanceAtSta(station), -0.07, 1e-12) << station;
  }
}

TEST(TemplateZone, WidthSlopeAndVerticalValueOfTheWorkedExample) {
  Zones side(nullptr);
  Zone* a = MakeZone(side, 1, 3.0, 5.0, -2.0, -4.0);
  const struct {
    // Halfway the width is 3 + (5 - 3) * 50 / 100 = 4. A station 0.00005 outside the range is
    // still accepted and the line is carried on, not clamped: 3 + 2 * 1.0000005 = 5.000001. At
    // 0.001 outside, the answer is 0.
    double station, width;
  } widths[] = {{50, 4.0}, {100.00005, 5.000001}, {100.001, 0.0}, {-0.00005, 2.999999}, {0, 3.0}, {100, 5.0}};
  for (const auto& k : widths) EXPECT_NEAR(a->getWidthAtSta(k.station), k.width, 1e-9) << k.station;

  EXPECT_NEAR(a->getSlopeAtSta(50), -3.0, 1e-12);
  // The slope has no such margin: the station that still gave a width above gives 0 here.
  EXPECT_EQ(a->getSlopeAtSta(100.00005), 0.0);
  EXPECT_NEAR(a->getSlopeAtSta(0), -2.0, 1e-12);
  EnumZoneVertType::Values type = 0;
  EXPECT_NEAR(a->getVertValueAtSta(50, type), -3.0, 1e-12);
  EXPECT_EQ(type, 1);
  // 4.0 m wide at -3 % gives 4.0 * -3 / 100 = -0.12.
  EXPECT_NEAR(a->getVertDistanceAtSta(50), -0.12, 1e-12);
  // An odd value set beforehand shows that a station outside the range returns 0 and leaves the
  // type as it was.
  type = 9;
  EXPECT_EQ(a->getVertValueAtSta(-0.00005, type), 0.0);
  EXPECT_EQ(type, 9);
  EXPECT_EQ(a->getVertDistanceAtSta(200), 0.0);

  // With no cut and fill element in the zone the call returns 0 and does not write to its outputs,
  // so callers must look at the result first.
  double cut = 7, fill = 8;
  EXPECT_EQ(a->getCutFillAtSta(50, &cut, &fill), 0);
  EXPECT_EQ(cut, 7);
}

TEST(TemplateZone, WhichTransitionDecides) {
  Zones side(nullptr);
  Zone* z = MakeZone(side, 1, 3.0, 3.0, -2.0, -2.0);
  auto addWidth = [&](double s0, double s1, double w0, double w1) {
    auto* w = new ZoneWidth(z);
    w->setStaStart(s0);
    w->setStaEnd(s1);
    w->setStartWidth(w0);
    w->setEndWidth(w1);
    z->zonewidth().AddTail(w);
  };
  addWidth(40, 60, 4, 4);
  // Both transitions cover station 50. The one added last gives 6 + (8 - 6) * 5 / 10 = 7, where
  // the other would give 4; at 42 only the first applies.
  addWidth(45, 55, 6, 8);
  EXPECT_NEAR(z->getWidthAtSta(50), 7.0, 1e-12) << "the later width transition decides";
  EXPECT_NEAR(z->getWidthAtSta(42), 4.0, 1e-12);

  auto addSlope = [&](double v0, double v1, int t0, int t1) {
    auto* s = new ZoneSlope(z);
    s->setStaStart(20);
    s->setStaEnd(40);
    s->setStartVertValue(v0);
    s->setEndVertValue(v1);
    // A zero leaves the type unset, which is how the first transition below gets its missing
    // types.
    if (t0) s->setStartVertType(t0);
    if (t1) s->setEndVertType(t1);
    z->zoneslope().AddTail(s);
    return s;
  };
  // Both transitions cover 20 to 40, so only their order in the list can decide. At 30 the first
  // gives -2 + (-6 + 2) * 10 / 20 = -4 and the second -1.
  ZoneSlope* first = addSlope(-2, -6, 0, 0);
  addSlope(-1, -1, 1, 1);
  EXPECT_NEAR(z->getSlopeAtSta(30), -4.0, 1e-12) << "the earlier slope transition decides";
  // No type was set on this transition, yet both read as 1, slope, and the written element carries
  // them as well.
  EXPECT_EQ(first->getStartVertType(), 1);
  EXPECT_EQ(first->getEndVertType(), 1);
  EXPECT_NE(Written(*first).find("startVertType=\"slope\""), std::string::npos);
  EnumZoneVertType::Values type = 0;
  // The choice is the opposite of the slope query's: for the same station and the same list,
  // getSlopeAtSta takes the first match and this takes the last.
  EXPECT_NEAR(z->getVertValueAtSta(30, type), -1.0, 1e-12) << "the later one decides the value";

  auto* onlyEnd = new ZoneSlope(z);
  // Its range is clear of the other slopes, and station 75 lies past both width transitions, so
  // the zone's own 3.0 m is the width used for the conversion.
  onlyEnd->setStaStart(70);
  onlyEnd->setStaEnd(80);
  onlyEnd->setStartVertValue(0.03);
  onlyEnd->setEndVertValue(0.03);
  onlyEnd->setEndVertType(2);
  z->zoneslope().AddTail(onlyEnd);
  EXPECT_NEAR(z->getSlopeAtSta(75), 1.0, 1e-12);  // 0.03 over 3.0 m is 1 %
  // Only the end type was set; the start follows it instead of falling back to slope.
  EXPECT_EQ(onlyEnd->getStartVertType(), 2);

  auto* cf1 = new ZoneCutFill(z);
  cf1->setStaStart(0);
  cf1->setStaEnd(100);
  cf1->setCutSlope(2);
  cf1->setFillSlope(3);
  // This one covers the same stations but has no fill slope. The first in the list decides both
  // numbers, so the 9 must not show up.
  auto* cf2 = new ZoneCutFill(z);
  cf2->setStaStart(0);
  cf2->setStaEnd(100);
  cf2->setCutSlope(9);
  z->zonecutfill().AddTail(cf1);
  z->zonecutfill().AddTail(cf2);
  double cut = 0, fill = 0;
  EXPECT_EQ(z->getCutFillAtSta(50, &cut, &fill), 1);
  EXPECT_EQ(cut, 2);
  EXPECT_EQ(fill, 3);
}

TEST(TemplateZone, ASideAnswersEdgeOffsetsByPriority) {
  Zones side(nullptr);
  // The zone with the higher priority number is listed first on purpose: lookups go by ascending
  // priority, counted from 0, not by list order.
  Zone* c = MakeZone(side, 2, 1.0, 1.0, -4, -4);
  Zone* b = MakeZone(side, 1, 3.5, 3.5, -2, -2, 1, 0, 50);
  EXPECT_EQ(side.getZoneByPriority(0), b);
  EXPECT_EQ(side.getZoneByPriority(1), c);
  EXPECT_EQ(side.getZoneByPriority(2), nullptr);

  double inner = 99;
  // Offsets add up the widths from the centre outwards: 3.5 for B plus 1.0 for C gives 4.5 at C's
  // outer edge.
  EXPECT_NEAR(side.getZoneOffset(c, 20, 1), 4.5, 1e-12);
  EXPECT_NEAR(side.getZoneOffset(b, 20, 1), 3.5, 1e-12);
  // The drops add up the same way: B gives 3.5 * -2 / 100 = -0.07, which is C's inner edge, and C
  // adds 1.0 * -4 / 100 = -0.04, so its outer edge is at -0.11.
  EXPECT_NEAR(side.getZoneVertOffset(c, 20, &inner, 1), -0.11, 1e-12);
  EXPECT_NEAR(inner, -0.07, 1e-12);
  EXPECT_NEAR(side.getZoneVertOffset(c, 20, &inner, 0), -0.11, 1e-12);  // start values

  // Beyond B's range only C is left.
  EXPECT_NEAR(side.getZoneOffset(c, 80, 1), 1.0, 1e-12);
  EXPECT_NEAR(side.getZoneVertOffset(c, 80, &inner, 1), -0.04, 1e-12);
  EXPECT_NEAR(inner, 0.0, 1e-12);

  Zone* d = MakeZone(side, 2, 2.0, 2.0, -1, -1);  // shares C's priority, listed after it
  // The offset counts both zones of the shared priority, 3.5 + 1.0 + 2.0 = 6.5. The vertical
  // answers are the ones C got above, -0.11 and -0.07, because C is the first zone listed with
  // that priority.
  EXPECT_NEAR(side.getZoneOffset(d, 20, 1), 6.5, 1e-12);
  EXPECT_NEAR(side.getZoneVertOffset(d, 20, &inner, 1), -0.11, 1e-12);
  EXPECT_NEAR(inner, -0.07, 1e-12);

  // A zone of priority 0 stands outside the order: its offset is just its own width, its vertical
  // offset is 0 and the inner value is not written.
  Zone* none = MakeZone(side, 0, 2.5, 2.5, -1, -1);
  inner = 42;
  EXPECT_NEAR(side.getZoneOffset(none, 20, 1), 2.5, 1e-12);
  EXPECT_EQ(side.getZoneVertOffset(none, 20, &inner, 1), 0.0);
  EXPECT_EQ(inner, 42);
  Zone* huge = MakeZone(side, 99999999, 1, 1, 0, 0);
  // Five zones are listed but only two places exist: D shares C's, and neither priority 0 nor
  // 99999999 takes one.
  EXPECT_EQ(side.getZoneByPriority(2), nullptr);
  (void)huge;
}

TEST(TemplateZone, CopyingAZoneAndASide) {
  Zones source(nullptr);
  Zone* a = MakeZone(source, 1, 3.0, 5.0, -2.0, -4.0);
  a->setName(L"Lane");
  for (int i = 0; i < 2; ++i) {
    auto* w = new ZoneWidth(a);
    // The ends 10 and 11 tell the two transitions apart, so the check on the tail below also
    // proves that the copy keeps their order.
    w->setStaEnd(10 + i);
    a->zonewidth().AddTail(w);
  }
  Zone target(nullptr);
  // The target starts with a transition of its own. A count of 2 after the copy, not 3, shows that
  // the source's list replaces the old one.
  target.zonewidth().AddTail(new ZoneWidth(&target));
  target.Copy(a);
  EXPECT_EQ(target.getName(), L"Lane");
  ASSERT_EQ(target.zonewidth().GetCount(), 2);
  EXPECT_EQ(target.zonewidth().GetTail()->getStaEnd(), 11);
  Zone bare(nullptr);
  target.Copy(&bare);
  EXPECT_EQ(target.zonewidth().GetCount(), 2) << "an empty source list keeps ours";

  source.setSide(2);
  Zones copy(nullptr);
  copy.Copy(&source);
  EXPECT_EQ(copy.getSide(), 2);
  ASSERT_EQ(copy.zone().GetCount(), 1);
  // Copied zones must point to their new side, not to the one they came from.
  EXPECT_EQ(copy.zone().GetHead()->getParent(), &copy);
  EXPECT_NEAR(copy.getZoneOffset(copy.zone().GetHead(), 50, 1), 4.0, 1e-12);
  // Unlike a zone's transitions, which survive an empty source, a side's zones are cleared by one.
  Zones empty(nullptr);
  copy.Copy(&empty);
  EXPECT_EQ(copy.zone().GetCount(), 0);
}

TEST(TemplateZone, ElementsAreReadAndWrittenInTheirAttributeOrder) {
  ZoneSlope slope(nullptr);
  // The attributes are handed over out of order on purpose; writing follows the element's own
  // fixed order. The type is read as vertDistance but written as two words, and numbers get eight
  // decimals and a trailing space.
  const wchar_t* attrs[] = {L"endVertType",
                            L"slope",
                            L"startVertType",
                            L"vertDistance",
                            L"parabolicEndStation",
                            L"35",
                            L"endVertValue",
                            L"-6",
                            L"startVertValue",
                            L"-2",
                            L"staStart",
                            L"20",
                            L"staEnd",
                            L"40",
                            L"parabolicStartStation",
                            L"25",
                            nullptr};
  slope.OnStartElement(attrs);
  EXPECT_EQ(
      Written(slope),
      "<ZoneSlope staStart=\"20.00000000 \" staEnd=\"40.00000000 \" startVertValue=\"-2.00000000 \" "
      "endVertValue=\"-6.00000000 \" parabolicStartStation=\"25.00000000 \" "
      "parabolicEndStation=\"35.00000000 \" startVertType=\"vertical distance\" endVertType=\"slope\"></ZoneSlope>");

  ZoneWidth width(nullptr);
  // Text that is not a number leaves the width unset and does not turn it into 0.
  const wchar_t* wattrs[] = {L"staStart", L"0", L"staEnd", L"10", L"startWidth", L"abc", nullptr};
  width.OnStartElement(wattrs);
  EXPECT_FALSE(width.hasValue_StartWidth());
  EXPECT_FALSE(width.hasValue_EndWidth());
  // Numbers this far down stand for no value, so setting one clears the attribute.
  width.setStaStart(-99999999.5);
  EXPECT_FALSE(width.hasValue_StaStart());
  // Only the end station is set here, so Copy brings over the 7 and must leave the target's own
  // start at 1.
  ZoneWidth partial(nullptr);
  partial.setStaEnd(7);
  ZoneWidth target(nullptr);
  target.setStaStart(1);
  target.Copy(&partial);
  EXPECT_EQ(target.getStaStart(), 1);
  EXPECT_EQ(target.getStaEnd(), 7);

  ZoneHinge hinge(nullptr);
  hinge.setHingeType(2);
  EXPECT_EQ(Written(hinge), "");  // without its stations and zone the schema's hinge cannot be written
  hinge.setStaStart(0);
  hinge.setStaEnd(10);
  hinge.setZonePriorityRef(1);
  EXPECT_EQ(Written(hinge),
            "<ZoneHinge staStart=\"0.00000000 \" staEnd=\"10.00000000 \" hingeType=\"left_edge\" "
            "zonePriorityRef=\"1\"></ZoneHinge>");
  // A material can stand without a parent, and it writes nothing at all, not even an empty
  // element.
  ZoneMaterial material;
  EXPECT_EQ(material.getParent(), nullptr);
  EXPECT_EQ(material.loadAny(), Object::kDefaultFlags);
  EXPECT_EQ(Written(material), "");

  Zones side(nullptr);
  const wchar_t* sattrs[] = {L"side", L"left", L"name", L"L", nullptr};
  side.OnStartElement(sattrs);
  Zone* z = MakeZone(side, 1, 3.5, 3.5, -2, -2);
  // The category appears although nobody set it, so a new zone has one by default. In a zone the
  // end value comes last, after both types, unlike in ZoneSlope.
  EXPECT_EQ(Written(side),
            "<Zones side=\"left\" name=\"L\"><Zone category=\"road surface\" priority=\"1\" staStart=\"0.00000000 \" "
            "staEnd=\"100.00000000 \" startWidth=\"3.50000000 \" endWidth=\"3.50000000 \" "
            "startVertValue=\"-2.00000000 \" startVertType=\"slope\" endVertType=\"slope\" "
            "endVertValue=\"-2.00000000 \"></Zone></Zones>");
  (void)z;
}

// Offsets -10 to 10 with a crown: pairs (-10, 99.8) (0, 100) (10, 99.8), then a second list.
class SurfaceLine : public ::testing::Test {
 protected:
  CrossSectSurf surf{nullptr};
  void SetUp() override {
    auto* first = new PntList2D(&surf);
    // The element's text holds offset and elevation in turn, so six numbers make three pairs.
    first->OnEndElement(L"-10 99.8 0 100 10 99.8");
    auto* second = new PntList2D(&surf);
    second->OnEndElement(L"20 98 30 97");
    surf.getPntList2D().AddTail(first);
    surf.getPntList2D().AddTail(second);
  }
};

TEST_F(SurfaceLine, ElevationsAtOffsetsInterpolateWithinOneList) {
  const struct {
    // At -5 the line is halfway between 99.8 and 100, so 99.9, and at 25 halfway between 98 and
    // 97, so 97.5. Offset 15 lies in the gap from 10 to 20: the two lists are never joined, so
    // nothing is found.
    double offset;
    int found;
    double elevation;
  } cases[] = {{-10, 1, 99.8}, {-5, 1, 99.9}, {0, 1, 100},   {5, 1, 99.9}, {10, 1, 99.8},
               {15, 0, 0},     {25, 1, 97.5}, {-10.5, 0, 0}, {31, 0, 0}};
  for (const auto& k : cases) {
    double e = -1;
    EXPECT_EQ(surf.getOffsetElev(k.offset, &e), k.found) << k.offset;
    if (k.found) EXPECT_NEAR(e, k.elevation, 1e-12) << k.offset;
    else EXPECT_EQ(e, -1) << k.offset;
  }
  EXPECT_EQ(surf.getCount(), 5);
  double o = 0, e = 0;
  // Indexes run on through the lists: 0 to 2 are the first list's pairs, so 3 is the first pair of
  // the second, at offset 20, and 5 is past the end.
  ASSERT_EQ(surf.getOffsetElevAt(3, &o, &e), 1);
  EXPECT_EQ(o, 20);
  // A stored offset matches within a small margin: 0.00005 away is found, 0.0002 is not.
  EXPECT_EQ(surf.getOffsetIndex(20.00005), 3);
  EXPECT_EQ(surf.getOffsetIndex(20.0002), -1);
  EXPECT_EQ(surf.getOffsetElevAt(5, &o, &e), 0);

  // The walk has to be started here, and it covers the first list only: 3 pairs out of 5. Once at
  // the end, further calls keep returning 0.
  surf.setListStart();
  int pairs = 0;
  while (surf.getNextOffsetElev(&o, &e)) ++pairs;
  EXPECT_EQ(pairs, 3);
  EXPECT_EQ(surf.getNextOffsetElev(&o, &e), 0);

  // The limits, in contrast, take in both lists: 30 and 97 come from the second one.
  surf.CalcMinMax();
  EXPECT_EQ(surf.getMinOffset(), -10);
  EXPECT_EQ(surf.getMaxOffset(), 30);
  EXPECT_EQ(surf.getMaxElev(), 100);
  EXPECT_EQ(surf.getMinElev(), 97);
  CrossSectSurf empty(nullptr);
  // With no pairs the starting limits remain, the maximum far below the minimum, so a caller can
  // tell that there was nothing to measure.
  empty.CalcMinMax();
  EXPECT_EQ(empty.getMaxOffset(), -99999999.0);
  EXPECT_EQ(empty.getMinOffset(), 99999999.0);
}

TEST_F(SurfaceLine, SectionsReadTheirNumbersAndTheLineWritesItself) {
  surf.setName(L"EG");
  EXPECT_EQ(Written(surf),
            "<CrossSectSurf name=\"EG\"><PntList2D>-10.00000000 99.80000000 0.00000000 100.00000000 "
            "10.00000000 99.80000000 </PntList2D><PntList2D>20.00000000 98.00000000 30.00000000 "
            "97.00000000 </PntList2D></CrossSectSurf>");
  CrossSect section(nullptr);
  // One unreadable number, the skew, stays unset without keeping the attributes after it from
  // being read.
  const wchar_t* attrs[] = {L"sta", L"12.5", L"angleSkew", L"abc", L"areaCut", L"3", L"sectType", L"road", nullptr};
  section.OnStartElement(attrs);
  EXPECT_EQ(section.getSta(), 12.5);
  EXPECT_FALSE(section.hasValue_AngleSkew());
  EXPECT_TRUE(section.hasValue_AreaCut());
  EXPECT_EQ(section.getSectType(), L"road");
}

TEST(Roadways, GroupsAndRoadwaysCarryNoAttributesInTheFile) {
  Roadway road(nullptr);
  const wchar_t* attrs[] = {L"staStart", L"10", L"staEnd", L"20", L"desc", L"d", nullptr};
  road.OnStartElement(attrs);
  EXPECT_FALSE(road.hasValue_StaStart());
  EXPECT_FALSE(road.hasValue_Desc());
  // Values set in code live in memory only: the element is written bare even with a name and a
  // start station.
  road.setName(L"Main");
  road.setStaStart(5);
  EXPECT_EQ(Written(road), "<Roadway></Roadway>");
  // The start station was 5; the no-value number takes it back to unset.
  road.setStaStart(-99999999.0);
  EXPECT_FALSE(road.hasValue_StaStart());
  StakingList list(nullptr);
  EXPECT_EQ(list.loadAny(), Object::kDefaultFlags);
  StakingList copy(list);
  // A copied list begins its own staking state, with the next order at 1 and no current point.
  EXPECT_EQ(copy.m_nextStakeOrder, 1);
  EXPECT_EQ(copy.m_currentPoint, nullptr);
  SourceData source(nullptr);
  EXPECT_EQ(source.getType(), eSourceData);
}

TEST(ParcelsAndGradeModels, ReadOnlyTheAttributesTheyTake) {
  Parcel parcel(nullptr);
  // Area and owner are passed in but must be ignored when read, although the class has fields for
  // both.
  const wchar_t* attrs[] = {L"name", L"Lot 4", L"desc", L"corner", L"area", L"512.5", L"owner", L"X", nullptr};
  parcel.OnStartElement(attrs);
  EXPECT_TRUE(parcel.hasValue_Name());
  EXPECT_TRUE(parcel.hasValue_Desc());
  EXPECT_FALSE(parcel.hasValue_Area());
  EXPECT_FALSE(parcel.hasValue_Owner());
  parcel.setCenter(new Center);  // deleted with the parcel

  Parcels group(nullptr);
  const wchar_t* gattrs[] = {L"state", L"proposed", nullptr};
  group.OnStartElement(gattrs);
  EXPECT_TRUE(group.hasValue_State());
  // A word that is no known state must not wipe out the one read before, so proposed stays.
  const wchar_t* bad[] = {L"state", L"maybe", nullptr};
  group.OnStartElement(bad);
  EXPECT_EQ(group.getState(), EnumStateType::parseString(L"proposed"));

  PlanFeature feature(nullptr);
  // State 0 counts as no value.
  feature.setState(0);
  feature.setName(L"");
  EXPECT_FALSE(feature.hasValue_State());
  EXPECT_FALSE(feature.hasValue_Name());

  GradeSurface grade(nullptr);
  const wchar_t* sattrs[] = {L"alignmentRef",
                             L"CL",
                             L"stationAlignmentRef",
                             L"CL",
                             L"surfaceType",
                             L"subgrade",
                             L"surfaceRef",
                             L"FG",
                             L"name",
                             L"G",
                             L"desc",
                             L"d",
                             L"state",
                             L"existing",
                             nullptr};
  grade.OnStartElement(sattrs);
  EXPECT_TRUE(grade.hasValue_SurfaceType());
  EXPECT_TRUE(grade.hasValue_StationAlignmentRef());
  EXPECT_TRUE(grade.hasValue_State());
  // Reading the attributes creates no start; it stays null until one is set.
  EXPECT_EQ(grade.getStart(), nullptr);
  grade.setStart(new Start);
}

}  // namespace
