#pragma once
// Background rasters: world files and the textured shell each picture is drawn as.
//
// A world file holds six numbers A, D, B, E, C, F (x per column, y per column, x per row, y per
// row, and the centre of the upper-left pixel), read in the C locale whatever the program's
// locale; its coordinates are metres. Each raster has a segment of its own under the model's
// "orthophoto" segment with its own image and texture, so loading or removing one raster
// touches no other.

#include <string>

#include "platform/graphics/db/HC.h"
#include "platform/image/RasterImage.h"

class NDCModel;

namespace tw::mapview {

struct WorldFile {
  double a = 0.0, d = 0.0, b = 0.0, e = 0.0, c = 0.0, f = 0.0;
};

// The world file beside a picture (host path): the picture's name with its extension's first
// and last letters and "w" ("tfw", "jgw"), the extension and "w", or "wld", found without
// regard to case. Empty when there is none.
std::string FindWorldFile(const std::string& picture);
// Six finite numbers; false with the message number (15014 missing, 15013 unreadable).
bool ReadWorldFile(const std::string& path, WorldFile* out, int* message);

// The outer corners of a picture of w x h pixels (pixel corners, not centres), converted from
// metres with the factor (job units per metre): upper left, upper right, lower right, lower
// left as (x, y) pairs.
struct RasterCorners {
  double x[4], y[4];
};
RasterCorners PictureCorners(const WorldFile& w, int width, int height, double unitsPerMetre);

// One loaded raster.
struct RasterLayer {
  std::wstring path;
  bool visible = true;
  int percent = 100;
  int width = 0, height = 0;
  double upperLeftX = 0, upperLeftY = 0, lowerRightX = 0, lowerRightY = 0;
  HC_KEY segment = 0;
  std::string imageName, textureName;
};

// Reads the world file and the picture and draws it; false with the message number (15013,
// 15014, 15016 unreadable picture, 15019 picture too large or out of memory).
bool LoadRaster(NDCModel* model, const std::wstring& devicePath, double unitsPerMetre, RasterLayer* out, int* message,
                std::size_t maxBytes = tw::image::kDefaultMaxBytes);
void SetRasterVisible(RasterLayer& layer, bool visible);
// Deletes the raster's segment, texture and picture.
void RemoveRaster(RasterLayer& layer);

}  // namespace tw::mapview
