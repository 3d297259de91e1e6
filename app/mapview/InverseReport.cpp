/*
 * Computes and words the report of one leg after another while carrying a running total, the
 * previous direction and an area walk between the calls. Start resets that state; then the legs
 * must come in order, each beginning where the last one ended. Each leg is written in two passes,
 * and only the first moves the running sums. A leg that returns to the walk's first point adds the
 * area and perimeter, and the walk begins anew there. LogLast then hands on the newest leg's
 * report.
 */
#include "app/mapview/InverseReport.h"

#include <cmath>

#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "tools/calc/CogoArea.h"
#include "tools/calc/DCalc.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The shell text is itself the format, so its only placeholder may be one for a string. CurveLine
// instead takes its text as a plain prefix.
CString Line(UINT id, const CString& value) {
  CString s;
  s.Format(ShellText(id), value.GetString());
  return s;
}

// A curve line: the text, the value and the line end.
CString CurveLine(UINT id, const CString& value) { return ShellText(id) + value + L"\r\n"; }

}  // namespace

// With a north of the centre and b east of it, the clockwise sweep is 90 and the counter-clockwise
// one 270.
double CInverseReport::SweepAngle(const PNT& a, const PNT& centre, const PNT& b, int direction) {
  // Azimuths grow clockwise: the clockwise sweep is the growth from a's to b's.
  const double cw = normang(azm(&centre, &b) - azm(&centre, &a));
  return direction == -1 ? normang(360.0 - cw) : cw;
}

int CInverseReport::ThroughDirection(const PNT& a, const PNT& m, const PNT& b) {
  // East is x and north is y: a positive turn of a -> m -> b is counter-clockwise on the map.
  const double cross = (m.E - a.E) * (b.N - a.N) - (m.N - a.N) * (b.E - a.E);
  const double scale = std::hypot(m.E - a.E, m.N - a.N) * std::hypot(b.E - a.E, b.N - a.N);
  // Cross over scale is the sine of the angle at a, so the limit does not depend on how large the
  // figure is. A scale of zero means that m or b lies on a.
  if (!(scale > 0.0) || std::fabs(cross) <= 1e-12 * scale) return 0;
  // For a (0, 0), m (1, 1) and b (2, 0), given as east and north, the cross product is -2, which
  // answers 1, clockwise.
  return cross > 0.0 ? -1 : 1;
}

void CInverseReport::Start(const PNT& first) {
  // The reverse of 180 is north, so the first leg's turned angle is reckoned from north.
  m_dPrevAzimuth = 180.0;
  m_dTotal = 0.0;
  m_first = m_last = first;
  m_dAreaSum = m_dPerimeter = 0.0;
}

// Compares with the start of the current walk, which AreaText moves to the last closing point, not
// always with the list's first point.
bool CInverseReport::Closes(const PNT& b) const { return cogoCalc_samePnts(&b, &m_first) == 1; }

void CInverseReport::AddLine(const PNT& b) {
  // The signed trapezoid between the leg and the line north = 0; over a closed walk these add up
  // to the area, positive when clockwise. The square (0, 0), (0, 10), (10, 10), (10, 0) gives 0 +
  // 100 + 0 + 0 = 100.
  m_dAreaSum += (b.E - m_last.E) * (b.N + m_last.N) / 2.0;
  m_dPerimeter += dist(&m_last, &b);
  m_last = b;
}

void CInverseReport::AddArc(const PNT& centre, const PNT& b, double sweepDegrees, int direction) {
  const double r = std::hypot(m_last.E - centre.E, m_last.N - centre.N);
  const double theta = sweepDegrees * kDegToRad;
  // The chord as a straight leg, then the circular segment on the side the arc turns: a
  // clockwise arc adds to a clockwise walk's (positive) sum.
  m_dAreaSum += (b.E - m_last.E) * (b.N + m_last.N) / 2.0;
  // The formula also holds beyond 180 degrees, where the sine turns negative and the segment
  // exceeds the half circle. A clockwise half circle of radius 10 adds 100 * pi / 2, about 157.08.
  m_dAreaSum += (direction == -1 ? -1.0 : 1.0) * r * r * (theta - std::sin(theta)) / 2.0;
  // The arc's length is radius times angle. It needs the old m_last, so m_last may move to b only
  // afterwards.
  m_dPerimeter += dist(&m_last, &centre) * theta;
  m_last = b;
}

CString CInverseReport::AreaText() {
  const double g = cogoCalc_getScaleFactor();
  // A counter-clockwise walk has a negative sum, hence the absolute value. An area goes with the
  // square of the factor: 400 at a factor of 2 becomes 100. A factor not above zero counts as 1.
  const double area = std::fabs(m_dAreaSum) / (g > 0.0 ? g * g : 1.0);
  // The results are put aside before the sums are cleared, for LastArea, LastPerimeter and the
  // text below.
  m_dLastArea = area;
  m_dLastPerimeter = m_dPerimeter;
  // The walk starts again at the closing point.
  const PNT at = m_last;
  m_first = m_last = at;
  m_dAreaSum = m_dPerimeter = 0.0;
  const int u = m_units.GetDefaultAreaUnit();
  // A default unit from one of the three pairs shows the area in both units of its pair; with
  // another default, both lines use m_nAreaUnit.
  int first = m_units.m_nAreaUnit, second = m_units.m_nAreaUnit;
  if (u == 13 || u == 14) first = 13, second = 14;
  else if (u == 15 || u == 16) first = 15, second = 16;
  else if (u == 17 || u == 18) first = 17, second = 18;
  CString text, line;
  line.Format(L"%s%s\r\n", ShellText(22506).GetString(), m_units.FormatArea(area, u, first).GetString());
  text += line;
  line.Format(L"%s%s\r\n", ShellText(22506).GetString(), m_units.FormatArea(area, u, second).GetString());
  text += line;
  line.Format(L"%s%s\r\n", ShellText(22507).GetString(), m_units.FormatDistance(m_dLastPerimeter).GetString());
  text += line;
  return text;
}

void CInverseReport::LogLast() {
  if (m_strReport.IsEmpty() || m_strReport == m_strLastLogged) return;
  // The text is remembered even when no logger is set. ForgetLogged is what lets the same text
  // through again.
  m_strLastLogged = m_strReport;
  if (m_pLogger) m_pLogger(ShellText(22485) + m_strReport);
}

CString CInverseReport::InverseLine(const PNT& a, const PNT& b) {
  const double hd = dist(&a, &b);
  const double az = m_units.ToDisplayAzimuth(azm(&a, &b));
  // The angle at a from the direction back along the previous leg to this one. m_dPrevAzimuth
  // holds a display azimuth, as az does, so both have the same reference.
  const double turned = normang(difazm(rvrs_azm(&m_dPrevAzimuth), az));
  const bool heights = defined(a.Z) && defined(b.Z);
  const double dz = b.Z - a.Z;
  CString report, summary;
  for (int pass = 1; pass <= 2; ++pass) {
    const double f = pass == 1 ? 1.0 : m_dScale;
    CString header;
    header.Format(pass == 1 ? ShellText(22516) : ShellText(22517), a.name, b.name);
    report += header;
    if (pass == 1) {
      // Added in the first pass only, or the leg would count twice; the second pass scales the
      // finished total.
      m_dTotal += hd;
      m_strDistance = m_units.FormatDistance(hd);
      m_strAzimuth = m_units.FormatAngle(az, 1);
      m_dAzimuth = az;
      m_dDistance = hd;
      summary.Format(ShellText(22474), a.name, b.name, m_strDistance.GetString(), m_strAzimuth.GetString());
    }
    report += Line(22465, m_units.FormatAngle(az, 1));
    report += Line(22466, m_units.FormatDistance(hd * f));
    if (heights) {
      // Only the horizontal distance is scaled, and the height difference stays as measured. The
      // grade below follows suit: a rise of 2 over 50 is 4 percent.
      report += Line(22467, m_units.FormatDistance(std::sqrt(hd * f * hd * f + dz * dz)));
      report += Line(22468, m_units.FormatDistance(dz));
      // A leg of no length has no grade.
      if (hd * f > 0.0) {
        CString grade;
        grade.Format(ShellText(22469), dz / (hd * f) * 100.0);
        report += grade;
      }
    }
    report += Line(22470, m_units.FormatDistance(b.N - a.N));
    report += Line(22464, m_units.FormatDistance(b.E - a.E));
    if (heights) report += Line(22471, m_units.FormatDistance(dz));
    report += Line(22473, m_units.FormatAngle(turned, 0));
    report += Line(22475, m_units.FormatDistance(m_dTotal * f));
    if (pass == 1) {
      AddLine(b);
      // The leg must already be in the walk, since AreaText closes it and restarts from m_last.
      if (Closes(b)) report += AreaText();
    }
  }
  m_dPrevAzimuth = az;
  m_strReport = report;
  return summary;
}

// Kinds 2 and 3 take c as the centre and fix the turn, while kind 4 derives both from the three
// points. The kind must be 2, 3 or 4.
CString CInverseReport::InverseArc(const PNT& a, const PNT& b, const PNT& c, int kind) {
  PNT centre = c;
  int direction = kind == 3 ? -1 : 1;
  if (kind == 4) {
    crds_initPnt(&centre);
    // When no circle can be found the centre is set to null values, which hasCentre below picks
    // up.
    if (!tsc3ptc_calc3PntCurve(0, &a, &c, &b, &centre)) centre.E = centre.N = centre.Z = kNullValue;
    crds_copyText(centre.name, c.name, 33);
    direction = ThroughDirection(a, c, b);
  }
  // Points in one line have direction 0 and count as having no centre, so sweep, radius and length
  // stay null values.
  const bool hasCentre = defined(centre.E) && defined(centre.N) && direction != 0;
  // The arc reported is the one drawn: for three points the arc that holds the middle one.
  const double sweep = hasCentre ? SweepAngle(a, centre, b, direction) : kNullValue;
  const double radius = hasCentre ? dist(&a, &centre) : kNullValue;
  const double length = hasCentre ? radius * sweep * kDegToRad : kNullValue;
  const double chordDir = m_units.ToDisplayAzimuth(azm(&a, &b));
  const double turned = normang(difazm(rvrs_azm(&m_dPrevAzimuth), chordDir));
  CString report, summary;
  for (int pass = 1; pass <= 2; ++pass) {
    const double f = pass == 1 ? 1.0 : m_dScale;
    // Keeps a null value as it is; multiplied by the factor it would no longer be recognised as
    // null.
    auto scaled = [&](double v) { return defined(v) ? v * f : kNullValue; };
    CString header;
    header.Format(pass == 1 ? ShellText(22516) : ShellText(22517), a.name, b.name);
    report += header;
    report += CurveLine(22478, CString(a.name));
    report += CurveLine(22482, direction == 1 ? ShellText(22480) : ShellText(22481));
    report += CurveLine(22484, m_units.FormatAngle(chordDir, 1));
    report += CurveLine(22486, m_units.FormatDistance(dist(&a, &b) * f));
    report += CurveLine(22488, m_units.FormatDistance(scaled(radius)));
    // The total grows by the length along the arc, not by the chord: radius 10 and a sweep of 90
    // add about 15.71.
    if (pass == 1 && defined(length)) m_dTotal += length;
    report += CurveLine(22490, m_units.FormatDistance(scaled(length)));
    if (pass == 1) summary.Format(ShellText(22492), a.name, b.name, m_units.FormatDistance(length).GetString());
    report += CurveLine(22493, m_units.FormatAngle(sweep, 0));
    report += CurveLine(kind == 4 ? 22497 : 22495, CString(c.name));
    report += CurveLine(22499, CString(b.name));
    report += CurveLine(22501, m_units.FormatAngle(turned, 0));
    report += CurveLine(22503, m_units.FormatDistance(m_dTotal * f));
    // An arc without a centre, or with its centre on one of its ends, adds nothing to the area
    // walk and cannot close it.
    if (pass == 1 && hasCentre && cogoCalc_samePnts(&a, &centre) != 1 && cogoCalc_samePnts(&centre, &b) != 1) {
      AddArc(centre, b, sweep, direction);
      if (Closes(b)) report += AreaText();
    }
  }
  // The next leg's turned angle is measured from the chord's direction, not from the arc's tangent
  // at b.
  m_dPrevAzimuth = chordDir;
  m_strReport = report;
  return summary;
}
