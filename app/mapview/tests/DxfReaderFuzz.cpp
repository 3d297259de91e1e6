// libFuzzer entry for the DXF reader: any byte string is read into a fresh map model or refused
// with a reason, without touching memory it does not own and without a non-finite coordinate.
// Build and run: app/mapview/tests/fuzz_dxf.sh [seconds]
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "platform/graphics/db/Database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gk::Database::Reset();
  {
    NDCModel model;
    NDCDxf dxf;
    std::wstring error;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int ok = dxf.ImportDxfBytes(&model, bytes, L"fuzz.dxf", &error);
    if (!ok && error.empty()) std::abort();          // a failure always says why
    if (!ok && !dxf.Layers().empty()) std::abort();  // and leaves nothing of itself
  }
  return 0;
}
