#pragma once
// The real raw file behind the doubles: its host answers from the doubles' job and hands the
// traverse records to the manager's traverse definition.

#include <memory>

#include "app/measure/TravDefineDlg.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "app/rawdata/TDSRaw.h"

namespace mt {

// The raw file's answers from the doubles' job and the manager's traverse.
struct JobRawHost : tw::rawdata::RawHost {
  JobRawHost(std::unique_ptr<Manager>& m, Points& p) : m_(m), p_(p) {}
  TSC_STAT* State() override { return m_->GetState(); }
  bool GetPoint(const CString& name, PNT& out) override {
    CgPoint* p = p_.Lookup(name);
    if (!p) return false;
    p_.GetPnt(p, &out);
    return true;
  }
  bool StorePoint(const PNT& pnt) override {
    PNT c = pnt;
    return tw::measure::points::StorePoint(&c, 1, 1, 0, 0, 0, 0, 0, 1) == 1;
  }
  double InstrumentHeight() override { return hi; }
  void ResetTraverseState() override { m_->GetTravDefineDlg()->ResetTraverseState(); }
  void StartTraverseAt(const PNT& occ, const PNT* bs) override { m_->GetTravDefineDlg()->StartFromSetup(occ, bs); }
  void AddTraverseStation(const PNT& s, int kind) override { m_->GetTravDefineDlg()->AddStation(s, nullptr, kind); }
  double hi = 0.0;
  std::unique_ptr<Manager>& m_;
  Points& p_;
};

}  // namespace mt
