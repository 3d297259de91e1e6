#pragma once
// Helpers of the measuring tests that run modal dialogs and simulated instruments: dialog steps
// answered in order, the instrument on a simulator's pseudo-terminal, and what an instrument on a
// station sees of a point.

#include <cmath>
#include <deque>
#include <functional>
#include <string>

#include "app/measure/MeasureDialog.h"
#include "app/totalstation/T2.h"
#include "testing/instruments/PseudoTerminal.h"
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

// The total station on the simulator's pseudo-terminal, mapped to port `port`, as the model given.
inline bool OnPseudoTerminal(T2& t2, tw::testing::PseudoTerminal& pty, int port, uint32_t model) {
  if (!pty.ok()) return false;
  pty.MapTo((L"COM" + std::to_wstring(port) + L":").c_str());
  if (t2.SelectModel(model) != 1) return false;
  T2PortSettings s;
  s.port = port;
  s.baud = 115200;
  t2.SetPortSettings(s);
  return true;
}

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
