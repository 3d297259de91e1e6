#pragma once
// The arithmetic of the measuring modes, as plain functions over calculation-library records:
// angle offset and remote height, distance offset, the line-point elevation, the line offsets,
// two-line intersection, perpendicular point, planar projection, reference line,
// trilateration and occupy by room. Angles in degrees, lengths in the job's unit; the grid
// scale factor enters where the library's traverse and distance primitives apply it.
//
// Every function that can fail returns 0 and leaves its output as it was: parallel lines,
// coincident points, circles that do not meet and sightings with no solution are refused,
// never answered with a point.

#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

namespace tw::measure {

// Angle offset: the object's direction d (angles only) and the prism sighting s. The result
// lies in d's direction at s's distance shortened by the cosine of the angle between them.
TSObservation AngleOffsetReduce(const TSObservation& d, const TSObservation& s);
// Remote height: the point above or below the prism at the height of d's sighting; target
// height 0. 0 when d is undefined or its zenith lies within 0.1 degree of the vertical.
int RemoteHeightReduce(const TSObservation& d, const TSObservation& s, TSObservation* r);

// Distance offset: the measured observation carried by the signed offsets (towards the
// instrument negative, right positive, up positive). 0, and o unchanged, when the reduced
// slope distance is 0. A reduced horizontal distance of 0 keeps the measured circle reading.
int DistanceOffsetReduce(TSObservation* o, double dH, double dL, double dV);

// Elevation of the plan position x on the line through a and b: the signed station of x
// along a->b carries the elevation linearly, between the points as beyond them. kNullValue
// when a and b coincide in plan or either has no elevation.
double LinePointElevation(const PNT& a, const PNT& b, const PNT& x);

// Line - angle offset: where the sight from the station (azimuth) meets the line p1-p2.
int LineAngleOffsetPoint(const PNT& p1, const PNT& p2, const PNT& station, double sightAzimuth, PNT* x);

// Line - distance offset: along the line from p1 (sign +1 to the instrument's right, hz1 and
// hz2 the circle readings of the two line points), then square to it (sign +1 away from the
// instrument), then up by the height offset.
struct LineOffsets {
  double along = 0, square = 0, height = 0;
  double alongSign = 1, squareSign = 1, heightSign = 1;
};
int LineDistanceOffsetPoint(const PNT& p1, const PNT& p2, double hz1, double hz2, const LineOffsets& off, PNT* x);

// Two-line intersection of the lines r[0]-r[1] and r[3]-r[2]; the elevation is the mean of
// both lines' elevations at the crossing.
int TwoLineIntersection(const PNT r[4], PNT* x);

// The foot of the perpendicular from third onto the line p1-p2, with the line's elevation.
int PerpendicularPoint(const PNT& p1, const PNT& p2, const PNT& third, PNT* x);

// Planar projection: the sighting o (angles only) from the station is rewritten to the
// point where it pierces the vertical plane through a and b. orientation is the circle's
// zero as an azimuth (backsight azimuth minus the backsight's circle reading). A face-two
// sighting is turned to face one first; the result is a face-one observation with a slope
// distance and target height 0. 0 when the sight is vertical, parallel to the plane, or
// meets it only behind the instrument.
int ProjectToPlane(const PNT& a, const PNT& b, const PNT& station, double orientation, TSObservation* o);

// Reference line: a line of marks of known spacing (first distance from A to the first
// mark C, mark separation C to D, last distance D to B) on a bearing, and, when both ends
// were measured, the station that sighted them. Line start A at N 5000, E 5000, Z 100.
struct ReferenceLine {
  // input
  TSObservation obsA{kNullValue, kNullValue, kNullValue, 0}, obsB{kNullValue, kNullValue, kNullValue, 0};
  double instrumentHeight = kNullValue;
  double bearing = kNullValue, first = kNullValue, separation = kNullValue, last = kNullValue;
  // output
  PNT S{}, A{}, B{}, C{}, D{};
  double misfit = kNullValue;
  int pointsComputed = 0, stationSolved = 0;
};
// 1 when the points (and, with both observations and the instrument height, the station)
// were computed. The station is placed on the side of A->B the two circle readings show.
int ReferenceLineCompute(ReferenceLine* r);

// Trilateration: the point at distance da from a and db from b; side 1 to the right of
// a->b, side 0 to the left. Elevation kNullValue.
int Trilaterate(const PNT& a, const PNT& b, double da, double db, int side, PNT* x);

// Occupy by room: the station from the origin o sighted first and a baseline point second,
// the baseline along axis direction choice 0..3 (north, east, south, west).
int OccupyRoomStation(const PNT& o, const TSObservation& first, const TSObservation& second, int direction,
                      double instrumentHeight, PNT* station);

}  // namespace tw::measure
