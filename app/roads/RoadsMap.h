#pragma once
// The map drawing the road and surface screens do: the work area's road segments
// ("workarea"/"alignment", "xsect"), the construction lines of a volume boundary, the map
// refresh. Everything goes to the tool bars' map (null: nothing is drawn).
//
// User-interface thread only.

struct PNT;
class AlignmentLQ;

namespace tw::roads {

// Empties a sub-segment of the map's "workarea" segment ("everything").
void FlushWorkarea(const char* name);
// The alignment drawn highlighted in "workarea"/"alignment" (emptied first); null only empties.
void HighlightAlignment(AlignmentLQ* alignment, int monochrome);
void ClearConstructionLines(int group);
void DrawConstructionLine(const PNT& a, const PNT& b, int colour, int kind);
void UpdateMap();

}  // namespace tw::roads
