#include "app/measure/MeasureSeams.h"

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/XGDialog.h"
#include "platform/framework/Controls.h"

namespace tw::measure {

namespace {
constexpr int kMetre = 1;

InstrumentSeam g_instrument;
GnssSeam g_gnss;
JobPointsSeam g_points;
MapSeam g_map;
RawFileSeam g_raw;
FiguresSeam g_figures;
StakeOutSeam g_stake;
CogoSeam g_cogo;
Seams g_seams{&g_instrument, &g_gnss, &g_points, &g_map, &g_raw, &g_figures, &g_stake, &g_cogo};
HostSeam g_host;
HostSeam* g_hostInstalled = &g_host;

CSurveyUtility* Units() {
  CLindquayApp* app = GetLindquayApp();
  return app ? &app->GetSurveyUtility() : nullptr;
}
}  // namespace

Seams& GetSeams() { return g_seams; }
void SetInstrumentSeam(InstrumentSeam* s) { g_seams.instrument = s ? s : &g_instrument; }
void SetGnssSeam(GnssSeam* s) { g_seams.gnss = s ? s : &g_gnss; }
void GnssSeam::FillProfileCombo(CComboBox* combo, int mode) {
  (void)mode;
  if (combo) combo->ResetContent();
}
void SetJobPointsSeam(JobPointsSeam* s) { g_seams.points = s ? s : &g_points; }
void SetMapSeam(MapSeam* s) { g_seams.map = s ? s : &g_map; }
void SetRawFileSeam(RawFileSeam* s) { g_seams.raw = s ? s : &g_raw; }
void SetFiguresSeam(FiguresSeam* s) { g_seams.figures = s ? s : &g_figures; }
void SetStakeOutSeam(StakeOutSeam* s) { g_seams.stake = s ? s : &g_stake; }
void SetCogoSeam(CogoSeam* s) { g_seams.cogo = s ? s : &g_cogo; }

HostSeam& GetHost() { return *g_hostInstalled; }
void SetHostSeam(HostSeam* s) { g_hostInstalled = s ? s : &g_host; }

CString HostSeam::Text(int id) { return ShellText(static_cast<UINT>(id)); }

CString HostSeam::FormatAngle(double degrees) {
  CSurveyUtility* u = Units();
  if (degrees <= kNull + 1) return CString();
  if (!u) {
    CString t;
    t.Format(L"%.4f", degrees);
    return t;
  }
  return u->FormatAngle(degrees);
}

CString HostSeam::FormatDistance(double value) {
  CSurveyUtility* u = Units();
  if (value <= kNull + 1) return CString();
  if (!u) {
    CString t;
    t.Format(L"%.3f", value);
    return t;
  }
  return u->FormatDistance(value);
}

// The units object's coordinate order without its kept coordinates, so feeders on other
// threads may call it.
void HostSeam::FormatCoordinates(double n, double e, double z, CString out[3]) {
  CSurveyUtility* u = Units();
  const bool northFirst = u && u->m_nCoordinateOrder == 1;
  out[0] = FormatDistance(northFirst ? n : e);
  out[1] = FormatDistance(northFirst ? e : n);
  out[2] = FormatDistance(z);
}

CString HostSeam::CoordinateLabel(int axis) {
  static const wchar_t* const kPlain[3] = {L"N", L"E", L"Z"};
  CSurveyUtility* u = Units();
  return u ? u->GetCoordinateLabel(axis, 2) : CString(kPlain[axis % 3]);
}

double HostSeam::ParseAngle(const CString& text) {
  CSurveyUtility* u = Units();
  return u ? u->ParseAngle(text) : kNull;
}

double HostSeam::ParseDistance(const CString& text) {
  CSurveyUtility* u = Units();
  return u ? u->ParseDistance(text) : kNull;
}

double ReadField(const CString& text, double previous, bool angle) {
  CString t = text;
  t.Trim();
  if (t.IsEmpty()) return previous;
  HostSeam& h = GetHost();
  if (defined(previous) && t == (angle ? h.FormatAngle(previous) : h.FormatDistance(previous))) return previous;
  const double v = angle ? h.ParseAngle(t) : h.ParseDistance(t);
  return defined(v) ? v : previous;
}

}  // namespace tw::measure
