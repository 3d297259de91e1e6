#pragma once
// The map as stake-out draws on it: the application's map view and its model (app/mapview,
// below this module) and the main frame's map view for the camera. Each does nothing while
// there is no map view (the camera without a main frame); LoadSymbolImage then answers false
// and BeginSketch 0. Colours are the map's colour indices. User-interface thread only.

#include <vector>

#include "tools/calc/Crds.h"

class CString;

namespace tw::stakeout::map {

// The application's map refreshes on or off (off while stake-out redraws), and one refresh.
void SetUpdates(int on);
void Update();
void SetMessage(const CString& text);
// The map turned to the azimuth with its label (empty: none).
void SetRotation(double azimuth, const CString& label);
void CenterOn(const PNT& p);
void ZoomTo(const PNT& a, const PNT& b);
// The main frame's map view keeps its camera to go back to.
void SaveCamera();
void RedrawArrow();
// Through the view-control bar, so that its display-mode buttons show the mode; the view itself
// before the frame made the bar.
void SetModelDisplayMode(int mode);

// The "staking" sketch: begun afresh (its key, 0 without a map), then markers, lines and
// circles into it; cleared. A sketch call on key 0 does nothing.
long BeginSketch();
void ClearSketch();
void SketchMarker(long sketch, const PNT& p, int colour, const char* symbol, double size, double contrast,
                  int contrastColour);
void SketchLine(long sketch, const PNT& a, const PNT& b, int colour, const char* pattern, double weight, int arrow);
// The circle as 36 chords; filled, a fan of lines in the fill colour marks the inside.
void SketchCircle(long sketch, const PNT& centre, double radius, int colour, const char* pattern, double weight,
                  int filled, int fillColour);
// The line stake-out's map graphics (the "stakeline" sketch) removed.
void ClearStakeLineGraphics();

// The map's work area: marker sets of work-area symbols and groups of construction lines.
void ClearWorkareaMarkers(int set);
void DrawWorkareaPoint(const PNT& p, int symbol, int set);
void ClearConstructionLines(int group);
void DrawConstructionLine(const PNT& a, const PNT& b, int group);
// A symbol's bitmap as red, green, blue bytes; false when it cannot be loaded.
bool LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height);

}  // namespace tw::stakeout::map
