#pragma once
// The window binding of the graphics kit for code above the platform, which never sees Qt: a
// driver segment is bound to an offscreen surface the size of its window, HC_Update_Display
// renders into it, and the window's paint handler copies the last complete frame out.
//
// Threads: as QtRenderer.h; CopyFrame may run on any thread and always sees a whole frame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/db/HC.h"

namespace gk::qt {

// Installs the renderer and binds the driver to a surface of that size; a bound driver whose
// size changed is resized. Sizes below one pixel are refused (false).
bool BindWindowSurface(HC_KEY driver, int width, int height);
// Copies the last frame as rows of 32-bit 0xAARRGGBB pixels, top row first; false when the
// driver has no frame of exactly that size.
bool CopyFrame(HC_KEY driver, int width, int height, std::uint32_t* pixels);

// Texts a window draws into its kept picture, over the scene and under the overlays, in window
// pixels: a left-aligned text has its top left at (x, y), a right-aligned one its top right.
struct PictureText {
  double x = 0.0, y = 0.0;
  std::wstring text;
  bool rightAligned = false;
};
struct PictureTexts {
  std::vector<PictureText> items;
  std::string face = "tahoma";  // a font face or file name
  int pixelHeight = 13;
  std::uint32_t rgb = 0xFFFFFF;  // 0xRRGGBB
};
// The source is asked each time the driver's kept picture is drawn again (on the rendering
// thread, with the database held, so it may call the kit); an empty source removes it.
using PictureTextSource = std::function<void(PictureTexts&)>;
void SetPictureTextSource(HC_KEY driver, PictureTextSource source);
// Makes the driver's next update draw its whole picture again (the texts' source changed).
void InvalidatePicture(HC_KEY driver);

}  // namespace gk::qt
