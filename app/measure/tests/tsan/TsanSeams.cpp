// Seams, host and instrument calls for a ThreadSanitizer run of the read-out's screens alone:
// plain formatting, no shell, no total station.
#include "app/measure/HostCalls.h"
#include "app/measure/InstrumentCalls.h"
#include "app/measure/MeasureSeams.h"
namespace tw::measure {
namespace {
GnssSeam g;
RawFileSeam r;
FiguresSeam f;
StakeOutSeam s;
CogoSeam c;
Seams seams{&g, &r, &f, &s, &c};
}  // namespace
Seams& GetSeams() { return seams; }
void GnssSeam::FillProfileCombo(CComboBox* combo, int mode) { (void)combo, (void)mode; }
namespace host {
double MetresToJob(double metres) { return metres; }
CString Text(int id) {
  CString t;
  t.Format(L"T%d", id);
  return t;
}
CString FormatAngle(double d) {
  CString t;
  t.Format(L"%.4f", d);
  return t;
}
CString FormatDistance(double d) {
  CString t;
  t.Format(L"%.3f", d);
  return t;
}
void FormatCoordinates(double n, double e, double z, CString out[3]) {
  out[0] = FormatDistance(e);
  out[1] = FormatDistance(n);
  out[2] = FormatDistance(z);
}
CString CoordinateLabel(int axis) { return axis ? L"N" : L"E"; }
}  // namespace host
// No total station: nothing is reduced.
namespace instrument {
int CalcPoint(const TSObservation& obs, const StationCopy& station, PNT* out) {
  (void)obs, (void)station, (void)out;
  return 0;
}
}  // namespace instrument
}  // namespace tw::measure
