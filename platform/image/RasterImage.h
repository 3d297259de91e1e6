#pragma once
// Raster pictures for background maps: a TIFF (stripped or tiled, 8 or 16 bits, grey, palette
// or RGB, uncompressed, deflate, LZW or JPEG compressed) or a JPEG (grey, RGB or CMYK), the
// format found from the file's first bytes. The picture comes out as RGB rows from the top.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace tw::image {

enum class Format { Unknown, Tiff, Jpeg };

struct FreeDeleter {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels;  // width * height * 3 bytes
};

// The largest picture read, in bytes of RGB (width x height x 3).
constexpr std::size_t kDefaultMaxBytes = std::size_t{768} << 20;

Format DetectFormat(const std::string& hostPath);
// The picture's size without reading its pixels; false with a reason when it is not readable.
bool ReadSize(const std::string& hostPath, int* width, int* height, std::string* error);
// width x height x bytesPerPixel, false when it overflows or exceeds the cap.
bool CheckedSize(long long width, long long height, int bytesPerPixel, std::size_t cap, std::size_t* bytes);
// The whole picture; false with a reason (unreadable, too large, out of memory).
bool ReadRgb(const std::string& hostPath, RgbImage* out, std::string* error, std::size_t maxBytes = kDefaultMaxBytes);

}  // namespace tw::image
