/*
 * Converts a segment key, a text and a point into the forms used for drawing on the map, without
 * keeping any state.
 */
#include "app/mapview/MapDrawing.h"

#include "app/mapview/NDCModel.h"

namespace tw::mapview {

std::string SegmentPathOf(long key) {
  char path[1024] = "";
  HC_Show_Segment(static_cast<HC_KEY>(key), path);
  return path;
}

std::string NarrowText(const CString& text) {
  std::string out;
  for (const wchar_t* c = text.GetString(); c && *c; ++c) out += static_cast<char>(*c < 128 ? *c : '?');
  return out;
}

PNT DrawnPnt(const PNT& p) {
  // Only the copy gets elevation 0; the caller's point stays undefined.
  PNT c = p;
  if (!defined(c.Z)) c.Z = 0.0;
  return c;
}

}  // namespace tw::mapview
