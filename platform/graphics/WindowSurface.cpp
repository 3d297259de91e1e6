/*
 * Keeps no state of its own: binding goes through to the Qt surfaces, and copying reads back
 * whatever frame they last presented.
 */
#include "platform/graphics/WindowSurface.h"

#include <cstring>

#include "platform/graphics/QtRenderer.h"

namespace gk::qt {

bool BindWindowSurface(HC_KEY driver, int width, int height) {
  if (width < 1 || height < 1) return false;
  Install();
  if (IsBound(driver)) {
    ResizeSurface(driver, QSize(width, height));
  } else {
    BindSurface(driver, QSize(width, height));
  }
  return true;
}

bool CopyFrame(HC_KEY driver, int width, int height, std::uint32_t* pixels) {
  const QImage frame = Frame(driver);
  // The exact size match keeps every row copy inside the frame; the caller's buffer must hold
  // width * height pixels.
  if (frame.isNull() || frame.width() != width || frame.height() != height || !pixels) return false;
  const QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
  // Target rows are packed without padding, so at width 100 row 2 starts at pixel 200; the cast
  // widens the offset before it is multiplied.
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels + static_cast<std::size_t>(y) * width, argb.constScanLine(y), sizeof(std::uint32_t) * width);
  return true;
}

}  // namespace gk::qt
