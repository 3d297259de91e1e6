// The picture reader built with library names that no system has: a missing libtiff or
// libjpeg is told as the reason the picture cannot be read, and nothing ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#define TW_TIFF_LIBRARY "libtw-missing-tiff.so.6"
#define TW_JPEG_LIBRARY "libtw-missing-jpeg.so.62"
#include "platform/image/RasterImage.cpp"

namespace {

TEST(MissingPictureLibrary, EachKindSaysWhichLibraryIsMissing) {
  const std::string folder = testing::TempDir();
  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"little.tif", std::string("II*\0\x08\0\0\0", 8), "the TIFF library libtw-missing-tiff.so.6 cannot be loaded"},
      {"little.jpg", std::string("\xFF\xD8\xFF\xE0", 4), "the JPEG library libtw-missing-jpeg.so.62 cannot be loaded"},
  };
  for (const Case& c : cases) {
    const std::string path = (std::filesystem::path(folder) / c.file).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    tw::image::RgbImage image;
    std::string why;
    EXPECT_FALSE(tw::image::ReadRgb(path, &image, &why)) << c.file;
    EXPECT_EQ(why, c.reason);
    int width = 0, height = 0;
    why.clear();
    EXPECT_FALSE(tw::image::ReadSize(path, &width, &height, &why)) << c.file;
    EXPECT_EQ(why, c.reason);
  }
}

}  // namespace
