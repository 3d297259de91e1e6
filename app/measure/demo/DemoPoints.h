#pragma once
// A job's points in memory behind the job points' seam, for the demo screens and the tests'
// doubles: points by name, changed in place when added again (setups keep pointing at them).

#include <cwchar>
#include <functional>
#include <map>
#include <memory>

#include "app/measure/MeasureSeams.h"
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
