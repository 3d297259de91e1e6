// World files under fuzzing: each input is the world file beside a background picture, read for
// its six numbers, which then place a picture of a few sizes.
// Seeds (fuzz/worldfiles): written by hand from the format (six lines, CR LF, blanks, signs,
// exponents, too few numbers, a word among them).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "app/mapview/RasterLayers.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".tfw");
  tw::mapview::WorldFile w;
  int message = 0;
  if (!tw::mapview::ReadWorldFile(input.Write(data, size), &w, &message)) {
    if (message != 15013) __builtin_trap();  // a file that is there but does not read
    return 0;
  }
  for (const double k : {1.0, 3.2808333333})
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{640, 480}, std::pair{60000, 1}}) {
      const tw::mapview::RasterCorners c = tw::mapview::PictureCorners(w, width, height, k);
      (void)c;
    }
  return 0;
}
