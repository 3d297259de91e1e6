#pragma once
// Small helpers of the program's drawings on the map model (figures, the job model).

#include <string>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

namespace tw::mapview {

// The path of a graphics segment by its key.
std::string SegmentPathOf(long key);
// A text for the graphics kit: ASCII kept, anything else '?'.
std::string NarrowText(const CString& text);
// A point as the map draws it: an unknown elevation at 0.
PNT DrawnPnt(const PNT& p);

}  // namespace tw::mapview
