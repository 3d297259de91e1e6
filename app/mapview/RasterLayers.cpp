/*
 * Places georeferenced pictures in the map model and shows, hides or removes them. LoadRaster
 * finds and reads the world file, reads the picture, works out its ground corners and draws a
 * four-cornered shell textured with it. The model is touched only after both reads succeed and the
 * caller's RasterLayer is filled last, so a failed load leaves both as they were. SetRasterVisible
 * and RemoveRaster then work from that record, where a zero segment key means nothing is drawn.
 */
#include "app/mapview/RasterLayers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/NDCModel.h"
#include "platform/system/DevicePath.h"

namespace tw::mapview {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Not lowered when a raster is removed, so no two rasters of a run share a segment, picture or
// texture name.
long gRasterCounter = 0;

}  // namespace

std::string FindWorldFile(const std::string& picture) {
  namespace fs = std::filesystem;
  const fs::path p(picture);
  std::string ext = Lower(p.extension().string());
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::vector<std::string> wanted;
  if (ext.size() >= 2) wanted.push_back(std::string(1, ext.front()) + ext.back() + "w");
  wanted.push_back(ext + "w");
  wanted.push_back("wld");
  const std::string stem = Lower(p.stem().string());
  std::error_code ec;
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  // The name patterns form the outer loop so that their order decides, not the directory's: for
  // "a.tif" the search tries a.tfw, a.tifw, then a.wld.
  for (const std::string& w : wanted) {
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (!e.is_regular_file(ec)) continue;
      const std::string name = Lower(e.path().filename().string());
      if (name == stem + "." + w) return e.path().string();
    }
  }
  return {};
}

bool ReadWorldFile(const std::string& path, WorldFile* out, int* message) {
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    *message = 15014;
    return false;
  }
  std::string token;
  double v[6];
  int n = 0;
  while (n < 6 && in >> token) {
    const char* b = token.data();
    const char* e = b + token.size();
    // from_chars does not accept a leading plus sign.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v[n]);
    // The whole token must be a number: "1,5" stops at the comma and fails. The finite check
    // catches "inf" and "nan", which from_chars accepts.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v[n])) {
      *message = 15013;
      return false;
    }
    ++n;
  }
  if (n < 6) {
    *message = 15013;
    return false;
  }
  *out = {v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

// With A = 0.5, E = -0.5, B = D = 0, C = 100.25, F = 199.75 and a factor of 1, a 200 x 100 picture
// has its upper left corner at (100, 200) and its lower right at (200, 150).
RasterCorners PictureCorners(const WorldFile& w, int width, int height, double k) {
  // C and F name the centre of the upper-left pixel: its outer corner is half a pixel back.
  const double x0 = w.c - w.a / 2 - w.b / 2, y0 = w.f - w.d / 2 - w.e / 2;
  const double col[4] = {0, static_cast<double>(width), static_cast<double>(width), 0};
  const double row[4] = {0, 0, static_cast<double>(height), static_cast<double>(height)};
  RasterCorners c;
  for (int i = 0; i < 4; ++i) {
    c.x[i] = (x0 + w.a * col[i] + w.b * row[i]) * k;
    c.y[i] = (y0 + w.d * col[i] + w.e * row[i]) * k;
  }
  return c;
}

bool LoadRaster(NDCModel* model, const std::wstring& devicePath, double unitsPerMetre, RasterLayer* out, int* message,
                std::size_t maxBytes) {
  std::string host;
  if (!tw::DevicePathToHost(devicePath, host)) {
    *message = 15016;
    return false;
  }
  WorldFile w;
  if (!ReadWorldFile(FindWorldFile(host), &w, message)) return false;
  tw::image::RgbImage img;
  std::string why;
  if (!tw::image::ReadRgb(host, &img, &why, maxBytes)) {
    *message = why.find("too large") != std::string::npos || why.find("memory") != std::string::npos ? 15019 : 15016;
    return false;
  }
  const RasterCorners c = PictureCorners(w, img.width, img.height, unitsPerMetre);
  RasterLayer r;
  r.path = devicePath;
  r.width = img.width;
  r.height = img.height;
  r.upperLeftX = c.x[0];
  r.upperLeftY = c.y[0];
  r.lowerRightX = c.x[2];
  r.lowerRightY = c.y[2];
  const long n = ++gRasterCounter;
  r.imageName = "raster image " + std::to_string(n);
  r.textureName = "raster texture " + std::to_string(n);
  // Lower left, lower right, upper right, upper left, in the local frame.
  const int order[4] = {3, 2, 1, 0};
  float pts[12];
  for (int i = 0; i < 4; ++i) {
    double p[3] = {c.x[order[i]], c.y[order[i]], 0.0};
    // Shifted while still in double: near 5,000,000 a float can only step by 0.5.
    model->ToLocal(p);
    pts[i * 3] = static_cast<float>(p[0]);
    pts[i * 3 + 1] = static_cast<float>(p[1]);
    pts[i * 3 + 2] = 0.0f;
  }
  HC_Open_Segment_By_Key(model->GetModelKey());
  HC_Open_Segment("orthophoto");
  r.segment = HC_KOpen_Segment(("raster " + std::to_string(n)).c_str());
  // The picture is hidden because it only feeds the texture; the shell below is what shows.
  HC_Open_Segment("picture");
  HC_Set_Visibility("off");
  HC_Insert_Image(0.0, 0.0, 0.0, ("rgb,name=" + r.imageName).c_str(), img.width, img.height, img.pixels.get());
  HC_Close_Segment();
  img.pixels.reset();  // the kit keeps its own copy
  HC_Define_Texture(r.textureName.c_str(), ("source=" + r.imageName +
                                            ", interpolation filter=off, parameterization source=uv, no tiling, "
                                            "value scale=(0.0, 1.0)")
                                               .c_str());
  const int faces[5] = {4, 0, 1, 2, 3};
  const HC_KEY shell = model->InsertShell(4, pts, 5, faces, 0);
  // Three floats per vertex, in the order of pts: lower left (0, 0), lower right (1, 0), upper
  // right (1, 1), upper left (0, 1).
  const float uv[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  if (shell) HC_MSet_Vertex_Parameters(shell, 0, 4, 3, uv);
  HC_Set_Color(("faces=" + r.textureName).c_str());
  HC_Set_Visibility("edges=off, lines=off, markers=off");
  HC_Close_Segment();
  HC_Close_Segment();
  HC_Close_Segment();
  *out = r;
  return true;
}

void SetRasterVisible(RasterLayer& layer, bool visible) {
  // The wish is recorded even for a layer that has no segment.
  layer.visible = visible;
  if (!layer.segment) return;
  HC_Open_Segment_By_Key(layer.segment);
  HC_Set_Visibility(visible ? "faces=on, edges=off, lines=off, markers=off"
                            : "faces=off, edges=off, lines=off, markers=off");
  HC_Close_Segment();
}

void RemoveRaster(RasterLayer& layer) {
  if (!layer.segment) return;
  HC_UnDefine_Texture(layer.textureName.c_str());
  // The kit keeps named pictures by name; a one-pixel picture under the same name lets the
  // big one go with the segment.
  HC_Open_Segment_By_Key(layer.segment);
  HC_Open_Segment("picture");
  const unsigned char pixel[3] = {0, 0, 0};
  HC_Insert_Image(0.0, 0.0, 0.0, ("rgb,name=" + layer.imageName).c_str(), 1, 1, pixel);
  HC_Close_Segment();
  HC_Close_Segment();
  dp_delete_by_key(layer.segment);
  // A zero key makes a second removal, or a later visibility change, leave the model alone.
  layer.segment = 0;
}

}  // namespace tw::mapview
