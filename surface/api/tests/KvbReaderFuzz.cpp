// libFuzzer entry for the surface file reader: any byte string must be read or rejected without
// touching memory outside the file's blocks. Build: surface/api/tests/fuzz_kvb.sh
#include "surface/api/KvbFile.h"
#include "surface/engine/SurfaceEngine.h"

#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = "/tmp/kvb_fuzz_" + std::to_string(getpid()) + ".kvb";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  surface_engine_start();
  kvb_read_file(path.c_str(), 0);
  LoadKVBsurf(path.c_str(), "TERRAIN");
  surface_engine_release();
  return 0;
}
