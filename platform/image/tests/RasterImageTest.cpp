// The picture reader on files libtiff and libjpeg write themselves: sizes, pixel rows from the
// top, CMYK JPEGs, damaged files and the size cap.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/image/RasterImage.h"
#include "testing/TempDeviceRoot.h"

using namespace tw::image;

namespace {

class Pictures : public tw::testing::TempDir {};

void WriteTiff(const std::string& path, int w, int h, int spp, int bits, bool tiled) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  const int bpp = spp * bits / 8;
  if (tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<unsigned char> tile(16 * 16 * bpp);
    for (int ty = 0; ty < h; ty += 16)
      for (int tx = 0; tx < w; tx += 16) {
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x)
            for (int b = 0; b < bpp; ++b)
              tile[(y * 16 + x) * bpp + b] = static_cast<unsigned char>((tx + x + ty + y) & 0xFF);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<unsigned char> row(w * bpp);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        for (int b = 0; b < bpp; ++b) row[x * bpp + b] = static_cast<unsigned char>((x + y) & 0xFF);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  TIFFClose(t);
}

void WriteCmykJpeg(const std::string& path) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_stdio_dest(&c, f);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  unsigned char row[8 * 4];
  // libjpeg marks CMYK files as Adobe's, whose inks are stored inverted (255 = no ink).
  for (int i = 0; i < 8; ++i) row[i * 4] = 255, row[i * 4 + 1] = 0, row[i * 4 + 2] = 0, row[i * 4 + 3] = 255;
  while (c.next_scanline < 8) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// An RGB JPEG of w x h grey pixels, as libjpeg writes it; its bytes.
std::string RgbJpegBytes(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &bytes, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3, 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return out;
}

TEST_F(Pictures, TiffKindsReadAsRgbRowsFromTheTop) {
  const struct {
    const char* name;
    int spp, bits;
    bool tiled;
  } cases[] = {
      {"rgb.tif", 3, 8, false}, {"tiles.tif", 3, 8, true}, {"grey.tif", 1, 8, false}, {"grey16.tif", 1, 16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTiff(Host(c.name), 40, 20, c.spp, c.bits, c.tiled);
    EXPECT_EQ(DetectFormat(Host(c.name)), Format::Tiff);
    int w = 0, h = 0;
    std::string why;
    ASSERT_TRUE(ReadSize(Host(c.name), &w, &h, &why)) << why;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 20);
    RgbImage img;
    ASSERT_TRUE(ReadRgb(Host(c.name), &img, &why)) << why;
    // Row 0 is the top row: pixel (x, y) holds x + y (the high byte for 16 bits).
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {5, 19}}) {
      const int want = c.bits == 16 ? (((x + y) & 0xFF) * 257 >> 8) : (x + y) & 0xFF;
      EXPECT_EQ(img.pixels.get()[(y * 40 + x) * 3], want) << x << "," << y;
    }
  }
}

TEST_F(Pictures, CmykJpegsDamagedFilesAndTheCap) {
  WriteCmykJpeg(Host("cmyk.jpg"));
  RgbImage img;
  std::string why;
  ASSERT_TRUE(ReadRgb(Host("cmyk.jpg"), &img, &why)) << why;
  // No cyan, full magenta and yellow, no black: red.
  EXPECT_NEAR(img.pixels.get()[0], 255, 3);
  EXPECT_NEAR(img.pixels.get()[1], 0, 3);
  EXPECT_NEAR(img.pixels.get()[2], 0, 3);
  std::ofstream(Host("bad.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0 broken";
  EXPECT_FALSE(ReadRgb(Host("bad.jpg"), &img, &why));
  EXPECT_NE(why.find("damaged"), std::string::npos);
  // A header that reads and a first component whose quantisation table the file never
  // defines: libjpeg gives up only once decoding starts, after the picture's memory was taken
  // (which goes with the refusal).
  std::string damaged = RgbJpegBytes(64, 48);
  const std::size_t sof = damaged.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  damaged[sof + 12] = 3;
  std::ofstream(Host("undefined-table.jpg"), std::ios::binary) << damaged;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadSize(Host("undefined-table.jpg"), &w, &h, &why)) << why;
  EXPECT_EQ(w, 64);
  EXPECT_FALSE(ReadRgb(Host("undefined-table.jpg"), &img, &why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
  EXPECT_EQ(img.pixels, nullptr);
  std::ofstream(Host("bad.tif"), std::ios::binary) << "II*\0broken";
  EXPECT_FALSE(ReadRgb(Host("bad.tif"), &img, &why));
  std::ofstream(Host("text.tif")) << "hello";
  EXPECT_FALSE(ReadRgb(Host("text.tif"), &img, &why));
  EXPECT_FALSE(ReadRgb(Host("missing.tif"), &img, &why));
  WriteTiff(Host("big.tif"), 40, 20, 3, 8, false);
  EXPECT_FALSE(ReadRgb(Host("big.tif"), &img, &why, 40 * 20 * 3 - 1));
  EXPECT_NE(why.find("too large"), std::string::npos);
}

}  // namespace
