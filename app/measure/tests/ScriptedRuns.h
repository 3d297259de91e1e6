#pragma once
// Helpers of the measuring tests that run modal dialogs and simulated instruments: dialog steps
// answered in order, and what an instrument on a station sees of a point.

#include <cmath>
#include <deque>
#include <functional>

#include "app/measure/MeasureDialog.h"
#include "tools/calc/Crds.h"

namespace mt {

// Each dialog shown runs the next step; a dialog without steps left is ended at once.
struct DialogSteps {
  std::deque<std::function<void(CMeasureDialog&)>> steps;
  void Drive() {
    CMeasureDialog::SetScript([this](CMeasureDialog& d) {
      if (steps.empty()) {
        d.EndDialog(IDCANCEL);
        return;
      }
      auto f = steps.front();
      steps.pop_front();
      f(d);
    });
  }
  ~DialogSteps() { CMeasureDialog::SetScript(nullptr); }
};

struct Xyz {
  double n, e, z;
};
// Face-1 pointing (degrees, metres) of an instrument at height hi over s, its circle reading 0
// towards grid north, at a target th over p.
struct Sight {
  double hz, zenith, slope;
};
inline Sight SightOf(const Xyz& s, const Xyz& p, double hi, double th) {
  const double dn = p.n - s.n, de = p.e - s.e, dv = (p.z + th) - (s.z + hi);
  const double hd = std::hypot(dn, de);
  double az = std::atan2(de, dn) / kCalcDegToRad;
  if (az < 0) az += 360.0;
  return {az, std::atan2(hd, dv) / kCalcDegToRad, std::hypot(hd, dv)};
}

}  // namespace mt
