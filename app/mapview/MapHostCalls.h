#pragma once
// What the map view asks of the program around it: the application's map settings and flags,
// the job's points behind markers, the choice menu, the program's map window for its text
// output and repaints, and the resource library's texts and symbols. The settings come from
// the shell's application object (below this module), the window from the program's map
// (ProgramMap, this module). Without an application the settings answer the program's
// defaults (updates off, white background, 96 divisions, scale bar on); without the program's
// map or its window there is no window to draw on or repaint.

#include <string>
#include <vector>

#include "platform/graphics/WindowSurface.h"

class Object;

namespace tw::mapview {

// Point labels as the map draws them into its picture, in window pixels: a left-aligned text
// has its top left at (x, y), a right-aligned one its top right; one font and colour for all
// (the texts a window draws into its kept picture, WindowSurface.h).
using MapLabel = gk::qt::PictureText;
using MapLabels = gk::qt::PictureTexts;

namespace host {

// The application's map-updates flag (0 before start-up has enabled them, without a main
// frame, and inside a MapUpdateGuard).
int IsMapUpdateEnabled();
// Map colour scheme (2 = white background), monochrome-map setting, colour indices.
int MapColorScheme();
int MonochromeMap();
int BackgroundColorIndex();
int ForegroundColorIndex();
// Divisions of an arc or spline span (the display setting ViewRes).
int ViewRes();
// The map window's client size in pixels (480 x 640 without a window).
int ScreenWidth();
int ScreenHeight();
int MapClientHeight();

// The job point behind a marker of a point group (element type 7), or null.
Object* PointFromKey(Object* group, long markerKey);
// A temporary point for a marker of a DXF layer (element type 61), or null; the program's map
// keeps the latest ones (without it there is none).
Object* MarkerToPoint(Object* layer, long markerKey);
// "name : code" of a job point as the choice menu shows it.
std::wstring PointMenuText(Object* point);
// The map's choice menu: a popup with the title over a separator at a position of the map
// window's client area (of the screen without a window); the chosen item (from 0), -1 for none.
int TrackMenu(const std::wstring& title, const std::vector<std::wstring>& items, int x, int y);

// The map window's text output over the picture: whether a window exists, the height of a
// line of the message font (bold, 16 pixels, "Tahoma"), and one line at a client position in
// a 0x00BBGGRR colour (outside a paint the window is asked to paint again).
bool HasMapWindow();
int MessageLineHeight(const std::wstring& text);
void DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour);
// The point labels over the picture (the job's collection, then the visible point groups),
// for the program's map view's camera as it is drawn; none without a map window or while map
// updates are off. The map asks while it draws its picture again, so labels stay with the
// picture as long as the camera and the job stand still.
void DrawLabels(MapLabels& out);
// Changes whenever what DrawLabels would give changes without the scene changing (the label
// settings, the labelled groups, the colours, the map font): the map then draws its picture
// again.
unsigned long LabelState();
// Asks the user-interface thread to present the map window's latest frame (from another
// thread: to run the posted work, which presents it).
void RequestRepaint();
// Asks the user-interface thread to call NDCView::RunPosted soon (any thread may ask; asks
// are coalesced until it ran). Without a map window nobody runs it: tests call RunPosted.
void RequestUserInterfaceRun();

// Overlay settings and texts: the scale-bar switch, the reference azimuth of the oriented
// coordinates (degrees), a distance in the job's units with the given decimals, a text of the
// resource library by number (empty when it has none).
int ScaleBarOn();
double ReferenceAzimuth();
std::wstring FormatDistance(double value, int decimals);
std::wstring LoadText(int id);
// A bitmap (or icon) of the resource library as rows of red, green, blue bytes from the top;
// false when it cannot be loaded.
bool LoadSymbolBitmap(int id, std::vector<unsigned char>* rgb, int* width, int* height);

}  // namespace host
}  // namespace tw::mapview
