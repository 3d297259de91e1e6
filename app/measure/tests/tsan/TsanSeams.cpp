// Seams for a ThreadSanitizer run of the read-out's screens alone: plain formatting, no shell.
#include "app/measure/MeasureSeams.h"
namespace tw::measure {
namespace {
InstrumentSeam i;
GnssSeam g;
JobPointsSeam p;
MapSeam m;
RawFileSeam r;
FiguresSeam f;
StakeOutSeam s;
CogoSeam c;
Seams seams{&i, &g, &p, &m, &r, &f, &s, &c};
HostSeam host;
}  // namespace
Seams& GetSeams() { return seams; }
HostSeam& GetHost() { return host; }
void GnssSeam::FillProfileCombo(CComboBox* combo, int mode) { (void)combo, (void)mode; }
CString HostSeam::Text(int id) {
  CString t;
  t.Format(L"T%d", id);
  return t;
}
CString HostSeam::FormatAngle(double d) {
  CString t;
  t.Format(L"%.4f", d);
  return t;
}
CString HostSeam::FormatDistance(double d) {
  CString t;
  t.Format(L"%.3f", d);
  return t;
}
void HostSeam::FormatCoordinates(double n, double e, double z, CString out[3]) {
  out[0] = FormatDistance(e);
  out[1] = FormatDistance(n);
  out[2] = FormatDistance(z);
}
CString HostSeam::CoordinateLabel(int axis) { return axis ? L"N" : L"E"; }
double HostSeam::ParseAngle(const CString&) { return kNull; }
double HostSeam::ParseDistance(const CString&) { return kNull; }
}  // namespace tw::measure
