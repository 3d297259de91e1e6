#pragma once
// The calculation library's modes and its rules for threads.
//
// Modes are job-wide settings: the distance unit, the grid scale factor and whether it is in
// use, the curvature and refraction correction, and the angle display and direction input
// codes. They live in one record published whole under a lock. Each setter of the other
// headers (crds_setUnits, cogoCalc_setScaleFactor, dcalc_applyScaleFactor,
// tscalc_setCurvatureCorrection, cogoAngcvt_setDisplayFormat, dangcvt_setDirInputFormat)
// changes its one field of the record; calc_setModes replaces the whole record in one step,
// for a change of several modes that no computation may see half made.
//
// A computation reads the modes from a copy that belongs to its thread. The copy is taken
// from the published record when a routine that reads a mode starts and no copy is held; it
// is kept to the end of that routine, so every routine answers for one setting of the modes,
// never for a mixture of two. A thread sees its own changes at once. A caller that wants a
// run of routines computed with one setting (a worker reducing a set of observations)
// holds a CalcModesScope around the run.
//
// Working state (the current station element, spiral, area traverse, three-point curve,
// slope-stake section and spline, and the text of crds_idToPrintStr) belongs to the thread
// that set it up: each thread sets up and queries its own, and a set-up on one thread is
// never seen by another. A worker that needs the user-interface thread's element sets up the
// same element from the same points itself.
//
// The application hooks (CalcHooks.h) are shared by every thread.

struct CalcModes {
  int distUnits = 0;  // 0 international foot, 1 US survey foot, 2 metre
  double scaleFactor = 1.0;
  int scaleInUse = 0;
  int curvatureCorrection = 0;
  int displayFormat = 0;   // cogoAngcvt_setDisplayFormat's code
  int dirInputFormat = 0;  // dangcvt_setDirInputFormat's code
};

// A copy of the published record.
CalcModes calc_getModes();
// Publishes the record whole (the scale factor is checked as cogoCalc_setScaleFactor checks it).
void calc_setModes(const CalcModes& modes);
// Changes the published record in one step: change(record, value) runs under the lock. The
// setters of the single modes use it.
void calc_changeModes(void (*change)(CalcModes& modes, double value), double value);

// The modes this thread computes with: its own copy, brought up to date with the published
// record unless a scope holds it.
const CalcModes& calc_modes();

// Holds the calling thread's copy of the modes unchanged while it lives; scopes nest.
class CalcModesScope {
 public:
  CalcModesScope();
  ~CalcModesScope();
  CalcModesScope(const CalcModesScope&) = delete;
  CalcModesScope& operator=(const CalcModesScope&) = delete;
};
