#pragma once
// The library's fixed text forms of angles and distances: packed D.MMSS numbers and texts,
// dashed and symbol texts, and distances with their unit letter. The application formats
// for its screens itself; these are used by the instrument reply parsers and the library.
//
// Every writer takes the capacity of the caller's buffer (in characters, terminating zero
// included) and never writes past it; the array overloads pass it themselves.
//
// State (threads: CalcModes.h): dcalc_d2display reads the distance unit; the format setters and getters
// write and read the angle display and direction input codes of the modes record. The
// other routines read only their arguments.

void d2dms(double degrees, int decimals, wchar_t* out, int outSize);
double dms2d(const wchar_t* text);
double ddms2d(double packed);
void d2str(double degrees, int decimals, wchar_t* out, int outSize);
void d2vstr(double degrees, int decimals, wchar_t* out, int outSize);
double str2d(const wchar_t* text);
void dcalc_d2display(wchar_t* out, int outSize, int extraDecimals, double value);
int cogoAngcvt_setDisplayFormat(int format);
int dangcvt_setDirInputFormat(int format);
int cogoAngcvt_getDisplayFormat();
int dangcvt_getDirInputFormat();

template <int N>
void d2dms(double degrees, int decimals, wchar_t (&out)[N]) {
  d2dms(degrees, decimals, out, N);
}
template <int N>
void d2str(double degrees, int decimals, wchar_t (&out)[N]) {
  d2str(degrees, decimals, out, N);
}
template <int N>
void d2vstr(double degrees, int decimals, wchar_t (&out)[N]) {
  d2vstr(degrees, decimals, out, N);
}
template <int N>
void dcalc_d2display(wchar_t (&out)[N], int extraDecimals, double value) {
  dcalc_d2display(out, N, extraDecimals, value);
}
