#pragma once
// Point records of the calculation library, the undefined value, the point type, role and
// surface codes, and the library's current distance unit.
//
// Every coordinate-geometry operation reads and writes PNT records. A record is owned by the
// caller; the library never keeps a pointer to one beyond a call.
//
// State (threads: CalcModes.h): the distance unit (crds_setUnits, crds_distUnits,
// crds_convDistUnits, crds_checkZ) is a field of the modes record. The point-id routines
// call the application hooks; the text crds_idToPrintStr returns and the file-open mode
// belong to the calling thread. defined and crds_initPnt read only their arguments.

#include <cstdint>

#include "platform/framework/values/NullValue.h"

class CgPoint;

// The library's angle literals. They are rounded on purpose: stored results and the values
// the rest of the system compares with were computed with exactly these numbers.
inline constexpr double kCalcDegToRad = 0.01745329251994;
inline constexpr double kCalcPi = 3.1415926535898;
inline constexpr double kCalcTwoPi = 6.2831853071796;

struct PNT {
  CgPoint* owner;  // model point the record was taken from; null when none
  double E;        // easting (x)
  double N;        // northing (y)
  double Z;        // elevation
  wchar_t code[66];
  wchar_t note[33];
  wchar_t name[33];
  std::int32_t flag;  // link state, set by the application's point getter; never read here
};

// 1 when v is defined (IsDefinedValue: more than 0.1 above kNullValue and below +99999999.0).
int defined(double v);

PNT* crds_initPnt(PNT* p);
int crds_xyDefined(const PNT* p);

// Distance unit codes: 0 international foot, 1 US survey foot, 2 metre.
int crds_setUnits(int code);
int crds_distUnits();
void crds_convDistUnits(int fromUnit, double* value);
int crds_checkZ(double* z);

int crds_typeNull();
int crds_typeMonument();
int crds_typeControl();
int crds_typeSideshot();
int crds_roleNull();
int crds_roleMeas();
int crds_roleTostake();
int crds_roleStaked();
int crds_roleCalcd();
int crds_roleAssistPnt();
int crds_roleEntered();
int crds_roleControl();
int crds_dtmNull();
int crds_dtmDeterminebyfeature();

// Point ids are resolved by the application (see CalcHooks.h); out holds 33 characters.
void crds_idToStr(const long* id, wchar_t* out);
const wchar_t* crds_idToPrintStr(const long* id);
int crds_pntExists(const long* id);
int crds_nameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last);
int crds_incrementIdNum(int inc);

void crds_leaveFileOpen();
void crds_leaveFileClosed();
void crds_resetFileOpenMode();
int crds_fileOpenMode();

// Copies at most capacity-1 characters of src into dst and terminates it.
void crds_copyText(wchar_t* dst, const wchar_t* src, int capacity);
