/*
 * Answers what the map asks of the program by looking up the application object and the current
 * ProgramMap afresh on each call, so neither pointer is held between calls. A missing one is met
 * by a fixed default, an empty result or doing nothing. LabelState and DrawLabels form a pair:
 * both read the label settings, the colour scheme, the map font and LabelledGroups, and the map
 * compares states to decide on a new picture. A new input to the labels therefore has to go into
 * both.
 */
#include "app/mapview/MapHostCalls.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/mapview/PointLabels.h"
#include "app/mapview/ProgramMap.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/MenuPopup.h"
#include "app/shell/SurveyUtility.h"
#include "app/shell/XGDialog.h"
#include "tools/model/CgPoint.h"

namespace tw::mapview::host {

namespace {

CLindquayApp* App() { return GetLindquayApp(); }

// Each wide character from 128 up becomes one underscore, so the result is plain ASCII with as
// many characters as the source; a null string pointer gives an empty result.
std::string Narrow(const CString& s) {
  std::string out;
  for (const wchar_t* p = s.GetString(); p && *p; ++p) out += static_cast<char>(*p < 128 ? *p : '_');
  return out;
}

// The job's collection, then the visible point groups of the job document.
std::vector<CgPointsLQ*> LabelledGroups() {
  std::vector<CgPointsLQ*> groups;
  CgPointsLQ* job = tw::jobdata::theJobPoints();
  // The job's collection goes in without a visibility test. The loop below passes over it if the
  // document lists it too, so that its points are not labelled twice.
  if (job) groups.push_back(job);
  CgPointsCollectionLQ& all = theLXDoc().cgPoints();
  for (POSITION pos = all.GetStartPosition(); pos;) {
    CString name;
    CgPointsLQ* group = nullptr;
    all.GetNextAssoc(pos, name, group);
    if (group && group != job && group->isVisible()) groups.push_back(group);
  }
  return groups;
}

}  // namespace

int IsMapUpdateEnabled() { return App() ? App()->IsMapUpdateEnabled() : 0; }
int MapColorScheme() { return App() ? App()->Settings().mapColour : 2; }
int MonochromeMap() { return App() ? App()->Settings().monoDisplay : 0; }
// Index 255 and index 0 swap roles with the scheme: scheme 2 gives background 255 and foreground
// 0, any other scheme the reverse. The two functions must keep testing the same value.
int BackgroundColorIndex() { return MapColorScheme() == 2 ? 255 : 0; }
int ForegroundColorIndex() { return MapColorScheme() == 2 ? 0 : 255; }
int ViewRes() { return App() ? App()->Settings().viewRes : 96; }

int ScreenWidth() {
  ProgramMap* map = ProgramMap::Current();
  return map ? map->ScreenWidth() : 480;
}
int ScreenHeight() {
  ProgramMap* map = ProgramMap::Current();
  return map ? map->ScreenHeight() : 640;
}
int MapClientHeight() { return ScreenHeight(); }

// The cast is unchecked: a non-null group must really be a CgPointsLQ.
Object* PointFromKey(Object* group, long markerKey) {
  return group ? static_cast<CgPointsLQ*>(group)->PointFromKey(markerKey) : nullptr;
}

Object* MarkerToPoint(Object* layer, long markerKey) {
  ProgramMap* map = ProgramMap::Current();
  return map ? map->MarkerToPoint(layer, markerKey) : nullptr;
}

// Anything that is not a CgPoint, null included, gives an empty text.
std::wstring PointMenuText(Object* point) {
  auto* p = dynamic_cast<CgPoint*>(point);
  if (!p) return std::wstring();
  return std::wstring(p->getName().GetString()) + L" : " + p->getCode().GetString();
}

int TrackMenu(const std::wstring& title, const std::vector<std::wstring>& items, int x, int y) {
  if (items.empty()) return -1;
  // The title takes the first place in the list, so three items make four texts, while the result
  // of this function still counts from the first item after the title.
  std::vector<CString> texts{CString(title.c_str())};
  for (const std::wstring& item : items) texts.emplace_back(item.c_str());
  CMenuPopup popup;
  if (!popup.Fill(texts, 1, -1)) return -1;
  ProgramMap* map = ProgramMap::Current();
  CWnd* owner = map ? map->Window() : nullptr;
  // A window object without a live handle cannot convert coordinates or own the popup. It is
  // dropped, and x and y are then taken as screen coordinates.
  if (owner && !owner->GetSafeHwnd()) owner = nullptr;
  POINT at{x, y};
  if (owner) owner->ClientToScreen(&at);
  const int chosen = popup.Track(at.x, at.y, owner);
  // Only an index that exists in items gets through: with three items 0 to 2 are returned, and a 3
  // or any negative result becomes -1. Callers can index items with any result that is not
  // negative.
  return chosen >= 0 && chosen < static_cast<int>(items.size()) ? chosen : -1;
}

bool HasMapWindow() {
  ProgramMap* map = ProgramMap::Current();
  return map && map->Window() != nullptr;
}

int MessageLineHeight(const std::wstring& text) {
  ProgramMap* map = ProgramMap::Current();
  return map ? map->MessageLineHeight(text) : 16;
}

void DrawMessageLine(int x, int y, const std::wstring& text, unsigned long colour) {
  if (ProgramMap* map = ProgramMap::Current()) map->DrawMessageLine(x, y, text, colour);
}

void DrawLabels(MapLabels& out) {
  CLindquayApp* app = App();
  ProgramMap* map = ProgramMap::Current();
  NDCView* view = map ? map->GetNDCView() : nullptr;
  // All of these must hold before anything is written, so on an early return the caller's out
  // stays exactly as it was passed in.
  if (!app || !view || !map->Window() || IsMapUpdateEnabled() != 1) return;
  const ProgramSettings& s = app->Settings();
  LabelOptions options;
  options.id = s.labelId == 1;
  options.desc = s.labelDesc == 1;
  options.elev = s.labelElev == 1;
  options.lod = s.labelLod == 1;
  options.fit = 1;
  out.face = Narrow(app->GetMapFontName());
  // A font height of zero or less falls back to 13 pixels.
  out.pixelHeight = app->GetMapFontHeight() > 0 ? app->GetMapFontHeight() : 13;
  out.rgb = MapColorScheme() == 2 ? 0x000000u : 0xFFFFFFu;
  BuildPointLabels(*view, options, LabelledGroups(), out);
}

unsigned long LabelState() {
  CLindquayApp* app = App();
  if (!app) return 0;
  const ProgramSettings& s = app->Settings();
  // Bits 0 to 3 hold the four switches, bits 4 to 7 the colour scheme and bits 8 to 15 the font
  // height. Identifier and elevation on, scheme 2 and height 13 give 1 + 4 + 32 + 3328 = 3365.
  unsigned long state = (s.labelId == 1) | (s.labelDesc == 1) << 1 | (s.labelElev == 1) << 2 | (s.labelLod == 1) << 3 |
                        static_cast<unsigned long>(MapColorScheme() & 0xF) << 4 |
                        static_cast<unsigned long>(app->GetMapFontHeight() & 0xFF) << 8;
  // Points entered, renamed or removed; the labelled groups, by address.
  state = state * 31u + tw::jobdata::PointsGeneration();
  // Multiplying by 31 before each addition makes the order of the groups count as well as their
  // addresses. Unsigned arithmetic wraps on overflow, which does no harm since the value is only a
  // fingerprint.
  for (CgPointsLQ* g : LabelledGroups())
    state = state * 31u + static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(g));
  for (wchar_t c : std::wstring(app->GetMapFontName().GetString())) state = state * 31u + static_cast<unsigned long>(c);
  return state;
}

void RequestRepaint() {
  if (ProgramMap* map = ProgramMap::Current()) map->RequestRepaint();
}

void RequestUserInterfaceRun() {
  if (ProgramMap* map = ProgramMap::Current()) map->RequestUserInterfaceRun();
}

int ScaleBarOn() { return App() ? App()->GetScaleBar() : 1; }

double ReferenceAzimuth() {
  CLindquayApp* app = App();
  const double a = app ? app->Settings().coordinatesOriented : 0.0;
  // An infinite or NaN setting is replaced by 0, so the result can go straight into angle
  // calculations.
  return std::isfinite(a) ? a : 0.0;
}

std::wstring FormatDistance(double value, int decimals) {
  if (CLindquayApp* app = App()) return app->GetSurveyUtility().FormatDistance(value, 0, 0, decimals).GetString();
  wchar_t text[64];
  // Without the application a negative count of decimals means three: 12.5 with -1 gives 12.500.
  std::swprintf(text, 64, L"%.*f", decimals < 0 ? 3 : decimals, value);
  return text;
}

std::wstring LoadText(int id) {
  const CString t = ShellText(static_cast<UINT>(id));
  // ShellText's answer of three question marks is turned into an empty text, which callers can
  // test for.
  if (t == L"???") return std::wstring();
  return t.GetString();
}

// A bitmap is tried first and an icon second. The pixels are then read one by one through a memory
// device context. The outputs are written only once a usable bitmap is known, so a false result
// leaves them unchanged.
bool LoadSymbolBitmap(int id, std::vector<unsigned char>* rgb, int* width, int* height) {
  // Without the application (the offscreen picture tools) straight from the resource library.
  CLindquayApp* app = App();
  HBITMAP handle = app ? app->LoadBitmapTW(static_cast<unsigned>(id))
                       : ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(static_cast<unsigned>(id)));
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  // Declared outside the icon branch because bitmap may point to it until the pixels have been
  // read.
  CBitmap drawn;
  CBitmap* bitmap = handle ? CBitmap::FromHandle(handle) : nullptr;
  if (!handle) {
    // A symbol kept as an icon (the target mark): drawn on white, which the map's own background
    // takes the place of as it does for bitmaps.
    HICON icon = app ? app->LoadIconTW(static_cast<unsigned>(id))
                     : ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(static_cast<unsigned>(id)));
    if (!icon) return false;
    constexpr int kIconPixels = 15;
    const BOOL made = drawn.CreateCompatibleBitmap(&memory, kIconPixels, kIconPixels);
    if (made) {
      CBitmap* before = memory.SelectObject(&drawn);
      memory.FillSolidRect(0, 0, kIconPixels, kIconPixels, RGB(255, 255, 255));
      memory.DrawIconEx(0, 0, icon, kIconPixels, kIconPixels);
      memory.SelectObject(before);
    }
    ::DestroyIcon(icon);
    if (!made) return false;
    bitmap = &drawn;
  }
  BITMAP info{};
  if (!bitmap || !bitmap->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
  CBitmap* old = memory.SelectObject(bitmap);
  // Three bytes per pixel without row padding: a 15 by 15 symbol takes 675 bytes, and pixel (x, y)
  // starts at (y * width + x) * 3.
  rgb->resize(static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 3);
  std::size_t i = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF c = memory.GetPixel(x, y);
      (*rgb)[i++] = GetRValue(c);
      (*rgb)[i++] = GetGValue(c);
      (*rgb)[i++] = GetBValue(c);
    }
  // The bitmap has to leave the device context before drawn is destroyed, as GDI does not delete a
  // bitmap that is still selected.
  memory.SelectObject(old);
  *width = info.bmWidth;
  *height = info.bmHeight;
  return true;
}

}  // namespace tw::mapview::host
