#pragma once
// The map as stake-out draws on it: the application's map view and its model (app/mapview,
// below this module), the main frame's map view for the camera and its select-point tool for
// picks. Each does nothing while there is no map view (the camera and the picks without a main
// frame); LoadSymbolImage then answers false, BeginSketch and PickPoint 0. Colours are the map's colour indices. User-interface thread only.

#include <vector>

#include "tools/calc/Crds.h"

class CgPointLQ;
class CString;
class CWnd;

namespace tw::stakeout::map {

// The application's map refreshes on or off (off while stake-out redraws), and one refresh
// (flags bit 1: the overlay's scale bar too, after the camera moved).
void SetUpdates(int on);
void Update(int flags = 0);
void SetMessage(const CString& text);
// The map turned to the azimuth with its label (empty: none).
void SetRotation(double azimuth, const CString& label);
void CenterOn(const PNT& p);
// Frames the two points with the zoom's margin, each with room for the marks drawn on it.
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

// The main frame's pick-a-point tool with its prompt; its end calls back with the command (2382
// a confirmed point) and the point; 0 when the tool could not start (no main frame or no
// select-point bar). EndPointPick closes it.
int PickPoint(const CString& prompt, void (*callback)(int, CgPointLQ*));
void EndPointPick();

// The main frame's pick-line tool for a requester (its end sends the requester the picked
// figure, which comes back through the stake-out manager's line stake-out).
void PickLine(CWnd* requester);
// The main frame's map with its return bar; returning shows the caller again.
void ShowMapFor(CWnd* caller);

// The main frame's section view bar shown or hidden (UI mode 22 and back to 7): the key of its
// drawing segment when shown, else 0. FitSectionView fits its camera to the box and redraws.
long ShowSectionView(int on);
void FitSectionView(double minX, double maxX, double minY, double maxY);

}  // namespace tw::stakeout::map
