#pragma once
// The window binding of the graphics kit for code above the platform, which never sees Qt: a
// driver segment is bound to an offscreen surface the size of its window, HC_Update_Display
// renders into it, and the window's paint handler copies the last complete frame out.
//
// Threads: as QtRenderer.h; CopyFrame may run on any thread and always sees a whole frame.

#include <cstdint>

#include "platform/graphics/db/HC.h"

namespace gk::qt {

// Installs the renderer and binds the driver to a surface of that size; a bound driver whose
// size changed is resized. Sizes below one pixel are refused (false).
bool BindWindowSurface(HC_KEY driver, int width, int height);
// Copies the last frame as rows of 32-bit 0xAARRGGBB pixels, top row first; false when the
// driver has no frame of exactly that size.
bool CopyFrame(HC_KEY driver, int width, int height, std::uint32_t* pixels);

}  // namespace gk::qt
