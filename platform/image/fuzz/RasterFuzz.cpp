// Background pictures under fuzzing: each input is a picture file, its format found from its
// first bytes, its size read, then the whole picture (with a cap small enough to keep each try
// quick; the reader refuses what is larger as it does with the program's cap).
// Seeds (fuzz/pictures), written with libtiff and libjpeg: TIFFs in strips and tiles (deflate,
// LZW, PackBits, JPEG, none; RGB, 16-bit grey, palette) and JPEGs (RGB, progressive grey, CMYK).
// Findings kept there:
// - undefined-quant-table.jpg: a first component whose quantisation table the file never
//   defines; libjpeg gives up once decoding starts, after the picture's memory was taken, and
//   that memory leaked (it was held by locals of the function that sets the jump).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/RasterImage.h"
#include "testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::FuzzInputFile input(".img");
  const std::string& path = input.Write(data, size);
  tw::image::DetectFormat(path);
  int w = 0, h = 0;
  std::string why;
  tw::image::ReadSize(path, &w, &h, &why);
  tw::image::RgbImage img;
  if (tw::image::ReadRgb(path, &img, &why, std::size_t{8} << 20) && (!img.pixels || img.width <= 0 || img.height <= 0))
    __builtin_trap();  // a picture read must have its pixels
  return 0;
}
