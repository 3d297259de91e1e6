#pragma once
// The undefined value and its test, shared by the surface engine, the job model, the
// calculation library and the settings files. A coordinate, elevation, distance, angle,
// station, width or setting that has no value holds kNullValue.
//
// Header only and free of every other header, so that the lowest layer that needs it (the
// surface engine) can use it as well as everything above.

// The value of whatever has none.
inline constexpr double kNullValue = -99999999.0;

// True when v holds a value: more than 0.1 above kNullValue and below +99999999.0. The margin
// absorbs an undefined value that came back through text or single precision a little off;
// the upper bound keeps the opposite sentinel (an empty extent's lowest value, +99999999.0)
// and infinity from passing for values. Not a number is never defined.
constexpr bool IsDefinedValue(double v) noexcept { return v - 0.1 > kNullValue && v < -kNullValue; }
