// The exported contour calls.
#include "surface/api/SurfaceManager.h"
#include "surface/api/kv.h"
#include "surface/contour/ContourGrid.h"
#include "surface/contour/ContourOutput.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"

#include <vector>

namespace {

// One ink call of the map form, kept until the engine lock is released.
struct InkCall {
  bool restart;
  double x, y, z;
};

}  // namespace

int kvContourX(const char* name, int closing, int model, double ox, double oy, double oz, int dxf) {
  // The map form's ink calls reach the host's graphics after the engine lock is released, in
  // order, on this thread, like every other message raised under the lock.
  std::vector<InkCall> ink;
  ContourInkHooks host;
  int result = 1;
  {
    EngineLock lock;
    host = g_contour_ink;
    g_contour_ink.restart = [&ink] { ink.push_back({true, 0, 0, 0}); };
    g_contour_ink.insert = [&ink](double x, double y, double z) { ink.push_back({false, x, y, z}); };
    g_contour_out.origin_x = ox;
    g_contour_out.origin_y = oy;
    g_contour_out.origin_z = oz;
    g_contour_out.dxf_output = dxf;
    if (!name || !surface_manager().EnsureInMemory(name, "kvContourX")) {
      result = 0;
    } else {
      contour_current(closing, model);
      surface_manager().ReestablishCurrent();
    }
    g_contour_ink = host;
  }
  for (const InkCall& c : ink) {
    if (c.restart && host.restart) host.restart();
    else if (!c.restart && host.insert) host.insert(c.x, c.y, c.z);
  }
  return result;
}

int kvContour(const char* name, int closing, double ox, double oy, double oz, int dxf) {
  int model;
  {
    EngineLock lock;
    model = g_engine.tin_or_tgrid;
  }
  return kvContourX(name, closing, model, ox, oy, oz, dxf);
}

int kvContourDefineDXF(std::FILE* file, const char* header, const char* seqend, const char* vertex) {
  EngineLock lock;
  return contour_define_dxf(file, header, seqend, vertex) == 0 ? 1 : 0;
}
