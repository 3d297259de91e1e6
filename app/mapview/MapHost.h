#pragma once
// What the map view asks of the program around it: the application's map settings and flags,
// the job's points behind markers, the choice menu, the map window's text output and the
// repaint request. The program installs its implementation at start-up; the default answers
// for a map with no program around it (updates on, dark background, no points, no window),
// which is what tests start from.
//
// The installed host belongs to whoever installs it and must outlive the map; null puts the
// default back.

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

class MapHost {
 public:
  virtual ~MapHost() = default;

  // The application's map-updates flag (0 before start-up has enabled them, and inside a
  // MapUpdateGuard).
  virtual int IsMapUpdateEnabled() { return 1; }
  virtual void SetMapUpdateEnabled(int on) { (void)on; }
  // Map colour scheme (2 = white background), monochrome-map setting, colour indices.
  virtual int MapColorScheme() { return 0; }
  virtual int MonochromeMap() { return 0; }
  virtual int BackgroundColorIndex() { return 0; }
  virtual int ForegroundColorIndex() { return 255; }
  // Divisions of an arc or spline span (the display setting ViewRes).
  virtual int ViewRes() { return 96; }
  // Screen size in pixels (for the driver's physical size).
  virtual int ScreenWidth() { return 480; }
  virtual int ScreenHeight() { return 640; }

  // The application's scene key and last-picked key.
  virtual void SetSceneKey(long key) { (void)key; }
  virtual void SetLastPickedKey(long key) { (void)key; }

  // The job point behind a marker of a point group (element type 7), or null.
  virtual Object* PointFromKey(Object* group, long markerKey) {
    (void)group, (void)markerKey;
    return nullptr;
  }
  // A temporary point for a marker of a DXF layer (element type 61), or null.
  virtual Object* MarkerToPoint(Object* layer, long markerKey) {
    (void)layer, (void)markerKey;
    return nullptr;
  }
  // "name : code" of a job point as the choice menu shows it.
  virtual std::wstring PointMenuText(Object* point) {
    (void)point;
    return std::wstring();
  }
  // Shows a pop-up menu with a title at a screen position; the chosen item (from 0), -1 for none.
  virtual int TrackMenu(const std::wstring& title, const std::vector<std::wstring>& items, int x, int y) {
    (void)title, (void)items, (void)x, (void)y;
    return -1;
  }

  // The map window's text output over the picture: whether a window exists, the height of a
  // line of the message font (bold, 16 pixels, "Tahoma"), and one line at a client position in
  // a 0x00BBGGRR colour.
  virtual bool HasMapWindow() { return false; }
  virtual int MessageLineHeight(const std::wstring& text) {
    (void)text;
    return 16;
  }
  virtual void DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour) {
    (void)x, (void)y, (void)text, (void)colour;
  }
  // The point labels over the picture (the job's collection, then the visible point groups),
  // for the view's camera as it is drawn. The map asks while it draws its picture again, so
  // labels stay with the picture as long as the camera and the job stand still.
  virtual void DrawLabels(MapLabels& out) { (void)out; }
  // Changes whenever what DrawLabels would give changes without the scene changing (the label
  // settings, the labelled groups, the colours): the map then draws its picture again.
  virtual unsigned long LabelState() { return 0; }
  // Asks the user-interface thread to present the window's latest frame.
  virtual void RequestRepaint() {}
  // Asks the user-interface thread to call NDCView::RunPosted soon (any thread may ask; asks
  // may be coalesced). Without a user-interface loop nobody runs it: tests call RunPosted.
  virtual void RequestUserInterfaceRun() {}

  // Overlay settings and texts: the scale-bar switch, the reference azimuth of the oriented
  // coordinates (degrees), a distance in the job's units with the given decimals, a text of
  // the resource library by number (empty when it has none), the map window's client height.
  virtual int ScaleBarOn() { return 1; }
  virtual double ReferenceAzimuth() { return 0.0; }
  virtual std::wstring FormatDistance(double value, int decimals);
  virtual std::wstring LoadText(int id) {
    (void)id;
    return std::wstring();
  }
  virtual int MapClientHeight() { return ScreenHeight(); }
  // A bitmap of the resource library as rows of red, green, blue bytes from the top; false
  // when it cannot be loaded.
  virtual bool LoadSymbolBitmap(int id, std::vector<unsigned char>* rgb, int* width, int* height) {
    (void)id, (void)rgb, (void)width, (void)height;
    return false;
  }
};

MapHost& GetMapHost();
void SetMapHost(MapHost* host);

}  // namespace tw::mapview
