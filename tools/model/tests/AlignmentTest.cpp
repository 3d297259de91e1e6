// Stations and distances along an alignment, with and without station equations.

#include <gtest/gtest.h>

#include "tools/model/Alignment.h"

namespace {

Object* const kNoParent = nullptr;

void AddEquation(Alignment& a, double ahead, double internal) {
  auto* eq = new StaEquation;
  eq->setStaAhead(ahead);
  eq->setStaInternal(internal);
  a.staequation().AddTail(eq);
}

TEST(Alignment, StationsAndDistancesConvertWithoutEquations) {
  Alignment a(kNoParent);
  a.setStaStart(1000);
  a.setLength(500);
  EXPECT_DOUBLE_EQ(a.StationToDistance(1250), 250);
  EXPECT_DOUBLE_EQ(a.DistanceToStation(250), 1250);
  EXPECT_DOUBLE_EQ(a.StationToDistance(900), -100);
  EXPECT_DOUBLE_EQ(a.StationToDistance(-99999999.0), -99999999.0 - 1000);
  struct Case {
    double station;
    int in;
  };
  for (const Case& k : {Case{1500, 1}, Case{1500.001, 0}, Case{999.9, 0}, Case{1000, 1}}) {
    EXPECT_EQ(a.StationInRange(k.station), k.in) << k.station;
  }
  Alignment unset(kNoParent);
  EXPECT_DOUBLE_EQ(unset.StationToDistance(250), 250);
}

TEST(Alignment, OneEquationBreaksTheStationingStrictlyAfterItsPoint) {
  Alignment a(kNoParent);
  a.setStaStart(1000);
  AddEquation(a, 1200, 1100);
  struct Case {
    double station, distance;
  };
  for (const Case& k : {Case{1250, 150}, Case{1200, 200}, Case{1150, 150}}) {
    EXPECT_DOUBLE_EQ(a.StationToDistance(k.station), k.distance) << k.station;
  }
  struct Back {
    double distance, station;
  };
  for (const Back& k : {Back{150, 1250}, Back{200, 1300}, Back{100, 1100}}) {
    EXPECT_DOUBLE_EQ(a.DistanceToStation(k.distance), k.station) << k.distance;
  }
}

TEST(Alignment, SeveralEquationsApplyInTurnOneWayAndOnceTheOther) {
  Alignment a(kNoParent);
  a.setStaStart(1000);
  AddEquation(a, 1200, 1100);
  AddEquation(a, 1500, 1400);
  EXPECT_DOUBLE_EQ(a.StationToDistance(1600), 400);
  EXPECT_DOUBLE_EQ(a.DistanceToStation(400), 1500);
  CString text;
  double station = 3;
  EXPECT_EQ(a.GetStaEquationInfoInRange(text, station, 0, 1e9), 0);
  EXPECT_EQ(station, 3);
}

TEST(Alignment, ReadsItsAttributesButNotTheObjectIdentifier) {
  Alignment a(kNoParent);
  const wchar_t* attrs[] = {L"name", L"CL",     L"desc", L"Main", L"state", L"proposed", L"staStart",
                            L"10+",  L"length", L"x",    L"oID",  L"5",     nullptr};
  a.OnStartElement(attrs);
  EXPECT_EQ(a.getName(), L"CL");
  EXPECT_EQ(a.getDesc(), L"Main");
  EXPECT_EQ(a.getState(), 4);
  EXPECT_DOUBLE_EQ(a.getStaStart(), 10);
  EXPECT_FALSE(a.hasValue_Length());
  EXPECT_FALSE(a.hasValue_OID());
  EXPECT_EQ(a.staequation().getParent(), &a);
}

TEST(Alignment, NewStationEquationHasNoStations) {
  StaEquation eq;
  EXPECT_FALSE(eq.hasValue_StaAhead());
  EXPECT_FALSE(eq.hasValue_StaBack());
  EXPECT_FALSE(eq.hasValue_StaInternal());
  eq.setStaAhead(-99999999.0);
  EXPECT_FALSE(eq.hasValue_StaAhead());
  eq.setStaAhead(0);
  EXPECT_TRUE(eq.hasValue_StaAhead());
}

}  // namespace
