#pragma once
// The demo screens' job: a real job of the application (jobdata's job services, its point
// access and points table) in a temporary folder removed when the demo ends, its points keyed
// in through the point access; the program's total station in its demonstration model; and the
// start every measuring demo program makes.

#include <stdlib.h>

#include <cmath>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataServices.h"
#include "app/measure/JobPointsCalls.h"
#include "app/measure/MeasureSeams.h"
#include "app/measure/Orientate.h"
#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "app/totalstation/T2Model.h"
#include "app/totalstation/T2Program.h"
#include "platform/resources/ResourceLibrary.h"
#include "tools/model/CgPoint.h"

struct DemoPoints {
  DemoPoints() = default;
  DemoPoints(const DemoPoints&) = delete;
  DemoPoints& operator=(const DemoPoints&) = delete;
  ~DemoPoints() {
    if (services_) {
      services_->ClosePointsTable();
      tw::jobdata::SetCurrentPointAccess(nullptr);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  // The job opened on the application; false when its folder or points table cannot be made.
  bool Open(CLindquayApp& app) {
    std::string pattern = (std::filesystem::temp_directory_path() / "twdemojobXXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    folder_ = pattern;
    auto owned = std::make_unique<CJobDataServices>();
    services_ = owned.get();
    app.SetJobServices(std::move(owned));
    tw::jobdata::SetCurrentPointAccess(&services_->Points());
    return services_->OpenPointsTable(CString::FromUtf8((folder_ / "Demo.dbf").string()));
  }
  // A point keyed in (or changed in place) through the job's point access.
  CgPoint* Add(const CString& name, double n, double e, double z) {
    PNT p;
    crds_initPnt(&p);
    crds_copyText(p.name, name.GetString(), 33);
    p.N = n, p.E = e, p.Z = z;
    services_->Points().StorePoint(&p, 1, 0, 6, 0, 0, 0, 0, 0);
    return Lookup(name);
  }
  CgPoint* Lookup(const CString& name) { return tw::measure::points::Lookup(name); }
  void GetPnt(CgPoint* p, PNT* out) { tw::measure::points::GetPnt(p, out); }
  CSvPnts& Access() { return services_->Points(); }

 private:
  std::filesystem::path folder_;
  CJobDataServices* services_ = nullptr;
};

// The program's total station on the demo application: the total-station link's services with
// their object connected as the demonstration instrument (observations keyed in, no port), the
// screens then shown for a total station; prism and other targets 1.8 m high, the instrument
// 1.55 m. Null when it does not connect.
inline T2* StartDemoTotalStation(CLindquayApp& app) {
  app.SetTotalStationServices(std::make_unique<CT2ProgramServices>(app));
  T2* t2 = app.GetT2();
  if (!t2 || t2->SelectModel(t2models::At(0)->code) != 1) return nullptr;
  const unsigned type = app.GetInstType();
  app.SetInstType(3);
  const int connected = t2->Connect();
  app.SetInstType(type);
  if (connected != 1) return nullptr;
  for (int kind : {1, 2, 3}) t2->SetTargetHeight(1.8, kind);
  t2->SetTargetHeight(1.55, 4);
  return t2;
}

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
