#pragma once
// The point labels of the map: names, codes and elevations of the visible points in the
// window, placed beside their markers in window pixels. Left out altogether when the level of
// detail finds the window crowded (less than 200 square pixels for each visible point in it).

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "app/mapview/MapHostCalls.h"

class CgPointsLQ;
class NDCView;

namespace tw::mapview {

struct LabelOptions {
  int id = 0;    // the point's name
  int desc = 0;  // its code
  int elev = 0;  // its elevation
  int lod = 1;   // the level-of-detail rule
  // The map's own drawing: a point whose labels would cover labels already placed is left
  // unlabelled (the job's points first), and labels near the window's edge are moved inside it.
  int fit = 0;
};

// The window of the view's camera as a box in the job's coordinates (minimum easting and
// northing, maximum easting and northing) and its area in pixels; false when it has none.
bool LabelWindow(NDCView& view, double box[4], double* area);
// A job position's window pixel; false when it cannot be drawn (behind the eye).
bool LabelPixel(NDCView& view, double easting, double northing, double elevation, double* x, double* y);
// The three label texts of a point at a pixel, placed as the map places them.
void PlaceLabels(double x, double y, const std::wstring& id, const std::wstring& code, const std::wstring& elevation,
                 MapLabels& out);

// Moves the labels of one point (from the first index of out) inside a window of the size and
// tells whether they stay clear of the boxes already taken, which they then join. A label's box
// is estimated from its characters and the labels' pixel height.
bool FitLabels(MapLabels& out, std::size_t first, double width, double height,
               std::vector<std::array<double, 4>>& taken);

// Appends the labels of the groups (the job's collection first) for the view's camera. The
// level of detail counts the visible points of all the groups together.
void BuildPointLabels(NDCView& view, const LabelOptions& options, const std::vector<CgPointsLQ*>& groups,
                      MapLabels& out);

}  // namespace tw::mapview
