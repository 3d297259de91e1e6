#pragma once
// A job's points in memory behind the job points' seam, for the demo screens and the tests'
// doubles: points by name, changed in place when added again (setups keep pointing at them);
// and the start every measuring demo program makes.

#include <cmath>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>

#include "app/measure/MeasureSeams.h"
#include "app/measure/Orientate.h"
#include "app/shell/LindquayApp.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/model/CgPoint.h"

struct DemoPoints : tw::measure::JobPointsSeam {
  std::map<CString, std::unique_ptr<CgPoint>> pts;
  CgPoint* Add(const CString& name, double n, double e, double z) {
    CgPoint* p = Lookup(name);
    if (!p) {
      auto made = std::make_unique<CgPoint>();
      made->setName(name);
      p = made.get();
      pts[name] = std::move(made);
    }
    p->setNorthing(n), p->setEasting(e), p->setElevation(z);
    return p;
  }
  int IsOpen() override { return 1; }
  CgPoint* Lookup(const CString& name) override {
    auto it = pts.find(name);
    return it == pts.end() ? nullptr : it->second.get();
  }
  void GetPnt(CgPoint* p, PNT* out) override {
    crds_initPnt(out);
    out->owner = p;
    out->N = p->getNorthing(), out->E = p->getEasting(), out->Z = p->getElevation();
    std::wcsncpy(out->name, p->getName().GetString(), 32);
  }
  int NameExists(const CString& name) override { return pts.count(name) ? 1 : 0; }
  void ForEachPoint(const std::function<void(CgPoint*)>& visit) override {
    for (auto& [name, p] : pts) visit(p.get());
  }
};

// A connected total station that reduces observations on a plane from the setup, for the
// demo screens that show reduced points.
struct DemoReducingInstrument : tw::measure::InstrumentSeam {
  int IsConnected() override { return 1; }
  double GetTargetHeight(int kind) override { return kind == 4 ? 1.55 : 1.8; }
  int CalcPoint(const TSObservation& obs, const tw::measure::StationCopy& s, PNT* out) override {
    constexpr double kRad = 3.14159265358979 / 180.0;
    crds_initPnt(out);
    const double az = (s.backsightAzimuth + obs.HorizAngle - s.backsightHz) * kRad;
    const double hd = obs.SlopeDist * std::sin(obs.Zenith * kRad);
    out->N = s.occupied.N + hd * std::cos(az), out->E = s.occupied.E + hd * std::sin(az);
    out->Z = s.occupied.Z + s.instrumentHeight + obs.SlopeDist * std::cos(obs.Zenith * kRad) - obs.TargetHeight;
    return 1;
  }
};

// The demos' station: set up on 100 with the backsight 101 (instrument height 1.55), the
// backsight read at the given circle reading, ready.
inline void DemoStation(COrientate& o, double backsightHz) {
  o.SetOccupiedPoint(L"100");
  o.SetBacksightPoint(L"101");
  o.m_dInstrumentHeight = 1.55;
  o.m_backsightObs = TSObservation{backsightHz, 89.4567, 125.60, 1.8};
  o.m_bOriented = o.m_bBacksight = o.m_bHeight = 1;
  o.UpdateBacksightAzimuth();
}

// The resources, the screen size (portrait or landscape by the window), a total station,
// metres and degrees-minutes-seconds; false when the resource library cannot be loaded.
inline bool StartDemo(CLindquayApp& app, int width, int height) {
  HINSTANCE res = tw::res::LoadDefaultModule(nullptr);
  if (!res) return false;
  AfxSetResourceHandle(res);
  app.SetScreenSize(width, height);
  app.GetSurveyUtility().SetLengthUnit(1, 0);
  app.GetSurveyUtility().m_nAngleUnit = 8;
  app.SetInstType(2);
  return true;
}
