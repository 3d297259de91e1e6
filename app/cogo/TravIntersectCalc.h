#pragma once
// The computation behind the traverse and intersection tool bar: one new point from two known
// points (or one) and two typed values, in five methods, and what carries over to the next
// computation after a store. No window: the tool bar feeds it and shows its results.
//
// Directions are decimal degrees as typed, in the job's direction convention; the owner's
// conversion (toNorth) turns a typed azimuth into a north azimuth just before the computation.
// The angle of method 9 is turned from the backsight direction as typed, under every convention.

#include <functional>

#include "tools/calc/Crds.h"

class CTravIntersectCalc {
 public:
  enum Method { kTraverse = 1, kAzimuthDistance = 5, kDistanceDistance = 6, kAzimuthAzimuth = 8, kAngleDistance = 9 };
  enum Outcome { kIncomplete = 0, kComputed = 1, kNoSolution = 2 };

  CTravIntersectCalc();

  // The conversion of typed azimuths into north azimuths (the identity by default).
  void SetToNorth(std::function<double(double)> toNorth) { m_toNorth = std::move(toNorth); }

  // Whether a field of the method holds a direction (else a distance): field 1 or 2.
  static bool IsDirectionField(int method, int field);
  static bool IsValidMethod(int method);
  // A value read from field 1 or 2: both values the field can hold are cleared, then the method
  // decides where it goes (null clears the field).
  void SetValue(int field, double value);
  double Value(int field) const;

  // Runs the method on the inputs: kIncomplete (nothing computed, inputs missing), kComputed,
  // or kNoSolution (the inputs allow none: parallel azimuths, a circle that misses, identical
  // points). Methods 5 and 6 leave two candidates (TwoSolutions); the others the result.
  int Calculate();
  // Keeps one of two candidates as the result: 1 or 2. Any other answer (the question was
  // dismissed) keeps none and answers false: the store is cancelled, not made with solution 2.
  bool ChooseSolution(int answer);
  // Clears values, points and results; after a store the points carry over by method (method 1
  // from the stored point, methods 5, 6, 8 the same two points, method 9 from the stored point
  // with the previous station as backsight).
  void Reset(int afterStore);

  int method = kTraverse;
  PNT point1, point2, solution1, solution2, result;
  double firstDirection, secondDirection, firstDistance, secondDistance;
  int point1Given = 0, point2Given = 0, computed = 0, twoSolutions = 0;

 private:
  int Compute();
  double ToNorth(double azimuth) const { return m_toNorth ? m_toNorth(azimuth) : azimuth; }
  std::function<double(double)> m_toNorth;
};
