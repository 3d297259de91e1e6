#pragma once
// The surface edit command's whole-record operations.
#include "surface/engine/SurfaceRecord.h"

// Copies the surface named source, with all its parts, to destination. "." as destination
// receives the copy in the working surface itself (its place in the list kept, no name); any
// other destination becomes a new record of that name (marked modified) that replaces a
// surface of that name. The old destination is replaced only once the copy is complete, so a
// failed copy loses nothing. 0 copied, 1 failed, -1 no surface of the source name.
int surface_edit_copy(const char* source, const char* destination);
