#pragma once
// The boundary polygon tests, the triangle list, and small services on surface records.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>

int inside_boundary(const double* point);
// a and b point at boundary vertices (x, y, bulge).
int boundary_edge_cross(const double* a, const double* b, const double* point);
int boundary_shape_test(const double* p, const double* q, const double* r, const double* s);
int triangle_list_build(SurfaceRecord* s);
void tin_clip_to_boundary(SurfaceRecord* s);
int32_t surface_memory_size(const SurfaceRecord* s);
void surface_discard(SurfaceRecord* s);
double solve_linear(double* A, double* b, int n);
void trend_terms(double u, double v, double* t);
void format_scaled(double value, char* buffer, int size);
int ask_cancel(const char* notice, const char* question);
int cad_make_layer(const char* name, int a, int b, const char* text);
