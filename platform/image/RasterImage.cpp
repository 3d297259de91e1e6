/*
 * Turns a TIFF or JPEG file into RGB rows from the top, or reports only its size. ReadSize and
 * ReadRgb pick a reader by the file's first bytes; the reader first makes sure its library is
 * loaded, then checks the dimensions with CheckedSize before it takes memory for pixels. Both
 * public calls share the same readers, and a flag stops them once the size is known. Pixels are
 * held by owning pointers while decoding and move to the caller's image only when the whole
 * picture has been read, so a refusal halfway frees them.
 */
#include "platform/image/RasterImage.h"

#include <jpeglib.h>
#include <setjmp.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/system/LibraryByName.h"

#ifndef TW_TIFF_LIBRARY
#define TW_TIFF_LIBRARY "libtiff.so"
#endif
#ifndef TW_JPEG_LIBRARY
#define TW_JPEG_LIBRARY "libjpeg.so"
#endif

// libtiff and libjpeg, loaded when the first picture of their kind is read: the program's start
// has no use for them (libtiff brings four more libraries).
namespace {
TW_LIBRARY_BY_NAME(TiffLibrary, TW_TIFF_LIBRARY, "picture (TIFF)")
TW_LIBRARY_BY_NAME(JpegLibrary, TW_JPEG_LIBRARY, "picture (JPEG)")
}  // namespace

// These definitions bear the library's own names, so the code below calls libtiff and libjpeg in
// the usual way. ReadTiff and ReadJpeg call Loaded first, which turns a library that cannot be
// loaded into a reason for the caller before a forwarder is used.
TW_FORWARD_TO_LIBRARY(TiffLibrary(), TIFF*, TIFFOpen, (const char* name, const char* mode), (name, mode))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), void, TIFFClose, (TIFF * tif), (tif))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), TIFFErrorHandler, TIFFSetErrorHandler, (TIFFErrorHandler handler), (handler))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler handler), (handler))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFIsTiled, (TIFF * tif), (tif))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFRGBAImageOK, (TIFF * tif, char message[1024]), (tif, message))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFReadRGBAStrip, (TIFF * tif, uint32_t row, uint32_t* raster),
                      (tif, row, raster))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFReadRGBATile, (TIFF * tif, uint32_t col, uint32_t row, uint32_t* raster),
                      (tif, col, row, raster))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFVGetField, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap))
TW_FORWARD_TO_LIBRARY(TiffLibrary(), int, TIFFVGetFieldDefaulted, (TIFF * tif, uint32_t tag, va_list ap),
                      (tif, tag, ap))
// The two calls with variable arguments go through the library's va_list forms.
int TIFFGetField(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  // The result is kept in a local because va_end has to run before the return.
  const int r = TIFFVGetField(tif, tag, ap);
  va_end(ap);
  return r;
}
int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...) {
  va_list ap;
  va_start(ap, tag);
  const int r = TIFFVGetFieldDefaulted(tif, tag, ap);
  va_end(ap);
  return r;
}
// The code below calls jpeg_create_decompress, which is a macro of jpeglib.h: it calls
// jpeg_CreateDecompress with the header's version and structure size, so that is the name to
// forward.
TW_FORWARD_TO_LIBRARY(JpegLibrary(), jpeg_error_mgr*, jpeg_std_error, (jpeg_error_mgr * err), (err))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), void, jpeg_CreateDecompress, (j_decompress_ptr info, int version, size_t size),
                      (info, version, size))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), void, jpeg_destroy_decompress, (j_decompress_ptr info), (info))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), void, jpeg_stdio_src, (j_decompress_ptr info, FILE* file), (info, file))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), int, jpeg_read_header, (j_decompress_ptr info, boolean image), (info, image))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), boolean, jpeg_start_decompress, (j_decompress_ptr info), (info))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), JDIMENSION, jpeg_read_scanlines,
                      (j_decompress_ptr info, JSAMPARRAY lines, JDIMENSION count), (info, lines, count))
TW_FORWARD_TO_LIBRARY(JpegLibrary(), boolean, jpeg_finish_decompress, (j_decompress_ptr info), (info))

namespace tw::image {
namespace {

// libtiff's messages go nowhere; the caller gets its own reason.
void QuietTiff(const char*, const char*, va_list) {}

// Closes the file on whichever return ReadTiff takes.
struct TiffCloser {
  void operator()(TIFF* t) const {
    if (t) TIFFClose(t);
  }
};

// The handlers go in before the opening, as TIFFOpen itself reports bad headers through them. They
// are settings of the whole library, not of one file. Gives null when the file cannot be opened as
// a TIFF.
TIFF* OpenTiff(const std::string& path) {
  TIFFSetErrorHandler(QuietTiff);
  TIFFSetWarningHandler(QuietTiff);
  return TIFFOpen(path.c_str(), "r");
}

// mgr has to stay the first member: libjpeg knows only the address of mgr, and JpegExit casts that
// address back to the whole structure to reach jump and message.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};
// libjpeg expects error_exit not to return, so this jumps back to the setjmp in DecodeJpeg. The
// text is formatted before the jump, while libjpeg's error state is at hand, into a buffer that
// outlives it.
void JpegExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, e->message);
  longjmp(e->jump, 1);
}
// Warnings come through here as well and are dropped, so a picture that draws only warnings still
// counts as read.
void JpegSilence(j_common_ptr, int) {}

// What a JPEG read holds: it lives in the caller of the function that sets the jump, so that
// its values are still right after libjpeg's longjmp (a plain local of that function changed
// after setjmp is not), and whatever it holds is let go of on every way out.
struct JpegRead {
  FILE* file = nullptr;
  jpeg_decompress_struct info;
  JpegError err;
  // info holds no usable values until libjpeg has set it up, so the destructor may destroy it only
  // when this is set.
  bool created = false;
  // row is used for CMYK only. After a successful read pixels has been moved out and there is
  // nothing left here to free.
  std::unique_ptr<std::uint8_t, FreeDeleter> pixels, row;
  // The decompressor goes before the file it reads from; the two buffers are freed after this body
  // by their own pointers.
  ~JpegRead() {
    if (created) jpeg_destroy_decompress(&info);
    if (file) std::fclose(file);
  }
};

// The decoding itself. libjpeg's errors come back here through the jump; nothing of this
// function's own is touched after it (it has no locals that need to be let go of).
bool DecodeJpeg(JpegRead& r, RgbImage* out, std::string* error, std::size_t maxBytes, bool sizeOnly) {
  // The error handling has to be complete, jump included, before jpeg_create_decompress, which can
  // itself fail through it. jpeg_std_error fills in all the defaults, so the two replacements come
  // after it.
  r.info.err = jpeg_std_error(&r.err.mgr);
  r.err.mgr.error_exit = JpegExit;
  r.err.mgr.emit_message = JpegSilence;
  // Setting the jump gives 0 and the decoding goes on; JpegExit comes back here with 1 and the
  // message already written.
  if (setjmp(r.err.jump)) {
    if (error) *error = std::string("the JPEG picture is damaged: ") + r.err.message;
    return false;
  }
  jpeg_create_decompress(&r.info);
  // Not reached when the creation itself fails, so the destructor then leaves info alone.
  r.created = true;
  jpeg_stdio_src(&r.info, r.file);
  jpeg_read_header(&r.info, TRUE);
  jpeg_decompress_struct& info = r.info;
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  // Adobe's CMYK JPEGs store the inks inverted.
  const bool inverted = cmyk && info.saw_Adobe_marker;
  // libjpeg converts grey and YCbCr to RGB itself, and YCCK to CMYK, but not CMYK to RGB; that
  // last step is done by hand in the loop below.
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  std::size_t bytes = 0;
  if (!CheckedSize(info.image_width, info.image_height, 3, maxBytes, &bytes)) {
    if (error) *error = "the picture is too large";
    return false;
  }
  out->width = static_cast<int>(info.image_width);
  out->height = static_cast<int>(info.image_height);
  // The header alone gives the size, so nothing is allocated or decoded; JpegRead cleans up as
  // usual.
  if (sizeOnly) return true;
  r.pixels.reset(static_cast<std::uint8_t*>(std::malloc(bytes)));
  if (cmyk) r.row.reset(static_cast<std::uint8_t*>(std::malloc(std::size_t{info.image_width} * 4)));
  if (!r.pixels || (cmyk && !r.row)) {
    if (error) *error = "there is not enough memory for the picture";
    return false;
  }
  jpeg_start_decompress(&info);
  // No scaling is asked for, so the output size equals the image size from which the buffers were
  // measured. Setting a scale would need the allocation and out's size to follow it.
  const std::size_t stride = std::size_t{info.output_width} * 3;
  std::uint8_t* const row = r.row.get();
  while (info.output_scanline < info.output_height) {
    // Has to be worked out before the read, which moves output_scanline on.
    std::uint8_t* dst = r.pixels.get() + stride * info.output_scanline;
    // RGB rows are decoded straight into the picture; CMYK rows need four bytes a pixel and go
    // through the spare row.
    JSAMPROW line = cmyk ? row : dst;
    jpeg_read_scanlines(&info, &line, 1);
    if (cmyk) {
      for (JDIMENSION x = 0; x < info.output_width; ++x) {
        int c = row[x * 4], m = row[x * 4 + 1], y = row[x * 4 + 2], k = row[x * 4 + 3];
        // From here on 255 means no ink, and black darkens the other three by multiplication. A
        // file that is not inverted with c = 0 and k = 55 becomes 255 and 200, so red is 255 * 200
        // / 255 = 200.
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        dst[x * 3] = static_cast<std::uint8_t>(c * k / 255);
        dst[x * 3 + 1] = static_cast<std::uint8_t>(m * k / 255);
        dst[x * 3 + 2] = static_cast<std::uint8_t>(y * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&info);
  // Handed over last, since jpeg_finish_decompress can still jump out; until then r owns the
  // memory.
  out->pixels = std::move(r.pixels);
  return true;
}

// The library of a kind of picture, or the reason it cannot be loaded.
bool Loaded(tw::LibraryByName& library, const char* kind, std::string* error) {
  if (library.Load()) return true;
  if (error) *error = std::string("the ") + kind + " library " + library.Soname() + " cannot be loaded";
  return false;
}

bool ReadJpeg(const std::string& path, RgbImage* out, std::string* error, std::size_t maxBytes, bool sizeOnly) {
  if (!Loaded(JpegLibrary(), "JPEG", error)) return false;
  JpegRead r;
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    if (error) *error = "the picture cannot be opened";
    return false;
  }
  return DecodeJpeg(r, out, error, maxBytes, sizeOnly);
}

bool ReadTiff(const std::string& path, RgbImage* out, std::string* error, std::size_t maxBytes, bool sizeOnly) {
  if (!Loaded(TiffLibrary(), "TIFF", error)) return false;
  std::unique_ptr<TIFF, TiffCloser> tif(OpenTiff(path));
  if (!tif) {
    if (error) *error = "the TIFF picture cannot be read";
    return false;
  }
  // A missing tag leaves its 0 in place, which is then refused as a picture with no size.
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  std::size_t rgb = 0;
  if (w == 0 || h == 0 || !CheckedSize(w, h, 3, maxBytes, &rgb)) {
    if (error) *error = w == 0 || h == 0 ? "the TIFF picture has no size" : "the picture is too large";
    return false;
  }
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  if (sizeOnly) return true;
  char message[1024] = "";
  // Comes after the size-only return, so ReadSize can give the size of a TIFF whose kind ReadRgb
  // refuses.
  if (!TIFFRGBAImageOK(tif.get(), message)) {
    if (error) *error = std::string("this kind of TIFF picture is not read: ") + message;
    return false;
  }
  // Read tile by tile (or strip by strip) and written straight into the RGB picture: the
  // picture's 3 bytes a pixel and one block are all the memory it takes.
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(rgb));
  if (!pixels) {
    if (error) *error = "there is not enough memory for the picture";
    return false;
  }
  // Frees the picture on the early returns below; put goes on writing through the plain pointer,
  // which stays valid until owner is moved out at the end.
  std::unique_ptr<std::uint8_t, FreeDeleter> owner(pixels);
  // Copies n pixels to row y from column x on, dropping the alpha byte. In a picture 40 wide, x =
  // 5 and y = 19 start at byte (19 * 40 + 5) * 3 = 2295. The cast keeps the product from wrapping
  // at 32 bits.
  auto put = [&](const std::uint32_t* src, std::uint32_t x, std::uint32_t y, std::uint32_t n) {
    std::uint8_t* dst = pixels + (static_cast<std::size_t>(y) * w + x) * 3;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t p = src[i];
      dst[i * 3] = static_cast<std::uint8_t>(TIFFGetR(p));
      dst[i * 3 + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
      dst[i * 3 + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
    }
  };
  if (TIFFIsTiled(tif.get())) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &th);
    std::size_t block = 0;
    // The tile size comes from the file and may be far larger than the picture, so it has a limit
    // of its own, 1 GiB at libtiff's 4 bytes a pixel.
    if (tw == 0 || th == 0 || !CheckedSize(tw, th, 4, std::size_t{1} << 30, &block)) {
      if (error) *error = "the TIFF picture is damaged";
      return false;
    }
    // Held as bytes to suit FreeDeleter; memory from malloc is aligned well enough to be used as
    // 32-bit pixels.
    std::unique_ptr<std::uint8_t, FreeDeleter> buf(static_cast<std::uint8_t*>(std::malloc(block)));
    auto* tile = reinterpret_cast<std::uint32_t*>(buf.get());
    if (!tile) {
      if (error) *error = "there is not enough memory for the picture";
      return false;
    }
    // Stepping by whole tiles from 0 keeps x and y on a tile's corner, which TIFFReadRGBATile
    // requires.
    for (std::uint32_t y = 0; y < h; y += th)
      for (std::uint32_t x = 0; x < w; x += tw) {
        if (!TIFFReadRGBATile(tif.get(), x, y, tile)) {
          if (error) *error = "the TIFF picture is damaged";
          return false;
        }
        // The tile comes bottom-up: picture row y + j is the tile's row th - 1 - j.
        const std::uint32_t rows = std::min(th, h - y), cols = std::min(tw, w - x);
        // Tiles at the edge are still full size in the buffer, so the count runs from th, not from
        // rows. With h = 20 and th = 16 the second tile row has 4 picture rows, taken from tile
        // rows 15 down to 12.
        for (std::uint32_t j = 0; j < rows; ++j) put(tile + static_cast<std::size_t>(th - 1 - j) * tw, x, y + j, cols);
      }
  } else {
    std::uint32_t rps = 0;
    // A file without this tag gets libtiff's default, a huge number meaning one strip for the
    // whole picture. Cutting it to h keeps the block no larger than the picture.
    if (!TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0 || rps > h) rps = h;
    std::size_t block = 0;
    // The limit here is against overflow only. With a single strip the block is w * h * 4 bytes, a
    // third more than the RGB picture.
    if (!CheckedSize(w, rps, 4, std::numeric_limits<std::size_t>::max() / 2, &block)) {
      if (error) *error = "the picture is too large";
      return false;
    }
    std::unique_ptr<std::uint8_t, FreeDeleter> buf(static_cast<std::uint8_t*>(std::malloc(block)));
    auto* strip = reinterpret_cast<std::uint32_t*>(buf.get());
    if (!strip) {
      if (error) *error = "there is not enough memory for the picture";
      return false;
    }
    for (std::uint32_t y = 0; y < h; y += rps) {
      if (!TIFFReadRGBAStrip(tif.get(), y, strip)) {
        if (error) *error = "the TIFF picture is damaged";
        return false;
      }
      // The strip comes bottom-up too.
      const std::uint32_t rows = std::min(rps, h - y);
      // Unlike a tile, a short last strip fills only its own rows, so the count runs from rows,
      // not rps. With h = 20 and rps = 8 the strip at y = 16 has 4 rows, and picture row 16 is
      // strip row 3.
      for (std::uint32_t j = 0; j < rows; ++j) put(strip + static_cast<std::size_t>(rows - 1 - j) * w, 0, y + j, w);
    }
  }
  out->pixels = std::move(owner);
  return true;
}

}  // namespace

// Divides the limit before each multiplication, so no product can overflow. For 40 x 20 x 3 with a
// cap of 2399, 40 is within 2399 / 20 = 119, but 800 pixels exceed 2399 / 3 = 799, so it is
// refused; a cap of 2400 lets it pass. Refusing zero sizes also keeps the divisors from being 0.
// On false, *bytes is left as it was.
bool CheckedSize(long long width, long long height, int bytesPerPixel, std::size_t cap, std::size_t* bytes) {
  if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return false;
  const unsigned long long w = static_cast<unsigned long long>(width), h = static_cast<unsigned long long>(height);
  const unsigned long long limit = std::min<unsigned long long>(cap, std::numeric_limits<std::size_t>::max());
  if (w > limit / h) return false;
  const unsigned long long px = w * h;
  if (px > limit / static_cast<unsigned long long>(bytesPerPixel)) return false;
  *bytes = static_cast<std::size_t>(px * static_cast<unsigned long long>(bytesPerPixel));
  return true;
}

// A file that cannot be opened gives Unknown, the same answer as a file of another kind.
Format DetectFormat(const std::string& path) {
  unsigned char head[4] = {0, 0, 0, 0};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Format::Unknown;
  const std::size_t n = std::fread(head, 1, 4, f);
  std::fclose(f);
  // The two letters give the byte order, and so the side on which the low byte of the number after
  // them lies: 42 for a classic TIFF, 43 for a BigTIFF.
  if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
    return Format::Tiff;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  return Format::Unknown;
}

// Sets no cap, so it can report the size of a picture that ReadRgb would refuse as too large.
// *width and *height are written only on success.
bool ReadSize(const std::string& path, int* width, int* height, std::string* error) {
  RgbImage img;
  bool ok = false;
  switch (DetectFormat(path)) {
    case Format::Tiff: ok = ReadTiff(path, &img, error, std::numeric_limits<std::size_t>::max(), true); break;
    case Format::Jpeg: ok = ReadJpeg(path, &img, error, std::numeric_limits<std::size_t>::max(), true); break;
    default:
      if (error) *error = "the file is neither a TIFF nor a JPEG picture";
  }
  if (ok) *width = img.width, *height = img.height;
  return ok;
}

// Clears out first, so an image used again does not keep an earlier picture's pixels after a
// failure. A failure late in the reading can leave width and height set with no pixels, so go by
// the result.
bool ReadRgb(const std::string& path, RgbImage* out, std::string* error, std::size_t maxBytes) {
  *out = RgbImage();
  switch (DetectFormat(path)) {
    case Format::Tiff: return ReadTiff(path, out, error, maxBytes, false);
    case Format::Jpeg: return ReadJpeg(path, out, error, maxBytes, false);
    default:
      if (error) *error = "the file is neither a TIFF nor a JPEG picture";
      return false;
  }
}

}  // namespace tw::image
