#pragma once
// The mesh the host draws: the exported mesh calls hand out these lists.

// Prepares the host lists and outputs the named surface's TIN (or its triangulated grid part)
// into them; rebuild drops the TIN (or the triangulated grid) first. Returns 0 when the surface
// was found.
int build_host_mesh(const char* name, int tgrid, int rebuild);
