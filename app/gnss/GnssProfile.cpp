/*
 * Derives from the stored profile the antenna height for a requested reference point and the
 * tolerance set currently selected.
 */
#include "app/gnss/GnssProfile.h"

#include <cmath>

double CGPSConfig::GetAntennaHeight(int kind) const {
  const structProfileG2& p = m_profile;
  if (kind == 0) return p.AntennaHeight;
  const double horz = p.AntennaARPHorz / 1000.0;
  // A slant height no longer than the horizontal offset has no vertical part.
  if (p.AntennaHeight <= horz) return 0.0;
  // With the slant as hypotenuse, 1.5 m over a 150 mm offset gives about 1.492 m.
  const double vertical = std::sqrt(p.AntennaHeight * p.AntennaHeight - horz * horz);
  if (kind == 2) return vertical + p.AntennaARPVert / 1000.0;
  return vertical + (p.AntennaARPVert + p.AntennaAPCL1) / 1000.0;
}

G2Tolerance CGPSConfig::GetTolerance() const {
  G2Tolerance t;
  // An index outside 0-2 falls back to set 0, keeping the array reads in bounds.
  const int i = m_profile.Tolerance >= 0 && m_profile.Tolerance < 3 ? m_profile.Tolerance : 0;
  t.Name.Format(L"Tolerance %d", i + 1);
  t.Solution = m_profile.ToleranceSolution[i];
  t.ReferenceID = m_profile.ToleranceReferenceID[i];
  return t;
}
