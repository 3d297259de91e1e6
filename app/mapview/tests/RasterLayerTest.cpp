// Background rasters against GDAL: the pictures gdal_translate writes (GeoTIFF stripped, tiled,
// deflate, 16-bit, grey; JPEG) with their world files, corners as gdalinfo gives them and
// pixels as gdallocationinfo reads them; the half-pixel rule, units, failures and removal.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/mapview/NDCModel.h"
#include "app/mapview/RasterLayers.h"
#include "app/mapview/tests/MapFixture.h"
#include "platform/graphics/db/Database.h"
#include "platform/system/DevicePath.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"

namespace fs = std::filesystem;
using namespace tw::mapview;

namespace {

// Each test starts from one small synthetic picture in a fresh temporary device root and has
// GDAL's command-line tools turn it into the raster files under test. The loading code's corners,
// pixels and message numbers are then held against what GDAL reports or against fixed values.
// SetUp has to run before Make, since Make converts the source picture written there. GDAL
// receives host paths, while LoadRaster receives device paths that resolve under the same folder.
class Rasters : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    root_ = tw::testing::MakeTempFolder("twraster").string();
    tw::SetDeviceRoot(root_);
    // A 100 x 50 picture whose pixel (c, r) is (c * 2, r * 5, (c + r) % 256).
    std::ofstream ppm(root_ + "/src.ppm", std::ios::binary);
    // The header gives width, height and the largest sample value, so one raw byte per sample
    // follows. The largest values are 198, 245 and 148, so none wraps in its byte; pixel (37, 21)
    // is (74, 105, 58).
    ppm << "P6\n100 50\n255\n";
    for (int r = 0; r < 50; ++r)
      for (int c = 0; c < 100; ++c)
        ppm << static_cast<char>(c * 2) << static_cast<char>(r * 5) << static_cast<char>((c + r) % 256);
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
    MapTest::TearDown();
  }
  // The extent makes each pixel 0.5 wide and high (50 / 100 and 25 / 50), which puts the centre of
  // the first one at (1000, 2000). The path is returned even if the tool failed; the failed
  // expectation then shows the tool's output.
  std::string Make(const std::string& name, const std::string& options) {
    const std::string out =
        tw::testing::RunTool("gdal_translate -q " + options + " -a_ullr 999.75 2000.25 1049.75 1975.25 '" + root_ +
                             "/src.ppm' '" + root_ + "/" + name + "'");
    EXPECT_TRUE(fs::exists(root_ + "/" + name)) << out;
    return root_ + "/" + name;
  }
  // gdalinfo's corner coordinates: upper left, upper right, lower right, lower left.
  static std::vector<std::pair<double, double>> GdalCorners(const std::string& file) {
    const std::string json = tw::testing::RunTool("gdalinfo -json '" + file + "'");
    std::vector<std::pair<double, double>> out;
    for (const char* key : {"upperLeft", "upperRight", "lowerRight", "lowerLeft"}) {
      std::smatch m;
      const std::regex re(std::string("\"") + key + "\":\\s*\\[\\s*([-0-9.eE+]+),\\s*([-0-9.eE+]+)");
      // A corner that is not found is skipped, which would shift the later ones, so callers check
      // for four entries before comparing by index.
      if (std::regex_search(json, m, re)) out.emplace_back(std::stod(m[1]), std::stod(m[2]));
    }
    return out;
  }
  std::string root_;
};

TEST_F(Rasters, CornersAndPixelsAsGdalReadsThem) {
  // "-b 1" keeps the red band alone. The 16-bit case stretches 0..255 to 0..65535, a factor of
  // 257, so red 74 is stored as 19018.
  const struct {
    const char* name;
    const char* options;
    bool grey16;
  } cases[] = {
      {"strip.tif", "-of GTiff -co TFW=YES", false},
      {"tiled.tif", "-of GTiff -co TFW=YES -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16", false},
      {"deflate.tif", "-of GTiff -co TFW=YES -co COMPRESS=DEFLATE", false},
      {"lzw.tif", "-of GTiff -co TFW=YES -co COMPRESS=LZW", false},
      {"jpegc.tif", "-of GTiff -co TFW=YES -co COMPRESS=JPEG", false},
      {"grey.tif", "-of GTiff -co TFW=YES -b 1", false},
      {"grey16.tif", "-of GTiff -co TFW=YES -b 1 -ot UInt16 -scale 0 255 0 65535", true},
      {"photo.jpg", "-of JPEG -co WORLDFILE=YES", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Make(c.name, c.options);
    NDCModel model;
    RasterLayer layer;
    int message = 0;
    ASSERT_TRUE(LoadRaster(&model, tw::DevicePathFromHost(file), 1.0, &layer, &message)) << message;
    EXPECT_EQ(layer.width, 100);
    EXPECT_EQ(layer.height, 50);
    const auto gdal = GdalCorners(file);
    ASSERT_EQ(gdal.size(), 4u);
    WorldFile w;
    ASSERT_TRUE(ReadWorldFile(FindWorldFile(file), &w, &message));
    const RasterCorners ours = PictureCorners(w, 100, 50, 1.0);
    for (int i = 0; i < 4; ++i) {
      // Exact equality holds because steps of 0.5 and offsets of 0.25 have exact binary forms.
      EXPECT_EQ(ours.x[i], gdal[i].first) << i;
      EXPECT_EQ(ours.y[i], gdal[i].second) << i;
    }
    EXPECT_EQ(layer.upperLeftX, 999.75);
    EXPECT_EQ(layer.upperLeftY, 2000.25);
    EXPECT_EQ(layer.lowerRightX, 1049.75);
    EXPECT_EQ(layer.lowerRightY, 1975.25);
    // The picture the kit holds, pixel by pixel at a few places, against gdallocationinfo.
    const gk::Geometry* shell = nullptr;
    tw::image::RgbImage img;
    std::string why;
    // The file is decoded again here through its host path, apart from the load above.
    ASSERT_TRUE(tw::image::ReadRgb(file, &img, &why)) << why;
    (void)shell;
    for (auto [col, row] : {std::pair{0, 0}, {99, 0}, {37, 21}, {99, 49}, {0, 49}}) {
      const std::string v = tw::testing::RunTool("gdallocationinfo -valonly '" + file + "' " + std::to_string(col) +
                                                 " " + std::to_string(row));
      std::istringstream in(v);
      std::vector<double> bands;
      double b;
      while (in >> b) bands.push_back(b);
      // Without this stop, a tool that printed no numbers would lead to reading bands[0] from an
      // empty vector.
      ASSERT_FALSE(bands.empty()) << v;
      // Rows are packed from the top with three bytes per pixel and no padding: (37, 21) starts at
      // byte (21 * 100 + 37) * 3 = 6411.
      const std::uint8_t* px = img.pixels.get() + (static_cast<std::size_t>(row) * 100 + col) * 3;
      for (int k = 0; k < 3; ++k) {
        // A grey file gives one value, which all three channels must repeat. The JPEG cases are
        // compared with GDAL's decoded values, not the source formula, so compression loss does
        // not matter.
        const double want = bands.size() == 1 ? bands[0] : bands[k];
        if (c.grey16) EXPECT_NEAR(px[k], want / 257.0, 1.0) << col << "," << row;
        else EXPECT_EQ(px[k], want) << col << "," << row << " band " << k;
      }
    }
  }
}

TEST_F(Rasters, RotationTermsHalfPixelAndUnits) {
  const std::string file = Make("rot.tif", "-of GTiff");
  // A world file of our own with rotation terms, beside the picture, in upper case.
  fs::remove(root_ + "/rot.tfw");
  // The lines are x per column, y per column, x per row, y per row, then the first pixel's centre.
  // The outer upper left corner lies half a pixel back both ways: x = 1000 - 0.25 - 0.1 = 999.65,
  // y = 2000 - 0.05 + 0.25 = 2000.2.
  std::ofstream(root_ + "/ROT.TFW") << "0.5\n0.1\n0.2\n-0.5\n1000\n2000\n";
  const std::string gdalCopy = root_ + "/rot2.tif";
  // The copy loses its embedded georeferencing so that gdalinfo falls back to the world file;
  // otherwise it would report the unrotated extent set by Make.
  tw::testing::RunTool("gdal_translate -q -of GTiff '" + file + "' '" + gdalCopy + "' && cp '" + root_ + "/ROT.TFW' '" +
                       root_ + "/rot2.tfw' && gdal_edit.py -unsetgt '" + gdalCopy + "' 2>/dev/null");
  WorldFile w;
  int message = 0;
  ASSERT_EQ(FindWorldFile(file), root_ + "/ROT.TFW");
  ASSERT_TRUE(ReadWorldFile(FindWorldFile(file), &w, &message));
  const RasterCorners ours = PictureCorners(w, 100, 50, 1.0);
  const auto gdal = GdalCorners(gdalCopy);
  ASSERT_EQ(gdal.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // 0.1 and 0.2 have no exact binary form, hence a tolerance here.
    EXPECT_NEAR(ours.x[i], gdal[i].first, 1e-9) << i;
    EXPECT_NEAR(ours.y[i], gdal[i].second, 1e-9) << i;
  }
  // The 100 x 50 picture with 0.5, 0, 0, -0.5, 1000, 2000: the centre of its first pixel at
  // (1000, 2000), so its outer corners half a pixel further out.
  const RasterCorners plain = PictureCorners({0.5, 0, 0, -0.5, 1000, 2000}, 100, 50, 1.0);
  EXPECT_EQ(plain.x[0], 999.75);
  EXPECT_EQ(plain.y[0], 2000.25);
  EXPECT_EQ(plain.x[2], 1049.75);
  EXPECT_EQ(plain.y[2], 1975.25);
  // World files are metres: a job in US survey feet gets them converted.
  const RasterCorners feet = PictureCorners({0.5, 0, 0, -0.5, 1000, 2000}, 100, 50, 3937.0 / 1200.0);
  EXPECT_DOUBLE_EQ(feet.x[0], 999.75 * 3937.0 / 1200.0);
}

TEST_F(Rasters, BadWorldFilesPicturesAndSizesDrawNothing) {
  Make("a.tif", "-of GTiff");
  NDCModel model;
  RasterLayer layer;
  int message = 0;
  // The GeoTIFF carries its own georeferencing, yet loading without a world file is still refused.
  EXPECT_FALSE(LoadRaster(&model, L"\\a.tif", 1.0, &layer, &message));
  EXPECT_EQ(message, 15014);  // no world file
  // In turn: five numbers instead of six, a value that is not finite, decimal commas, and a number
  // too large for a double.
  for (const char* text :
       {"0.5 0 0 -0.5 1000", "0.5 0 0 -0.5 nan 2000", "0,5 0 0 -0,5 1000 2000", "1 0 0 -1 1e999 0"}) {
    std::ofstream(root_ + "/a.tfw") << text;
    EXPECT_FALSE(LoadRaster(&model, L"\\a.tif", 1.0, &layer, &message)) << text;
    EXPECT_EQ(message, 15013) << text;
  }
  // A valid world file goes back in place, so the size refusal below cannot come from the text
  // left by the loop.
  std::ofstream(root_ + "/a.tfw") << "0.5 0 0 -0.5 1000 2000";
  std::ofstream(root_ + "/b.tif") << "not a picture";
  std::ofstream(root_ + "/b.tfw") << "0.5 0 0 -0.5 1000 2000";
  EXPECT_FALSE(LoadRaster(&model, L"\\b.tif", 1.0, &layer, &message));
  EXPECT_EQ(message, 15016);
  // A picture over the cap is refused before anything is allocated.
  EXPECT_FALSE(LoadRaster(&model, L"\\a.tif", 1.0, &layer, &message, 100 * 50 * 3 - 1));
  EXPECT_EQ(message, 15019);
  std::size_t bytes = 0;
  // The product, 2^83 at its nearest power below three times 2^80, exceeds 64 bits, so even a cap
  // of SIZE_MAX must refuse it. The next size, 30000000000 bytes, fits in 64 bits and is refused
  // by the cap.
  EXPECT_FALSE(tw::image::CheckedSize(1LL << 40, 1LL << 40, 3, SIZE_MAX, &bytes));
  EXPECT_FALSE(tw::image::CheckedSize(100000, 100000, 3, tw::image::kDefaultMaxBytes, &bytes));
  EXPECT_TRUE(tw::image::CheckedSize(100, 50, 3, tw::image::kDefaultMaxBytes, &bytes));
  EXPECT_EQ(bytes, 15000u);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Rasters, EachRasterKeepsItsOwnPictureAndRemovalTakesOnlyItsOwn) {
  Make("one.tif", "-of GTiff -co TFW=YES");
  Make("two.jpg", "-of JPEG -co WORLDFILE=YES");
  NDCModel model;
  RasterLayer one, two;
  int message = 0;
  ASSERT_TRUE(LoadRaster(&model, L"\\one.tif", 1.0, &one, &message));
  ASSERT_TRUE(LoadRaster(&model, L"\\two.jpg", 1.0, &two, &message));
  auto& db = gk::Database::Get();
  EXPECT_NE(one.textureName, two.textureName);
  EXPECT_EQ(db.textures.count(one.textureName), 1u);
  EXPECT_EQ(db.textures.count(two.textureName), 1u);
  EXPECT_EQ(db.namedImages.at(one.imageName)->width, 100);
  EXPECT_EQ(db.namedImages.at(two.imageName)->width, 100);
  // Hidden first, so that removal is exercised on a raster that is not showing.
  SetRasterVisible(one, false);
  RemoveRaster(one);
  EXPECT_EQ(db.textures.count(one.textureName), 0u);
  // The image name stays registered with a picture one pixel wide; at() would throw if the entry
  // were gone.
  EXPECT_EQ(db.namedImages.at(one.imageName)->width, 1);  // the big picture is let go
  EXPECT_EQ(db.namedImages.at(two.imageName)->width, 100);
  EXPECT_EQ(db.textures.count(two.textureName), 1u);
  EXPECT_TRUE(HC_Show_Existence_By_Key(two.segment, "self"));
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
  // Errors()[0] is evaluated only when the expectation fails, and then the list has an entry.
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

}  // namespace
