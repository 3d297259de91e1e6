#pragma once
// The Qt side of the graphics kit: paints a driver segment's picture with QPainter, and keeps
// the output surfaces that HC_Update_Display draws into.
//
// Only platform code includes this header (the window binding of the framework, tests, tools
// under bench/); everything above the platform draws through HC.h.
//
// Threads: HC_Update_Display may run on any thread. It renders under the database lock into the
// surface's back image and then swaps it into the presented frame under the surface's own lock,
// so a reader (a widget's paint handler on the user-interface thread) always sees a complete
// frame. The presenter callback runs on the rendering thread; a widget binding should post a
// queued repaint from it rather than paint there.

#include <QImage>
#include <QPainter>
#include <QSize>

#include <cstdint>
#include <functional>

#include "platform/graphics/db/HC.h"

namespace gk::qt {

// Installs the Qt renderer as the database's output (once per process; safe to repeat).
void Install();

// Paints the picture of `driver` onto `painter`, which covers `size` pixels. The driver's
// pixel size becomes `size`, so conversions and picks match what was drawn.
void RenderDriver(HC_KEY driver, QPainter& painter, const QSize& size);
// The same with overlays 0 (everything), 1 (all but the segments with the heuristic "quick
// moves"), 2 (those alone); fill: the window's background first.
void RenderDriverWith(HC_KEY driver, QPainter& painter, const QSize& size, int overlays, bool fill);
// Frames of bound surfaces since the start: with the whole picture drawn, and with only the
// overlays drawn over the kept picture.
void RenderCounts(long* full, long* overlayOnly);
QImage RenderToImage(HC_KEY driver, const QSize& size);

using Presenter = std::function<void(HC_KEY driver, const QImage& frame)>;

// Binds a driver to an offscreen surface of the given size; HC_Update_Display redraws it.
void BindSurface(HC_KEY driver, const QSize& size, Presenter presenter = {});
// Surfaces named by a window id: a driver whose options say "use window id = <id>" draws into
// the surface registered under that id (dialog controls bind this way).
void RegisterWindow(std::uintptr_t windowId, const QSize& size, Presenter presenter = {});
void UnregisterWindow(std::uintptr_t windowId);
void ResizeSurface(HC_KEY driver, const QSize& size);
void UnbindSurface(HC_KEY driver);
bool IsBound(HC_KEY driver);

// The last complete frame of a driver's surface (null image when it has none).
QImage Frame(HC_KEY driver);

// Draws on top of the presented frame, as the old device-context texts did after each update;
// the next update paints over it.
void PaintOverlay(HC_KEY driver, const std::function<void(QPainter&)>& paint);

}  // namespace gk::qt
