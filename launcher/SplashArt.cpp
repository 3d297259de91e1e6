// splashart: draws the launchers' pictures at build time, as 24-bit bitmaps.
//   splashart <out.bmp> <width> <height>
// A survey scene: an evening sky, a level horizon with a staked line across the ground and an
// instrument on its tripod. Small sizes (the icon) draw the instrument only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The pixels lie row by row from the top, three bytes each in red, green, blue order, with no
// padding between rows. A new canvas is black because the vector fills itself with zeros.
struct Canvas {
  int w, h;
  std::vector<std::uint8_t> rgb;
  Canvas(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3) {}
  // A point outside the canvas is dropped, so Line and Box may run over an edge without clipping
  // first. The colours are narrowed to a byte, so callers keep them within 0 to 255.
  void Set(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    auto* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<std::uint8_t>(r);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(b);
  }
  // Stamps a filled disc at every half pixel along the way, so no gaps show at any slope. The
  // width is the disc's radius: 1.0 sets a cross of five pixels, not a line one pixel wide.
  void Line(double x0, double y0, double x1, double y1, double width, int r, int g, int b) {
    // The lower bound of 1 keeps the division by len valid when both ends are the same point.
    const double len = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    for (double t = 0; t <= len; t += 0.5) {
      const double x = x0 + (x1 - x0) * t / len, y = y0 + (y1 - y0) * t / len;
      for (int dy = static_cast<int>(-width); dy <= width; ++dy)
        for (int dx = static_cast<int>(-width); dx <= width; ++dx)
          if (dx * dx + dy * dy <= width * width) Set(static_cast<int>(x) + dx, static_cast<int>(y) + dy, r, g, b);
    }
  }
  // The right and bottom edges are exclusive, so boxes that share a coordinate touch without
  // overlapping.
  void Box(int x0, int y0, int x1, int y1, int r, int g, int b) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, r, g, b);
  }
};

// All sizes follow from the height: at 100 the head is 22, the legs start 26.4 below the top and
// the outer feet stand 35 to each side. The order matters, since later shapes paint over earlier
// ones: the dark plate hides where the legs join, and the sighting tube crosses the yellow body.
void Instrument(Canvas& c, double cx, double top, double height) {
  const double head = height * 0.22;
  const double legTop = top + head * 1.2;
  const double foot = top + height;
  const double stroke = std::max(1.0, height / 60);
  c.Line(cx, legTop, cx - height * 0.35, foot, stroke, 60, 45, 30);
  c.Line(cx, legTop, cx + height * 0.35, foot, stroke, 60, 45, 30);
  c.Line(cx, legTop, cx, foot, stroke, 70, 55, 35);
  c.Box(static_cast<int>(cx - head * 0.7), static_cast<int>(legTop - stroke * 2), static_cast<int>(cx + head * 0.7),
        static_cast<int>(legTop + stroke), 40, 40, 40);
  c.Box(static_cast<int>(cx - head * 0.45), static_cast<int>(top), static_cast<int>(cx + head * 0.45),
        static_cast<int>(legTop - stroke * 2), 230, 180, 20);
  c.Line(cx - head * 0.8, top + head * 0.45, cx + head * 0.8, top + head * 0.35, stroke, 30, 30, 30);
}

bool WriteBmp(const Canvas& c, const std::string& path) {
  // Bitmap rows are padded to a multiple of four bytes: a width of 17 needs 51 bytes and takes 52.
  const int rowBytes = (c.w * 3 + 3) & ~3;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes) * c.h;
  // The 54 bytes are the file header of 14 and the info header of 40. Fields not written below,
  // and the row padding, stay zero.
  std::vector<std::uint8_t> out(54 + imageSize, 0);
  // Writes the low byte first, as the format demands, whatever the byte order of the building
  // machine.
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(c.w));
  // A positive height declares that the bottom row is stored first, which the row index below must
  // match.
  put32(22, static_cast<std::uint32_t>(c.h));
  out[26] = 1;
  out[28] = 24;
  put32(34, imageSize);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < c.h; ++y) {
    const int row = c.h - 1 - y;  // bottom-up
    for (int x = 0; x < c.w; ++x) {
      const auto* p = &c.rgb[(static_cast<size_t>(y) * c.w + x) * 3];
      auto* q = &out[54 + static_cast<size_t>(row) * rowBytes + x * 3];
      // The format stores blue first, so red and blue change places.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  // The picture is written under a temporary name and then renamed, so a failed write leaves the
  // file at the final path alone. The inner scope closes the stream before the rename.
  const std::string temp = path + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!f) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: splashart out.bmp width height\n");
    return 2;
  }
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  // atoi gives 0 for text that is no number, so the lower bound refuses that too.
  if (w < 16 || h < 16 || w > 4096 || h > 4096) {
    std::fprintf(stderr, "splashart: size out of range\n");
    return 2;
  }
  Canvas c(w, h);
  if (w <= 64) {
    c.Box(0, 0, w, h, 32, 96, 160);
    Instrument(c, w / 2.0, h * 0.08, h * 0.86);
  } else {
    // With a height of at least 16 there are rows both above and below the horizon, so neither
    // division below is by zero.
    const int horizon = h * 3 / 5;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (y < horizon) {
          const double t = static_cast<double>(y) / horizon;
          c.Set(x, y, static_cast<int>(20 + 220 * t), static_cast<int>(60 + 120 * t), static_cast<int>(140 + 40 * t));
        } else {
          const double t = static_cast<double>(y - horizon) / (h - horizon);
          c.Set(x, y, static_cast<int>(70 - 30 * t), static_cast<int>(120 - 40 * t), static_cast<int>(50 - 20 * t));
        }
      }
    }
    // The staked line runs to the horizon; stakes every few metres along it.
    c.Line(w * 0.1, h - 1, w * 0.62, horizon, 1.0, 240, 240, 240);
    // The stakes shrink towards the horizon: the first has t = 5/6 and rises about 12 pixels, the
    // last has t = 1/6 and rises about 6.
    for (int i = 1; i <= 5; ++i) {
      const double t = 1.0 - i / 6.0;
      const double x = w * 0.62 + (w * 0.1 - w * 0.62) * t, y = horizon + (h - 1 - horizon) * t;
      c.Line(x, y, x, y - 4 - 10 * t, 1.0, 230, 90, 30);
    }
    Instrument(c, w * 0.72, h * 0.38, h * 0.5);
  }
  if (!WriteBmp(c, argv[1])) {
    std::fprintf(stderr, "splashart: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
