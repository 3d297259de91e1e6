// Geoid grids under fuzzing: each input is read as a GTX grid, an NGS ".bin" grid and an NRCan
// ".byn" grid (the reader goes by the file's extension), and a grid that reads is asked for the
// separation at its corners, inside and outside it.
// Seeds (fuzz/grids): grids of 3 x 4 nodes, the GTX and BYN ones written by GDAL, the NGS ones
// (both byte orders) from the format's description.
// Findings kept there:
// - byn-tiny-factor.byn: a BYN grid whose scale factor is so small that its values come out
//   beyond a float; they were taken as infinite separations, they are now no data.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/geodesy/Geodesy.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input("");
  const std::string& base = input.Write(data, size);
  for (const char* ext : {".gtx", ".bin", ".byn"}) {
    const std::string path = base + ext;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::unique_ptr<tw::geo::GeoidModel> model = tw::geo::GeoidModel::Load(path, &why);
    if (!model) continue;
    for (double lat : std::initializer_list<double>{-90.0, -45.5, 0.0, 0.125, 45.0, 89.99, 90.0, NAN})
      for (double lon : std::initializer_list<double>{-360.0, -180.0, -75.25, 0.0, 0.5, 179.9, 359.0, INFINITY}) {
        double n = 0;
        if (model->Height(lat, lon, n) && !std::isfinite(n)) __builtin_trap();  // an answer is a number
      }
  }
  return 0;
}
