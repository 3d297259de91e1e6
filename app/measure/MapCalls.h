#pragma once
// The map as station setup and measuring draw on it and ask it for picks: the application's
// map view and model (app/mapview, below this module) and the main frame's select-point tool.
// Each does nothing while there is no map view (or no main window for the picks); Extent is
// then not valid and Exists 0. User-interface thread only.

#include <vector>

#include "tools/calc/Crds.h"

class CString;
class CgPoint;
class Object;

namespace tw::measure {

// What the map shows of a station setup: the occupied point, the backsight point and the ray
// along the backsight azimuth (ends only when there is no backsight point).
struct SetupDrawing {
  bool hasOccupied = false, hasBacksight = false, hasRay = false;
  PNT occupied{}, backsight{};
  PNT rayEnd{};
};

// A named sketch over the map: point symbols, lines from point to point with their pattern
// ("----" solid, "- - " dashed) and an arrow, and markers with an optional contrast marker
// (contrastSize 0: none).
struct MapSketch {
  struct Symbol {
    PNT at;
    int symbol;
  };
  struct Line {
    PNT from, to;
    int colour;
    const char* pattern;
  };
  struct Marker {
    PNT at;
    int colour;
    double size;
    int contrastColour;
    double contrastSize;
  };
  std::vector<Symbol> symbols;
  std::vector<Line> lines;
  std::vector<Marker> markers;
};

// The limits of the map's drawing (the background manager's extent).
struct DrawingExtent {
  int valid = 0;
  double north = 0, south = 0, west = 0, east = 0;
};

}  // namespace tw::measure

namespace tw::measure::map {

// 1 while the application has its map view.
int Exists();
// Flushes the orientation segment and draws the setup into it.
void DrawSetup(const SetupDrawing& drawing);
DrawingExtent Extent();
void SetMessage(const CString& text);
void ClearNavigation();
void CenterOn(const PNT& pnt);
void Update();
// The same refresh on the next turn of the message loop (the caller does not wait for it).
void RequestUpdate();
// The select-point tool: the prompt and the plain function it calls back with the pick code
// (kPicked and the point, or any other code without one); switched off by EndPick.
using PickCallback = void (*)(int code, CgPoint* point);
constexpr int kPicked = 2382;
void StartPick(const CString& prompt, PickCallback callback);
void EndPick();
void ClearPickRequest();
// A dashed construction line (colour index 5) between two points.
void DrawConstructionLine(const PNT& from, const PNT& to);
// Sketches by name: emptied, or emptied and drawn again.
void ClearSketch(const char* name);
void DrawSketch(const char* name, const MapSketch& sketch);
// A map tool's own pick of points: the listener hears each pick through Object::InputCallback
// (code kPicked); EndMapTool ends any pending pick.
void SetPickListener(Object* listener);
void EndMapTool();
// The measured line points of the line modes: a work-area marker each, and clearing those
// markers with the construction lines.
void DrawWorkareaPoint(const PNT& at);
void ClearConstruction();
// The work area by parts: construction-line groups, marker sets, a marker with its image in a
// set, a dashed line or a dashed full circle in a colour and group, and the view fitted to two
// corners.
void ClearConstructionLines(int group);
void ClearWorkareaMarkers(int set);
void DrawWorkareaMarker(const PNT& at, int image, int set);
void DrawConstructionSegment(const PNT& from, const PNT& to, int colour, int group);
void DrawConstructionCircle(const PNT& centre, double radius, int colour, int group);
void ZoomToPoints(const PNT& a, const PNT& b);

}  // namespace tw::measure::map
