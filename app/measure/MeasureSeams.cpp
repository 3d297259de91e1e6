/*
 * Keeps one table of neighbour pointers, each starting at a default object, so calls work before
 * anything is installed. The setters swap single entries in place, so a reference already taken
 * from GetSeams sees later installs. ReadField stands apart and turns edit text into a number.
 */
#include "app/measure/MeasureSeams.h"

#include "app/measure/HostCalls.h"
#include "platform/framework/Controls.h"
#include "platform/system/SeamInstalls.h"

namespace tw::measure {

namespace {
GnssSeam g_gnss;
RawFileSeam g_raw;
FiguresSeam g_figures;
StakeOutSeam g_stake;
CogoSeam g_cogo;
Seams g_seams{&g_gnss, &g_raw, &g_figures, &g_stake, &g_cogo};
const bool measureSeamsDeclared = tw::DeclareSeams({"measure::GnssSeam", "measure::RawFileSeam", "measure::FiguresSeam",
                                                    "measure::StakeOutSeam", "measure::CogoSeam"});
}  // namespace

Seams& GetSeams() { return g_seams; }
void SetGnssSeam(GnssSeam* s) { g_seams.gnss = tw::MarkSeam("measure::GnssSeam", s) ? s : &g_gnss; }
void GnssSeam::FillProfileCombo(CComboBox* combo, int mode) {
  (void)mode;
  // With no profiles to list, entries left from an earlier fill must still go.
  if (combo) combo->ResetContent();
}
void SetRawFileSeam(RawFileSeam* s) { g_seams.raw = tw::MarkSeam("measure::RawFileSeam", s) ? s : &g_raw; }
void SetFiguresSeam(FiguresSeam* s) { g_seams.figures = tw::MarkSeam("measure::FiguresSeam", s) ? s : &g_figures; }
void SetStakeOutSeam(StakeOutSeam* s) { g_seams.stake = tw::MarkSeam("measure::StakeOutSeam", s) ? s : &g_stake; }
void SetCogoSeam(CogoSeam* s) { g_seams.cogo = tw::MarkSeam("measure::CogoSeam", s) ? s : &g_cogo; }

double ReadField(const CString& text, double previous, bool angle) {
  CString t = text;
  t.Trim();
  if (t.IsEmpty()) return previous;
  // Unedited text keeps the stored digits: if 12.34567 is shown as 12.346, parsing it back would
  // lose the rest.
  if (defined(previous) && t == (angle ? host::FormatAngle(previous) : host::FormatDistance(previous))) return previous;
  const double v = angle ? host::ParseAngle(t) : host::ParseDistance(t);
  return defined(v) ? v : previous;
}

}  // namespace tw::measure
