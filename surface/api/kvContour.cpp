// The exported contour calls.
#include "surface/api/SurfaceManager.h"
#include "surface/api/kv.h"
#include "surface/contour/ContourGrid.h"
#include "surface/contour/ContourOutput.h"
#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"

int kvContourX(const char* name, int closing, int model, double ox, double oy, double oz, int dxf) {
  EngineLock lock;
  g_contour_out.origin_x = ox;
  g_contour_out.origin_y = oy;
  g_contour_out.origin_z = oz;
  g_contour_out.dxf_output = dxf;
  if (!name || !surface_manager().EnsureInMemory(name, "kvContourX")) return 0;
  contour_current(closing, model);
  surface_manager().ReestablishCurrent();
  return 1;
}

int kvContour(const char* name, int closing, double ox, double oy, double oz, int dxf) {
  EngineLock lock;
  return kvContourX(name, closing, g_engine.tin_or_tgrid, ox, oy, oz, dxf);
}

int kvContourDefineDXF(std::FILE* file, const char* header, const char* seqend, const char* vertex) {
  EngineLock lock;
  return contour_define_dxf(file, header, seqend, vertex) == 0 ? 1 : 0;
}
