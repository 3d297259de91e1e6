#pragma once
// A stand-in for the application behind the unit object: texts by number from a small table,
// message dialogs recorded by their text numbers, and a job of a few named points.

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "app/shell/SurveyUtility.h"

// Test failures show texts as texts.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }

// A job point of the double. The unit object only ever holds it as an opaque CgPoint pointer;
// the double turns that pointer back into its own point.
struct FakePoint {
  CString name;
  double n = 0.0, e = 0.0, z = 0.0;
};
inline CgPoint* AsCgPoint(FakePoint* p) { return reinterpret_cast<CgPoint*>(p); }
inline const FakePoint* AsFake(const CgPoint* p) { return reinterpret_cast<const FakePoint*>(p); }

class FakeSurveyHost : public CSurveyUtilityHost {
 public:
  struct Message {
    UINT title;
    UINT text;
    CString help;
  };

  std::map<UINT, CString> texts = {
      {25053, L"NE"},   {25054, L"SE"},       {25055, L"SW"},      {25056, L"NW"},        {25057, L"N"},
      {25058, L"S"},    {25059, L"E"},        {25060, L"W"},       {25063, L"X"},         {25064, L"Y"},
      {25065, L"Z"},    {25066, L"Northing"}, {25067, L"Easting"}, {25068, L"Elevation"}, {25069, L"North"},
      {25070, L"East"}, {25071, L"Elev"},     {25123, L"Z"},
  };
  std::vector<Message> messages;
  std::vector<std::unique_ptr<FakePoint>> points;
  int lookups = 0;

  CgPoint* AddPoint(const wchar_t* name, double n, double e, double z = 0.0) {
    points.push_back(std::make_unique<FakePoint>());
    FakePoint* p = points.back().get();
    p->name = name;
    p->n = n;
    p->e = e;
    p->z = z;
    return AsCgPoint(p);
  }

  CString LoadText(UINT id) override {
    auto it = texts.find(id);
    return it == texts.end() ? CString(L"???") : it->second;
  }
  void ShowMessage(UINT title, UINT text, const wchar_t* help) override {
    messages.push_back({title, text, help ? CString(help) : CString()});
  }
  CgPoint* NameLookup(const CString& name) override {
    ++lookups;
    for (auto& p : points)
      if (p->name == name) return AsCgPoint(p.get());
    return nullptr;
  }
  CString PointName(const CgPoint* p) override { return AsFake(p)->name; }
  void PointCoordinates(const CgPoint* p, double& n, double& e, double& z) override {
    n = AsFake(p)->n;
    e = AsFake(p)->e;
    z = AsFake(p)->z;
  }
  double PointDistance(const CgPoint* a, const CgPoint* b) override {
    return std::hypot(AsFake(b)->e - AsFake(a)->e, AsFake(b)->n - AsFake(a)->n);
  }
  double PointDirection(const CgPoint* a, const CgPoint* b) override {
    double az = std::atan2(AsFake(b)->e - AsFake(a)->e, AsFake(b)->n - AsFake(a)->n) * 180.0 / 3.141592653589793;
    return az < 0.0 ? az + 360.0 : az;
  }
  void GetPnt(CgPoint* p, PNT* rec) override {
    crds_initPnt(rec);
    rec->owner = p;
    rec->N = AsFake(p)->n;
    rec->E = AsFake(p)->e;
    rec->Z = AsFake(p)->z;
    crds_copyText(rec->name, AsFake(p)->name, 33);
    rec->flag = 1;
  }
};

// A unit object wired to the double, in the given length and angle units of the job.
struct UnitsFixture {
  FakeSurveyHost host;
  CSurveyUtility units;
  UnitsFixture(int lengthUnit = 1, int angleUnit = 8) {
    units.SetHost(&host);
    units.SetLengthUnit(lengthUnit, 0);
    units.m_nAngleUnit = angleUnit;
  }
};
