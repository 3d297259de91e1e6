#include "surface/tin/BuildCommands.h"

#include "surface/engine/EngineLock.h"
#include "surface/engine/SurfaceEngine.h"

void a_build() {
  EngineLock lock;
  cad_retnil();
  CadArgList* args = cad_getargs();
  int16_t value = 0;
  if (arg_get_short(args, &value) != 0) return;
  engine_message(21879, "Error 25956P99");
  cad_retvoid();
}

void u_build() {
  EngineLock lock;
  engine_message(21878, "Error GHJBNSLPR");
}

double drawing_scale() { return 1.0; }
