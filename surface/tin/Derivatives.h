#pragma once
// Slope and curvature estimates at the TIN vertices of the current surface.
#include "surface/engine/SurfaceRecord.h"

void tin_derivatives();
void tin_second_derivatives();
int brk_side(int vertex, int next, int other);
int xy_right_of(const RPOINT* p, const RPOINT* q, const RPOINT* r);

// The 16-bit short float: the upper half of an IEEE single (truncated, not rounded).
float short_float_read(uint16_t h);
uint16_t short_float_store(float f);

// Accessors of the two layouts of a derivative record.
inline float deriv_zx(const DerivativeRecord& d) { return d.f0; }
inline float deriv_zy(const DerivativeRecord& d) { return d.f1; }
float deriv_right_x(const DerivativeRecord& d);
float deriv_right_y(const DerivativeRecord& d);
void deriv_set_right(DerivativeRecord& d, float x, float y);
