/*
 * Provides the basics for points and distances: the undefined-value test, unit conversion, the
 * elevation range check, bounded text copying and id lookup. Units come from the modes record
 * through calc_modes, and names come from the application hooks. The file-open flag and the
 * printable id text belong to the calling thread.
 */
#include "tools/calc/Crds.h"

#include "tools/calc/CalcHooks.h"
#include "tools/calc/CalcModes.h"

namespace {
thread_local int t_keepFileOpen = 0;
thread_local wchar_t t_idText[34] = {0};
}  // namespace

int defined(double v) { return IsDefinedValue(v) ? 1 : 0; }

// Coordinates start undefined rather than 0, so crds_xyDefined can tell an unset point from one at
// the origin.
PNT* crds_initPnt(PNT* p) {
  if (!p) return p;
  p->owner = nullptr;
  p->E = p->N = p->Z = kNullValue;
  p->code[0] = p->note[0] = p->name[0] = L'\0';
  p->flag = 0;
  return p;
}

int crds_xyDefined(const PNT* p) { return (p && defined(p->E) && defined(p->N)) ? 1 : 0; }

int crds_setUnits(int code) {
  calc_changeModes([](CalcModes& m, double v) { m.distUnits = static_cast<int>(v); }, code);
  return code;
}

int crds_distUnits() { return calc_modes().distUnits; }

// Survey foot = 1200/3937 m exactly (Mendenhall Order, 1893); international foot = 0.3048 m.
void crds_convDistUnits(int fromUnit, double* value) {
  const int to = calc_modes().distUnits;
  if (!value || fromUnit == to) return;
  // Codes outside 0 to 2 leave the value as it was, which matters because crds_setUnits stores its
  // code unchecked.
  if (fromUnit < 0 || fromUnit > 2 || to < 0 || to > 2) return;
  // Equal units have already returned, so two targets remain for each source; the last two
  // branches convert from metres. 100 international feet become 30.48 m.
  if (fromUnit == 0) {
    *value *= (to == 1) ? 0.999998 : 0.3048;
  } else if (fromUnit == 1) {
    *value *= (to == 0) ? 1.0000020000040002 : 0.30480060960121924;
  } else if (to == 0) {
    *value /= 0.3048;
  } else {
    *value *= 3.2808333333333333;
  }
}

int crds_checkZ(double* z) {
  if (!z) return 0;
  const bool metre = calc_modes().distUnits == 2;
  // The limits are in the current distance unit and are themselves accepted. A value outside them
  // is replaced by the undefined value.
  const double lowest = metre ? -17000.0 : -50000.0;
  const double highest = metre ? 35000.0 : 100000.0;
  if (*z < lowest || *z > highest) {
    *z = kNullValue;
    return 0;
  }
  return 1;
}

int crds_typeNull() { return 0; }
int crds_typeMonument() { return 1; }
int crds_typeControl() { return 2; }
int crds_typeSideshot() { return 3; }
int crds_roleNull() { return 0; }
int crds_roleMeas() { return 1; }
int crds_roleTostake() { return 2; }
int crds_roleStaked() { return 3; }
int crds_roleCalcd() { return 4; }
int crds_roleAssistPnt() { return 5; }
int crds_roleEntered() { return 6; }
int crds_roleControl() { return 7; }
int crds_dtmNull() { return 0; }
int crds_dtmDeterminebyfeature() { return 1; }

// Capacity counts the terminating zero, so 33 leaves room for 32 characters. A null source gives
// empty text.
void crds_copyText(wchar_t* dst, const wchar_t* src, int capacity) {
  if (!dst || capacity <= 0) return;
  int i = 0;
  if (src) {
    for (; i < capacity - 1 && src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = L'\0';
}

void crds_idToStr(const long* id, wchar_t* out) {
  if (!id || !out) return;
  CString name;
  // An id that resolves to no point leaves the caller's buffer untouched.
  if (!calc_appHooks().PointIdName(*id, name)) return;
  // Names are at most 32 characters by the point-name rules; a longer one is cut, never
  // written past the caller's 33 characters.
  crds_copyText(out, name, 33);
}

// The returned pointer refers to one buffer per thread, so copy the text before the next call on
// that thread.
const wchar_t* crds_idToPrintStr(const long* id) {
  crds_idToStr(id, t_idText);
  return t_idText;
}

int crds_pntExists(const long* id) {
  if (!id) return 0;
  CString name;
  return calc_appHooks().PointIdName(*id, name) ? 1 : 0;
}

int crds_nameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) {
  return calc_appHooks().NameIsInList(name, first, last);
}

int crds_incrementIdNum(int inc) { return inc != 0 ? 1 : 0; }

void crds_leaveFileOpen() { t_keepFileOpen = 1; }
void crds_leaveFileClosed() { t_keepFileOpen = 0; }
void crds_resetFileOpenMode() { t_keepFileOpen = 0; }
int crds_fileOpenMode() { return t_keepFileOpen; }
